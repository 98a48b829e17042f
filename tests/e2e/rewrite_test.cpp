// The whole run on real files: what is left on disk, and what is reported.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/program.h"
#include "support/expected_output.h"
#include "support/rewrite_cases.h"

namespace {

using e2e::exists;
using e2e::read_file;
using e2e::run;
using e2e::temp_directory;
using e2e::write_file;

using expected::kCredit;

std::string deco(const std::string& attribute, const std::string& line) {
  return expected::decorated(attribute, line);
}

// Names in a directory, to see that nothing else was left or made.
std::string listing(const std::string& d) {
  std::string cmd = "ls -A '" + d + "' > '" + d + ".ls'";
  if (system(cmd.c_str()) != 0) return "?";
  std::string s = read_file(d + ".ls");
  unlink((d + ".ls").c_str());
  return s;
}

TEST(Rewrite, DecoratesEveryLineReplacesTheTargetAndEchoes) {
  for (const expected::RewriteCase& c : expected::kRewriteCases) {
    std::string d = temp_directory();
    write_file(d + "/news.txt", c.before);
    e2e::Result r = run(d, {"news.txt", c.attribute});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(d + "/news.txt"), c.file()) << c.attribute;
    EXPECT_EQ(r.out, kCredit + c.echo());
    EXPECT_EQ(listing(d), "news.txt\n");
  }
}

