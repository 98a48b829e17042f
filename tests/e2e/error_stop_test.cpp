// What a failed run writes and how it ends, with standard output in a file.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program.h"
#include "support/expected_output.h"
#include "support/step_sites.h"

namespace {

using expected::kCredit;

// The offset that a report names for a step: where the step's call in the
// command flow returns to, counted from the start of the program's image.
std::string expected_offset(const std::string& disassembly, const std::string& step) {
  std::vector<uint64_t> points = step_sites::return_points(disassembly, step);
  if (points.size() != 1) return "one call of " + step + ", not " + std::to_string(points.size());
  uint64_t start = step_sites::symbol(OBJDUMP, HUECOAT_BINARY, "__executable_start");
  char text[5];
  snprintf(text, sizeof text, "%04X", unsigned((points[0] - start) & 0xFFFF));
  return text;
}

TEST(ErrorStop, ReportBytesAndAddressesFromSeveralCallSites) {
  std::string d = e2e::temp_directory();
  e2e::write_file(d + "/long.txt", std::string(81, 'x'));
  const std::regex report(expected::kReportPattern);
  // A directory that its owner, root, may write and the user of the run
  // may not: the scratch file cannot be made beside the target.
  mkdir((d + "/locked").c_str(), 0755);
  e2e::write_file(d + "/locked/news.txt", "x\r\n");
  chmod(d.c_str(), 0755);
  chmod((d + "/locked/news.txt").c_str(), 0644);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
    std::string step;  // the step of the command flow that fails
    uid_t user;
  } cases[] = {
      {{"none.txt", "31"}, 53, "File not found", "open_input", 0},
      {{"long.txt", "1;33"}, 5, "Illegal function call", "decorate_line", 0},
      {{"nodir\\none.txt", "31"}, 76, "Path not found", "open_input", 0},
      {{"locked/news.txt", "31"}, 75, "Path/File access error", "open_scratch", e2e::kOtherUser},
  };
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  const std::string code = step_sites::disassemble(OBJDUMP, "", HUECOAT_BINARY);
  std::map<std::string, std::string> offsets;
  for (const Case& c : cases) {
    for (int repeat = 0; repeat < 2; ++repeat) {
      e2e::Result r = e2e::run(d, c.args, {}, "/dev/null", c.user);
      EXPECT_EQ(r.status, c.status) << r.err;
      ASSERT_EQ(r.out.substr(0, kCredit.size()), kCredit);
      std::string rest = r.out.substr(kCredit.size());
      std::smatch m;
      ASSERT_TRUE(std::regex_match(rest, m, report)) << rest;
      EXPECT_EQ(m[1].str(), c.message);
      // The point just after the failing step's call, the same on every run.
      EXPECT_EQ(m[3].str(), expected_offset(code, c.step)) << c.message;
      offsets[c.step] = m[3].str();
    }
  }
  EXPECT_EQ(offsets.size(), 3u);
  EXPECT_NE(offsets["open_input"], offsets["decorate_line"]);
  EXPECT_NE(offsets["open_input"], offsets["open_scratch"]);
  EXPECT_NE(offsets["decorate_line"], offsets["open_scratch"]);
}

