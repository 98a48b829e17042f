// How DOS names typed on the command line reach host files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/program.h"

namespace {

using e2e::read_file;
using e2e::run;
using e2e::temp_directory;
using e2e::write_file;

const std::string kDone = "\x1b[1;31mx\x1b[0m\r\n";

TEST(HostNames, CapitalsFindTheHostSpelling) {
  struct Case {
    std::string host, typed;
  } cases[] = {
      {"news.txt", "NEWS.TXT"},          {"News.Txt", "news.txt"}, {"longfile.nam", "LONGFILENAME"},
      {"longfile.nam", "longfile.name"}, {".profile", ".PROFILE"},
  };
  for (const Case& c : cases) {
    std::string d = temp_directory();
    write_file(d + "/" + c.host, "x\r\n");
    e2e::Result r = run(d, {c.typed, "31"});
    EXPECT_EQ(r.status, 0) << c.typed << r.out;
    EXPECT_EQ(read_file(d + "/" + c.host), kDone) << c.typed;
  }
}

TEST(HostNames, ExactSpellingWinsOverOtherCases) {
  std::string d = temp_directory();
  write_file(d + "/NEWS.TXT", "x\r\n");
  write_file(d + "/news.txt", "y\r\n");
  EXPECT_EQ(run(d, {"news.txt", "31"}).status, 0);
  EXPECT_EQ(read_file(d + "/NEWS.TXT"), kDone);
  EXPECT_EQ(read_file(d + "/news.txt"), "y\r\n");
}

TEST(HostNames, ParentDirectory) {
  std::string d = temp_directory();
  mkdir((d + "/sub").c_str(), 0755);
  write_file(d + "/news.txt", "x\r\n");
  EXPECT_EQ(run(d + "/sub", {"..\\NEWS.TXT", "31"}).status, 0);
  EXPECT_EQ(read_file(d + "/news.txt"), kDone);
}

TEST(HostNames, RefusedNamesChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"A.B.C", "31"}, 64},        {{"A,B", "31"}, 64},         {{"A;B", "31"}, 64},
      {{"C:A:B", "31"}, 64},        {{"N\xc9WS.TXT", "31"}, 64}, {{"D:NEWS.TXT", "31"}, 68},
      {{"D:\\NEWS.TXT", "31"}, 76}, {{"KYBD:", "31"}, 5},        {{"kybd:", "31"}, 5},
      {{"LPT1:", "31"}, 54},        {{"SCRN:", "31"}, 54},       {{"PIPE:", "31"}, 68},
      {{"COM1:", "31"}, 68},        {{"CON", "31"}, 53},         {{"NUL.TXT", "31"}, 53},
      {{"dir", "31"}, 75},          {{"fifo", "31"}, 75},
  };
  for (const Case& c : cases) {
    std::string d = temp_directory();
    write_file(d + "/news.txt", "x\r\n");
    mkdir((d + "/dir").c_str(), 0755);
    ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0644), 0);
    e2e::Result r = run(d, c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.out;
    EXPECT_EQ(read_file(d + "/news.txt"), "x\r\n");
    // The keyboard opens, so the scratch file is made before the first read fails.
    if (c.status == 5) {
      EXPECT_EQ(read_file(d + "/temp"), "");
    } else {
      EXPECT_FALSE(e2e::exists(d + "/temp")) << c.args[0];
    }
  }
}

}  // namespace

// A current directory that has been removed under the run: the scratch file
// has no path to go to, and nothing is touched.
TEST(HostNames, RemovedCurrentDirectoryIsPathNotFound) {
  std::string d = temp_directory();
  write_file(d + "/NEWS.TXT", "x\r\n");
  ASSERT_EQ(mkdir((d + "/gone").c_str(), 0700), 0);
  int here = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(here, 0);
  ASSERT_EQ(chdir((d + "/gone").c_str()), 0);
  ASSERT_EQ(rmdir((d + "/gone").c_str()), 0);
  e2e::Result r = run(".", {d + "/NEWS.TXT", "31"});
  ASSERT_EQ(fchdir(here), 0);
  close(here);
  EXPECT_EQ(r.status, 76);
  EXPECT_EQ(r.err, "huecoat: " + d + "/NEWS.TXT: Path not found\n");
  EXPECT_EQ(read_file(d + "/NEWS.TXT"), "x\r\n");
}