// Redirected, the echo is the file's text again with each 0xFF as a blank,
// over many blocks and with lines across their edges.
TEST(Rewrite, RedirectedEchoOfManyBlocksShowsFFAsBlank) {
  std::string d = temp_directory();
  std::string before, file, echo;
  for (size_t i = 0; before.size() < 300000; ++i) {
    std::string line(i % 81, char('A' + i % 26));
    if (i % 5 == 2 && !line.empty()) line[i % line.size()] = '\xff';
    before += line + "\r\n";
    file += deco("33;44", line) + "\r\n";
    for (char& c : line)
      if (c == '\xff') c = ' ';
    echo += deco("33;44", line) + "\r\n";
  }
  write_file(d + "/news.txt", before);
  e2e::Result r = run(d, {"news.txt", "33;44"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(read_file(d + "/news.txt") == file);
  EXPECT_TRUE(r.out == kCredit + echo)
      << r.out.size() << " bytes, not " << kCredit.size() + echo.size();
}

// A line too wide stops the run: standard output has the echo of every
// line before it, then the report, in that order.
TEST(Rewrite, RedirectedEchoComesBeforeTheReport) {
  std::string d = temp_directory();
  std::string before, echo;
  for (int i = 0; i < 2000; ++i) {
    std::string line(size_t(i % 80), char('a' + i % 26));
    before += line + "\r\n";
    echo += deco("33;44", line) + "\r\n";
  }
  write_file(d + "/news.txt", before + std::string(81, 'x') + "\r\n");
  e2e::Result r = run(d, {"news.txt", "33;44"});
  EXPECT_EQ(r.status, 5);
  ASSERT_EQ(r.out.substr(0, kCredit.size() + echo.size()), kCredit + echo);
  EXPECT_EQ(r.out.find(expected::report("Illegal function call")), kCredit.size() + echo.size())
      << r.out.substr(kCredit.size() + echo.size());
}

TEST(Rewrite, EmptyTargetBecomesEmpty) {
  std::string d = temp_directory();
  write_file(d + "/empty.txt", "");
  EXPECT_EQ(run(d, {"empty.txt", "31"}).status, 0);
  EXPECT_EQ(read_file(d + "/empty.txt"), "");
  EXPECT_EQ(listing(d), "empty.txt\n");
}

TEST(Rewrite, TargetInASubdirectoryGetsTheScratchFileMovedIn) {
  std::string d = temp_directory();
  mkdir((d + "/bbs").c_str(), 0755);
  write_file(d + "/bbs/news.txt", "Hi\r\n");
  EXPECT_EQ(run(d, {"bbs\\news.txt", "31"}).status, 0);
  EXPECT_EQ(read_file(d + "/bbs/news.txt"), deco("31", "Hi") + "\r\n");
  EXPECT_EQ(listing(d), "bbs\n");
  EXPECT_EQ(run(d, {"bbs/NEWS.TXT", "32"}).status, 0);
  EXPECT_EQ(read_file(d + "/bbs/news.txt"), deco("32", deco("31", "Hi")) + "\r\n");
}

using expected::report;

TEST(Rewrite, FailuresLeaveTheTargetAsItWas) {
  for (const expected::FailureCase& c : expected::kFailureCases) {
    std::string d = temp_directory();
    write_file(d + "/news.txt", expected::kKeptTarget);
    write_file(d + "/long.txt", expected::kLongTarget);
    e2e::Result r = run(d, c.args);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_NE(r.out.find(report(c.message)), std::string::npos) << c.what << ": " << r.out;
    EXPECT_EQ(read_file(d + "/news.txt"), expected::kKeptTarget) << c.what;
    EXPECT_EQ(read_file(d + "/long.txt"), expected::kLongTarget);
    // A failed run removes its scratch file, whether it had made one or not.
    EXPECT_EQ(listing(d), "long.txt\nnews.txt\n") << c.what;
  }
}

// A pattern that the shell left as it stands (it matched nothing) is no
// name of a file.
TEST(Rewrite, AWildcardIsNoFileName) {
  std::string d = temp_directory();
  write_file(d + "/news.txt", expected::kKeptTarget);
  e2e::Result r = run(d, {"*.txt", "31"});
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.out.find(report("Bad file name")), std::string::npos) << r.out;
  EXPECT_EQ(read_file(d + "/news.txt"), expected::kKeptTarget);
  EXPECT_EQ(listing(d), "news.txt\n");
}

// The scratch file has a name of its own: a file named temp is a target
// like any other, under any spelling or link.
TEST(SoundBehaviour, TargetNamedTempIsColouredLikeAnyOther) {
  for (const char* typed : {"temp", "TEMP", "TEMP.", "TeMp.", "link", "hard"}) {
    std::string d = temp_directory();
    write_file(d + "/temp", "mine\r\n");
    ASSERT_EQ(symlink("temp", (d + "/link").c_str()), 0);
    ASSERT_EQ(link((d + "/temp").c_str(), (d + "/hard").c_str()), 0);
    e2e::Result r = run(d, {typed, "31"});
    EXPECT_EQ(r.status, 0) << typed << ": " << r.err;
    std::string coloured = deco("31", "mine") + "\r\n";
    // A hard link's other name keeps the old text; the file named is new.
    bool hard = std::string(typed) == "hard";
    EXPECT_EQ(read_file(d + "/temp"), hard ? "mine\r\n" : coloured) << typed;
    EXPECT_EQ(read_file(d + "/hard"), hard ? coloured : "mine\r\n") << typed;
    EXPECT_EQ(listing(d), "hard\nlink\ntemp\n") << typed;
  }
}

// Where the scratch file goes: beside the target, whatever the current
// directory holds or allows. Each row says what is left afterwards.
TEST(ScratchPlace, BesideTheTargetWhateverTheCurrentDirectory) {
  struct Case {
    const char* what;
    bool as_other_user;  // a user that root's rights do not cover
  } cases[] = {
      {"a file temp here", false},
      {"a link temp here", false},
      {"a directory TEMP here", false},
      {"a current directory that cannot be written", true},
      {"the target on another file system", false},
      {"a sticky directory of another user", true},
  };
  for (const Case& c : cases) {
    std::string what = c.what;
    if (c.as_other_user && geteuid() != 0) continue;  // needs root to become another user
    std::string d = temp_directory(), other = temp_directory();
    chmod(d.c_str(), 0755);
    chmod(other.c_str(), 0755);
    std::string here = d + "/here", place = d + "/bbs";
    mkdir(here.c_str(), 0755);
    mkdir(place.c_str(), 0755);
    chmod(place.c_str(), 0777);
    write_file(other + "/precious", "precious\r\n");
    if (what == "a file temp here") write_file(here + "/temp", "mine\r\n");
    if (what == "a link temp here")
      symlink((other + "/precious").c_str(), (here + "/temp").c_str());
    if (what == "a directory TEMP here") mkdir((here + "/TEMP").c_str(), 0755);
    if (what == "the target on another file system") {
      char tmpl[] = "/dev/shm/hc.XXXXXX";
      struct stat a, b;
      if (mkdtemp(tmpl) == nullptr || stat(tmpl, &a) != 0 || stat(d.c_str(), &b) != 0 ||
          a.st_dev == b.st_dev) {
        rmdir(tmpl);
        continue;  // no second file system to try
      }
      rmdir(place.c_str());
      ASSERT_EQ(symlink(tmpl, place.c_str()), 0);
      chmod(tmpl, 0777);
    }
    if (what == "a sticky directory of another user") {
      ASSERT_EQ(chown(place.c_str(), e2e::kOtherUser + 1, e2e::kOtherUser + 1), 0);
      chmod(place.c_str(), 01777);
    }
    std::string before = listing(here);
    write_file(place + "/news.txt", "Hi\r\n");
    if (c.as_other_user) {
      ASSERT_EQ(chown((place + "/news.txt").c_str(), e2e::kOtherUser, e2e::kOtherUser), 0);
      chmod(here.c_str(), 0555);
    }
    e2e::Result r = run(here, {"../bbs/news.txt", "31"}, {}, "/dev/null",
                        c.as_other_user ? e2e::kOtherUser : 0);
    EXPECT_EQ(r.status, 0) << what << ": " << r.err;
    EXPECT_EQ(read_file(place + "/news.txt"), deco("31", "Hi") + "\r\n") << what;
    EXPECT_EQ(listing(place), "news.txt\n") << what;  // no scratch file left
    EXPECT_EQ(listing(here), before) << what;
    EXPECT_EQ(read_file(other + "/precious"), "precious\r\n");
    if (what == "the target on another file system") {
      unlink((place + "/news.txt").c_str());
      std::string real = std::filesystem::read_symlink(place).string();
      rmdir(real.c_str());
    }
  }
}

TEST(SoundBehaviour, PermissionsCarryOverAndReadOnlyTargetsStay) {
  std::string d = temp_directory();
  write_file(d + "/news.txt", "x\r\n");
  chmod((d + "/news.txt").c_str(), 0640);
  EXPECT_EQ(run(d, {"news.txt", "31"}).status, 0);
  struct stat st;
  ASSERT_EQ(stat((d + "/news.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  chmod((d + "/news.txt").c_str(), 0444);
  e2e::Result r = run(d, {"news.txt", "31"});
  EXPECT_EQ(r.status, 75);
  EXPECT_EQ(read_file(d + "/news.txt"), deco("31", "x") + "\r\n");
  EXPECT_EQ(listing(d), "news.txt\n");
}

TEST(SoundBehaviour, SymlinkedTargetRewritesTheFileAndKeepsTheLink) {
  std::string d = temp_directory();
  mkdir((d + "/real").c_str(), 0755);
  write_file(d + "/real/news.txt", "x\r\n");
  ASSERT_EQ(symlink("real/news.txt", (d + "/news.txt").c_str()), 0);
  EXPECT_EQ(run(d, {"news.txt", "31"}).status, 0);
  struct stat st;
  ASSERT_EQ(lstat((d + "/news.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(d + "/real/news.txt"), deco("31", "x") + "\r\n");
  EXPECT_EQ(listing(d), "news.txt\nreal\n");
}

}  // namespace