// Every refusal of a file says why, on the line that names the file it is
// about: the output file of -o where that is the one refused. Run as a
// user other than root where root's rights would let the run through.
TEST(ErrorStop, RefusalsSayWhyNamingTheFileTheyAreAbout) {
  std::string d = e2e::temp_directory();
  chmod(d.c_str(), 0755);
  for (const char* dir : {"/DIR", "/LOCKED", "/STICKY"}) mkdir((d + dir).c_str(), 0755);
  chmod((d + "/STICKY").c_str(), 01777);
  for (const char* f : {"/IN.TXT", "/RO.TXT", "/RO.ANS", "/LOCKED/N.TXT", "/STICKY/N.TXT"}) {
    e2e::write_file(d + f, "x\r\n");
    chmod((d + f).c_str(), 0666);
  }
  chmod((d + "/RO.TXT").c_str(), 0444);
  chmod((d + "/RO.ANS").c_str(), 0444);
  mkfifo((d + "/FIFO").c_str(), 0666);
  // On another file system than the test's files, where there is one.
  struct stat here {
  }, shm{};
  bool elsewhere = stat(d.c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 &&
                   here.st_dev != shm.st_dev && access("/dev/shm", W_OK) == 0;
  std::string far = "/dev/shm/huecoat-refusal-" + std::to_string(getpid()) + ".ANS";
  bool root = geteuid() == 0;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the whole line, after "huecoat: "
    bool other_user;  // needs a user without root's rights
  } cases[] = {
      {{"RO.TXT", "31"},
       75,
       "RO.TXT: Path/File access error: the file is read-only (its owner may not write it); "
       "chmod u+w 'RO.TXT' makes it writable",
       false},
      {{"-a", "31", "DIR"},
       75,
       "DIR: Path/File access error: 'DIR' is a directory: only a regular file is coloured",
       false},
      {{"FIFO", "31"},
       75,
       "FIFO: Path/File access error: 'FIFO' is a FIFO: only a regular file is coloured",
       false},
      {{"-o", "NODIR/OUT.ANS", "IN.TXT", "31"},
       76,
       "NODIR/OUT.ANS: Path not found: the output file's directory does not exist",
       false},
      {{"-o", "RO.ANS", "IN.TXT", "31"},
       75,
       "RO.ANS: Path/File access error: the output file is read-only (its owner may not write "
       "it); chmod u+w 'RO.ANS' makes it writable",
       false},
      {{"LOCKED/N.TXT", "31"},
       75,
       "LOCKED/N.TXT: Path/File access error: this user may not write in 'LOCKED', where the "
       "file is replaced by the coloured text",
       true},
      {{"STICKY/N.TXT", "31"},
       75,
       "STICKY/N.TXT: Path/File access error: 'STICKY' is sticky (mode +t) and the file is "
       "another user's: only its owner may replace it there",
       true},
      {{"-o", "LOCKED/NEW.ANS", "IN.TXT", "31"},
       75,
       "LOCKED/NEW.ANS: Path/File access error: this user may not write in 'LOCKED', where the "
       "output file is made",
       true},
  };
  for (const Case& c : cases) {
    if (c.other_user && !root) continue;
    e2e::Result r = e2e::run(d, c.args, {}, "/dev/null", c.other_user ? e2e::kOtherUser : 0);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, "huecoat: " + c.err + "\n");
  }
  EXPECT_EQ(e2e::read_file(d + "/IN.TXT"), "x\r\n");
  // With -o the file is only read: a directory of it that this user may
  // not write is no refusal, and gets no scratch file.
  if (root) {
    e2e::Result r = e2e::run(d, {"-q", "-o", "STICKY/OUT.ANS", "LOCKED/N.TXT", "31"}, {},
                             "/dev/null", e2e::kOtherUser);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(e2e::exists(d + "/STICKY/OUT.ANS"));
    EXPECT_EQ(e2e::read_file(d + "/LOCKED/N.TXT"), "x\r\n");
  }
  // An output on another file system is no refusal: its scratch file lies
  // beside it.
  if (elsewhere) {
    e2e::Result r = e2e::run(d, {"-q", "-o", far, "IN.TXT", "31"});
    bool made = e2e::exists(far);
    std::remove(far.c_str());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(made);
  }
  if (!root) GTEST_SKIP() << "the directories' refusals need root, to run as another user";
}

// A name that leads to no regular file is refused without being opened:
// an open has effects of its own on a FIFO (a writer that waits for a
// reader goes on, then meets a closed pipe) and on a device (a serial
// line's modem hangs up when it is closed, a tape rewinds).
TEST(ErrorStop, WhatIsNoRegularFileIsNeverOpened) {
  std::string d = e2e::temp_directory();
  e2e::write_file(d + "/IN.TXT", "x\r\n");
  ASSERT_EQ(mkfifo((d + "/FIFO").c_str(), 0666), 0);
  ASSERT_EQ(symlink("FIFO", (d + "/LINK").c_str()), 0);
  const std::vector<std::vector<std::string>> cases = {{"FIFO", "31"},
                                                       {"LINK", "31"},
                                                       {"-o", "FIFO", "IN.TXT", "31"},
                                                       {"IN.TXT", "FIFO", "31"},
                                                       {"--check", "FIFO"}};
  for (const std::vector<std::string>& args : cases) {
    std::string what = args[0] + " " + args[1];
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (d + "/FIFO").c_str(), IN_OPEN), 0);
    e2e::Result r = e2e::run(d, args);
    EXPECT_NE(r.status, 0) << what;
    char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << what << ": the FIFO was opened";
    close(watch);
  }
  EXPECT_EQ(e2e::read_file(d + "/IN.TXT"), "x\r\n");
}

TEST(ErrorStop, No87ComesFirst) {
  std::string d = e2e::temp_directory();
  e2e::write_file(d + "/n.txt", "x\r\n");
  EXPECT_EQ(e2e::run(d, {"n.txt", "31"}, {"NO87=  x"}).out.substr(0, 3 + kCredit.size()),
            "x\r\n" + kCredit);
  EXPECT_EQ(e2e::run(d, {"n.txt", "31"}, {"NO87=  "}).out.substr(0, kCredit.size()), kCredit);
}

}  // namespace
