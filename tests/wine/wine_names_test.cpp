// SPDX-License-Identifier: MIT
// How DOS names typed on huecoat.exe's command line reach Windows files
// under wine: refused names and devices, drives and the volumes behind
// them, short names.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "e2e/program.h"
#include "support/expected_output.h"
#include "support/name_table.h"
#include "wine/wine_run.h"

namespace {

using e2e::exists;
using e2e::read_file;
using e2e::temp_directory;
using e2e::write_file;

#define SKIP_WITHOUT_WINE() \
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix"

const std::string kDone = "\x1b[1;31mx\x1b[0m\r\n";

bool has_scratch(const std::string& d) {
  return !wine::scratch_entry(d).empty();
}

// Thirty directories of eight letters: deeper than Windows's MAX_PATH.
const std::string kDeeper = [] {
  std::string p = "deeper";
  for (int i = 0; i < 30; ++i) p += "/abcdefg" + std::string(1, char('a' + i % 26));
  return p;
}();

std::string backslashed(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

expected::NameHost windows_names() {
  expected::NameHost names;
  names.host.run = [](const std::string& d, const std::vector<std::string>& words) {
    wine::Result r = wine::run_utf8(d, words);
    return expected::Ran{r.status, r.out, r.err};
  };
  names.host.line_end = "\r\n";
  names.spelt = [](const std::string& d) { return wine::windows_name(d); };
  names.own_files = {"\xce\xb1\xce\xb2.txt", kDeeper + "/NEWS.TXT"};
  return names;
}

// The names of the shared table, through huecoat.exe: the file each one
// reaches, or its status and why on standard error.
TEST(WineNames, EachNameReachesItsFileOrSaysWhyNot) {
  SKIP_WITHOUT_WINE();
  expected::check_name_cases(windows_names(), expected::kSharedNameCases);
}

// What only Windows has: any Unicode name, paths past MAX_PATH, its own
// device names, case that the file system ignores.
TEST(WineNames, WindowsOwnNames) {
  SKIP_WITHOUT_WINE();
  expected::check_name_cases(
      windows_names(),
      {
          {"", "\xce\xb1\xce\xb2.txt", 0, "\xce\xb1\xce\xb2.txt", ""},  // outside the OEM code page
          {"", backslashed(kDeeper) + "\\NEWS.TXT", 0, kDeeper + "/NEWS.TXT", ""},
          {"", "A.B.C", 0, "a.b.c", ""},
          {"", "N<\\NEWS.TXT", 64, "", "there is no directory 'N<'"},
          {"", "CON\\NEWS.TXT", 76, "", "'CON' is a device name, not a directory"},
          {"", "one\\News.Txt\\x", 76, "", "is not a directory"},
          {"", "CONOUT$", 53, "", "device name"},
          {"", "a|b", 64, "", "which Windows allows in no file name"},
      });
}

TEST(WineNames, LongNamesByShortNameOrWholeSpelling) {
  SKIP_WITHOUT_WINE();
  struct Case {
    std::string host, typed;  // typed empty: the short name Windows gives
  } cases[] = {
      {"bulletin.text", ""},
      {"bulletin.text", "BULLETIN.TEXT"},
      {"News.Txt", "news.txt"},
  };
  for (const Case& c : cases) {
    std::string d = temp_directory();
    write_file(d + "/" + c.host, "x\r\n");
    std::string typed = c.typed.empty() ? wine::short_name(d + "/" + c.host) : c.typed;
    ASSERT_FALSE(typed.empty());
    wine::Result r = wine::run(d, {typed, "31"});
    EXPECT_EQ(r.status, 0) << typed << ": " << r.out;
    EXPECT_EQ(read_file(d + "/" + c.host), kDone) << typed;
    EXPECT_FALSE(has_scratch(d)) << typed;
  }
}

// Several files, each reaching its run by its name as typed: names whose
// characters the console's code page lacks (two of them alike there, both
// "??.txt"), typed or matched by a pattern, in a folder whose name it lacks
// too, beside one the code page holds. The repeat check and the last line
// name the files in the code page, as they always have.
TEST(WineNames, SeveralFilesEachReachedByItsNameAsTyped) {
  SKIP_WITHOUT_WINE();
  const std::string japan = "\xe6\x97\xa5\xe6\x9c\xac.txt", china = "\xe4\xb8\xad\xe5\x9b\xbd.txt",
                    beta = "x\xce\xb2.txt", nino = "ni\xc3\xb1o.txt";
  const std::string folder = "\xe7\x9b\xae\xe5\xbd\x95";  // no form in the code page
  const std::string text = "x\r\n";
  const std::string once = expected::decorated("31", "x") + "\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::vector<std::string> coloured;
    std::string said;  // a line standard error holds; "" for none
  } cases[] = {
      {"typed", {japan, china, nino, "31"}, {japan, china, nino}, ""},
      {"the colour first", {"-a", "31", beta, japan}, {beta, japan}, ""},
      {"a pattern", {"*.txt", "31"}, {japan, china, beta, nino}, ""},
      {"a pattern in the folder",
       {folder + "\\*.txt", nino, "31"},
       {folder + "/" + beta, nino},
       ""},
      {"checked, not coloured", {"--check", japan, folder + "\\*.txt"}, {}, ""},
      {"a repeat",
       {japan, china, japan, "31"},
       {japan, china},
       "huecoat: ??.txt: the same file as ??.txt, which is coloured once only\r\n"},
  };
  for (const Case& c : cases) {
    std::string d = temp_directory();
    mkdir((d + "/" + folder).c_str(), 0700);
    for (const std::string& name : {japan, china, beta, nino, folder + "/" + beta})
      write_file(d + "/" + name, text);
    std::map<std::string, std::string> before = expected::tree_of(d);
    wine::Result r = wine::run_utf8(d, c.words);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    std::map<std::string, std::string> after = expected::tree_of(d);
    for (const std::string& name : c.coloured) {
      EXPECT_EQ(after[name], once) << c.what << ": " << name;
      after[name] = text;
    }
    EXPECT_EQ(after, before) << c.what;
    if (!c.said.empty()) {
      EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << ": " << r.err;
    }
    EXPECT_EQ(r.err.find("failed"), std::string::npos) << c.what << ": " << r.err;
  }
}

// The last line of several names the failed ones in the code page: a
// character it lacks as '?', one it holds as its own byte, and a name that
// a pattern matched, which the code page cannot hold, by its short name.
TEST(WineNames, SeveralFilesFailedNamedInTheCodePage) {
  SKIP_WITHOUT_WINE();
  const std::string japan = "\xe6\x97\xa5\xe6\x9c\xac.txt", nino = "ni\xc3\xb1o.txt";
  const std::string wide = std::string(81, 'w') + "\r\n";
  std::string d = temp_directory();
  write_file(d + "/" + japan, wide);
  write_file(d + "/" + nino, wide);
  write_file(d + "/short.txt", "x\r\n");
  std::string japan_short = wine::short_name(d + "/" + japan);
  ASSERT_FALSE(japan_short.empty());
  struct Case {
    std::vector<std::string> words;
    std::string failed;
  } cases[] = {
      {{japan, "short.txt", nino, "31;44"}, "??.txt ni\xa4o.txt"},
      {{"*.txt", "31;44"}, japan_short + " ni\xa4o.txt"},
  };
  for (const Case& c : cases) {
    write_file(d + "/short.txt", "x\r\n");
    wine::Result r = wine::run_utf8(d, c.words);
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("huecoat: 2 of 3 files failed: " + c.failed + "\r\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(d + "/" + japan), wide);
    EXPECT_EQ(read_file(d + "/" + nino), wide);
    EXPECT_EQ(read_file(d + "/short.txt"), expected::decorated("31;44", "x") + "\r\n");
  }
}

// A mount taken down again at the end of the test.
struct Mount {
  std::string dir;
  bool mounted = false;
  ~Mount() {
    if (mounted) umount2(dir.c_str(), MNT_DETACH);
  }
};

// The command line split as the C run time splits it: quotes group and are
// removed, backslashes stay but before a quote, and no word is split again.
TEST(WineNames, TheCommandLineSplitAsTheRunTimeSplitsIt) {
  SKIP_WITHOUT_WINE();
  struct Case {
    std::string tail;
    int status;
    std::string coloured;  // the one file that changes; "" for none
  } cases[] = {
      {"\"MY NEWS.TXT\" 31", 0, "MY NEWS.TXT"},
      {"MY\" \"NEWS.TXT 31", 0, "MY NEWS.TXT"},
      {"\"SUB\\MY NEWS.TXT\" 31", 0, "SUB/MY NEWS.TXT"},
      {"SUB\\NEWS.TXT \"31\"", 0, "SUB/NEWS.TXT"},
      {"\"MY NEWS.TXT 31\"", 2, ""},       // one word: a file alone
      {"MY NEWS.TXT 31", 2, ""},           // three words: MY is no file
      {"\"MY\\\" NEWS.TXT\" 31", 64, ""},  // a backslash makes the quote data
  };
  for (const Case& c : cases) {
    std::string d = temp_directory();
    mkdir((d + "/SUB").c_str(), 0700);
    for (const char* f : {"MY NEWS.TXT", "SUB/MY NEWS.TXT", "SUB/NEWS.TXT", "NEWS.TXT"})
      write_file(d + "/" + f, "x\r\n");
    std::map<std::string, std::string> before = expected::tree_of(d);
    wine::Result r = wine::run_tail(d, c.tail);
    EXPECT_EQ(r.status, c.status) << c.tail << ": " << r.err;
    std::map<std::string, std::string> after = expected::tree_of(d);
    if (!c.coloured.empty()) {
      EXPECT_EQ(after[c.coloured], kDone) << c.tail;
      after[c.coloured] = "x\r\n";
    }
    EXPECT_EQ(after, before) << c.tail;
  }
}

// One test for every drive letter: the prefix's drives are shared by all.
TEST(WineNames, DrivesAndTheVolumesBehindThem) {
  SKIP_WITHOUT_WINE();
  std::string d = temp_directory(), other = temp_directory();
  // D: on the same file system as the current directory: the scratch file
  // is made beside the target, on the target's own drive.
  wine::map_drive('d', other);
  for (const char* name : {"D:\\NEWS.TXT", "D:NEWS.TXT"}) {
    write_file(other + "/news.txt", "x\r\n");
    wine::Result r = wine::run(d, {name, "31"});
    EXPECT_EQ(r.status, 0) << name << ": " << r.out;
    EXPECT_EQ(read_file(other + "/news.txt"), kDone) << name;
    EXPECT_FALSE(has_scratch(d)) << name;
    EXPECT_FALSE(has_scratch(other)) << name;
  }
  wine::unmap_drive('d');

  // A small disk: a target on it is coloured from anywhere, and one too
  // big for its scratch file to fit beside it fills the disk (61).
  Mount small{temp_directory()};
  small.mounted = mount("tmpfs", small.dir.c_str(), "tmpfs", 0, "size=64k") == 0;
  if (small.mounted) {
    write_file(small.dir + "/news.txt", "x\r\n");
    std::string e = temp_directory();
    wine::Result across = wine::run(e, {wine::windows_name(small.dir + "/news.txt"), "31"});
    EXPECT_EQ(across.status, 0) << across.out;
    EXPECT_EQ(read_file(small.dir + "/news.txt"), kDone);
    unlink((small.dir + "/news.txt").c_str());

    std::string big;
    while (big.size() < 40 * 1024) big += std::string(70, 'b') + "\r\n";
    write_file(small.dir + "/big.txt", big);
    wine::Result full = wine::run(d, {wine::windows_name(small.dir + "/big.txt"), "31"});
    EXPECT_EQ(full.status, 61) << full.out.substr(0, 300);
    EXPECT_EQ(read_file(small.dir + "/big.txt"), big);
    EXPECT_FALSE(has_scratch(small.dir));
  }

  // A read-only disk: the target is read, nothing on it can change.
  Mount read_only{temp_directory()};
  write_file(read_only.dir + "/news.txt", "x\r\n");
  read_only.mounted =
      mount(read_only.dir.c_str(), read_only.dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
      mount(nullptr, read_only.dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
          0;
  if (read_only.mounted) {
    // The current directory on it: the scratch file cannot be made there.
    wine::Result r = wine::run(read_only.dir, {"NEWS.TXT", "31"});
    // wine reports a read-only file system as access denied.
    EXPECT_EQ(r.status, 75) << r.out;
    EXPECT_NE(r.out.find("Path/File access error"), std::string::npos);
    EXPECT_EQ(read_file(read_only.dir + "/news.txt"), "x\r\n");
    EXPECT_FALSE(has_scratch(read_only.dir));
    // The current directory on it, the target elsewhere: nothing is made here.
    write_file(d + "/news.txt", "x\r\n");
    r = wine::run(read_only.dir, {wine::windows_name(d + "/news.txt"), "31"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(d + "/news.txt"), kDone);
  }
  if (!small.mounted || !read_only.mounted) GTEST_SKIP() << "no mounts here";
}

}  // namespace
