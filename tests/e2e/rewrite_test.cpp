// The whole run on real files: what is left on disk, and what is reported.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_FALSE(exists(d + "/temp")) << c.what;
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
  EXPECT_FALSE(exists(d + "/temp"));
}

TEST(SoundBehaviour, TargetThatIsTheScratchFileIsRefused) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"temp", "31"}, std::vector<std::string>{"TEMP", "31"},
        std::vector<std::string>{"TEMP.", "31"}, std::vector<std::string>{"TeMp.", "31"},
        std::vector<std::string>{"link", "31"}, std::vector<std::string>{"hard", "31"}}) {
    std::string d = temp_directory();
    write_file(d + "/temp", "mine\r\n");
    ASSERT_EQ(symlink("temp", (d + "/link").c_str()), 0);
    ASSERT_EQ(link((d + "/temp").c_str(), (d + "/hard").c_str()), 0);
    e2e::Result r = run(d, args);
    EXPECT_EQ(r.status, 55) << args[0];
    EXPECT_NE(r.out.find(report("File already open")), std::string::npos);
    EXPECT_EQ(read_file(d + "/temp"), "mine\r\n");
  }
}

TEST(SoundBehaviour, ExistingTempIsNeverTakenOver) {
  std::string d = temp_directory();
  std::string other = temp_directory();
  write_file(d + "/news.txt", "keep\r\n");
  write_file(other + "/precious", "precious\r\n");
  // A plain file, a link to a file elsewhere, and a link that leads nowhere.
  for (int kind = 0; kind < 3; ++kind) {
    unlink((d + "/temp").c_str());
    if (kind == 0) write_file(d + "/temp", "mine\r\n");
    if (kind > 0) {
      std::string to = other + (kind == 1 ? "/precious" : "/nothing");
      ASSERT_EQ(symlink(to.c_str(), (d + "/temp").c_str()), 0);
    }
    e2e::Result r = run(d, {"news.txt", "31"});
    EXPECT_EQ(r.status, 58) << kind;
    EXPECT_NE(r.out.find(report("File already exists")), std::string::npos);
    EXPECT_EQ(read_file(d + "/news.txt"), "keep\r\n");
  }
  EXPECT_EQ(read_file(other + "/precious"), "precious\r\n");
  EXPECT_FALSE(exists(other + "/nothing"));
}

TEST(SoundBehaviour, TargetOnAnotherFileSystemIsRenameAcrossDisks) {
  if (!exists("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  std::string d = temp_directory();
  char tmpl[] = "/dev/shm/hc.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string shm = tmpl;
  write_file(shm + "/news.txt", "keep\r\n");
  e2e::Result r = run(d, {"C:" + shm + "/news.txt", "31"});
  EXPECT_EQ(r.status, 74);
  EXPECT_NE(r.out.find(report("Rename across disks")), std::string::npos) << r.out;
  EXPECT_EQ(read_file(shm + "/news.txt"), "keep\r\n");
  EXPECT_FALSE(exists(d + "/temp"));
  unlink((shm + "/news.txt").c_str());
  rmdir(shm.c_str());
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
  EXPECT_FALSE(exists(d + "/temp"));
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
