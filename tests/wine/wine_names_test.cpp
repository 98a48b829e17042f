// SPDX-License-Identifier: MIT
// How DOS names typed on huecoat.exe's command line reach Windows files
// under wine: refused names and devices, drives and the volumes behind
// them, short names.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/program.h"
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
  return exists(d + "/TEMP") || exists(d + "/temp");
}

TEST(WineNames, RefusedNamesAndDevicesChangeNothing) {
  SKIP_WITHOUT_WINE();
  struct Case {
    std::string name;
    int status;
  } cases[] = {
      {"A.B.C", 64},
      {"A,B", 64},
      {"A;B", 64},
      {"C:A:B", 64},
      {"Q:NEWS.TXT", 68},
      {"Q:\\NEWS.TXT", 76},
      {"nodir\\x", 76},
      {"dir", 75},
      {"KYBD:", 5},
      {"LPT1:", 54},
      {"SCRN:", 54},
      {"PIPE:", 68},
      {"COM1:", 68},
      // Windows's own devices, in any directory and with any extension.
      {"CON", 53},
      {"nul.txt", 53},
      {"AUX", 53},
      {"PRN.DAT", 53},
      {"COM3", 53},
      {"LPT9.X", 53},
      {"dir\\NUL", 53},
      {"CONOUT$", 53},
  };
  for (const Case& c : cases) {
    std::string d = temp_directory();
    write_file(d + "/news.txt", "x\r\n");
    mkdir((d + "/dir").c_str(), 0755);
    wine::Result r = wine::run(d, {c.name, "31"});
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.out;
    EXPECT_EQ(read_file(d + "/news.txt"), "x\r\n") << c.name;
    EXPECT_FALSE(has_scratch(d)) << c.name;
  }
}

TEST(WineNames, LongNamesByShortNameWholeSpellingOrDosCut) {
  SKIP_WITHOUT_WINE();
  struct Case {
    std::string host, typed;  // typed empty: the short name Windows gives
  } cases[] = {
      {"bulletin.text", ""},
      {"bulletin.text", "BULLETIN.TEXT"},
      {"longfile.nam", "LONGFILENAME"},
      {"longfile.nam", "longfile.name"},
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

// A mount taken down again at the end of the test.
struct Mount {
  std::string dir;
  bool mounted = false;
  ~Mount() {
    if (mounted) umount2(dir.c_str(), MNT_DETACH);
  }
};

// One test for every drive letter: the prefix's drives are shared by all.
TEST(WineNames, DrivesAndTheVolumesBehindThem) {
  SKIP_WITHOUT_WINE();
  std::string d = temp_directory(), other = temp_directory();
  // D: on the same file system as the current directory: Windows would
  // rename between the two, DOS would not.
  wine::map_drive('d', other);
  write_file(other + "/news.txt", "x\r\n");
  for (const char* name : {"D:\\NEWS.TXT", "D:NEWS.TXT"}) {
    wine::Result r = wine::run(d, {name, "31"});
    EXPECT_EQ(r.status, 74) << name << ": " << r.out;
    EXPECT_EQ(read_file(other + "/news.txt"), "x\r\n") << name;
    EXPECT_FALSE(has_scratch(d)) << name;
  }
  wine::unmap_drive('d');

  // A small disk: the scratch file fills it (61); a target on it is on
  // another file system than the current directory (74).
  Mount small{temp_directory()};
  small.mounted = mount("tmpfs", small.dir.c_str(), "tmpfs", 0, "size=64k") == 0;
  if (small.mounted) {
    std::string big;
    while (big.size() < 100 * 1024) big += std::string(70, 'b') + "\r\n";
    write_file(d + "/big.txt", big);
    wine::Result full = wine::run(small.dir, {wine::windows_name(d + "/big.txt"), "31"});
    EXPECT_EQ(full.status, 61) << full.out;
    EXPECT_EQ(read_file(d + "/big.txt"), big);
    EXPECT_FALSE(has_scratch(small.dir));

    write_file(small.dir + "/news.txt", "x\r\n");
    std::string e = temp_directory();
    wine::Result across = wine::run(e, {wine::windows_name(small.dir + "/news.txt"), "31"});
    EXPECT_EQ(across.status, 74) << across.out;
    EXPECT_EQ(read_file(small.dir + "/news.txt"), "x\r\n");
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
  }
  if (!small.mounted || !read_only.mounted) GTEST_SKIP() << "no mounts here";
}

}  // namespace
