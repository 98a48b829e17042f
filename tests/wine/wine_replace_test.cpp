// SPDX-License-Identifier: MIT
// The replacement under wine, with the run held at the point just before
// the scratch file takes the target's place while another program changes
// the files: the target ends as the old file or the whole new one, and no
// file but the run's own scratch file is ever moved onto it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/program.h"
#include "support/expected_output.h"
#include "wine/wine_run.h"

namespace {

using e2e::exists;
using e2e::read_file;
using e2e::temp_directory;
using e2e::write_file;

const std::string kOld = "old\r\n";
const std::string kNew = expected::decorated("31", "old") + "\r\n";
const std::string kForeign = "foreign\r\n";

struct Attack {
  const char* what;
  // Done while the run waits; `d` is its directory.
  void (*attack)(const std::string& d);
  int status;          // the run's exit status
  std::string target;  // news.txt afterwards
};

// Windows programs: the held scratch file can be neither deleted nor
// renamed, and no file of its name can be made meanwhile.
void windows_program_attacks(const std::string& d) {
  wine::Result r = wine::run_program(d, PROBE_EXE, " --meddle " + wine::scratch_entry(d));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "delete refused\r\nrename refused\r\nwrite capitals refused\r\n"
            "write small letters refused\r\n");
}

// A program that passes by Windows (wine's own host) renames the scratch
// file away and puts a file of its own in its place.
void host_swaps_the_scratch_file(const std::string& d) {
  std::string scratch = d + "/" + wine::scratch_entry(d);
  rename(scratch.c_str(), (d + "/moved").c_str());
  write_file(scratch, kForeign);
}

// The same, and it puts another file at the target's name.
void host_swaps_the_target(const std::string& d) {
  rename((d + "/news.txt").c_str(), (d + "/news.old").c_str());
  write_file(d + "/news.txt", kForeign);
}

TEST(WineReplace, NothingButTheRunsOwnScratchFileTakesTheTargetsPlace) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  const Attack attacks[] = {
      {"Windows programs", windows_program_attacks, 0, kNew},
      {"host swaps the scratch file", host_swaps_the_scratch_file, 75, kOld},
      {"host swaps the target", host_swaps_the_target, 75, kForeign},
  };
  for (const Attack& a : attacks) {
    std::string d = temp_directory();
    write_file(d + "/news.txt", kOld);
    wine::Started run = wine::start_paused(d, {"news.txt", "31"}, "replace");
    ASSERT_TRUE(wine::wait_for_pause(d, run)) << a.what;
    a.attack(d);
    wine::Result r = wine::resume(d, run);
    EXPECT_EQ(r.status, a.status) << a.what << ": " << r.out;
    EXPECT_EQ(read_file(d + "/news.txt"), a.target) << a.what;
    // A foreign file is left where it was put, never moved.
    std::string left = wine::scratch_entry(d);
    if (!left.empty()) {
      EXPECT_NE(a.status, 0) << a.what;
      EXPECT_EQ(read_file(d + "/" + left), kForeign) << a.what;
    }
    if (exists(d + "/TEMP")) {
      EXPECT_EQ(read_file(d + "/TEMP"), kForeign) << a.what;
    }
  }
}

// While a run reads its target, no other Windows program may write it (a
// logger that appends is refused), so nothing it writes can be lost; one
// that writes the target already keeps the run out of it.
TEST(WineReplace, NoOtherProgramWritesTheTargetDuringTheRun) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  std::string d = temp_directory();
  write_file(d + "/news.txt", kOld);
  wine::Started run = wine::start_paused(d, {"news.txt", "31"}, "replace");
  ASSERT_TRUE(wine::wait_for_pause(d, run));
  wine::Result logger = wine::run_program(d, PROBE_EXE, " --append news.txt");
  wine::Result r = wine::resume(d, run);
  EXPECT_EQ(logger.out, "append refused\r\n") << logger.err;
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_file(d + "/news.txt"), kNew);
  EXPECT_FALSE(exists(d + "/TEMP"));
}

// A target that another program holds open cannot be replaced: the run
// says so, and removes its scratch file.
TEST(WineReplace, TargetHeldOpenByAnotherProgramIsReportedAndKept) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  std::string d = temp_directory();
  write_file(d + "/news.txt", kOld);
  wine::Started run = wine::start_paused(d, {"news.txt", "31"}, "replace");
  ASSERT_TRUE(wine::wait_for_pause(d, run));
  wine::Started holder = wine::start_program(d, PROBE_EXE, " --hold news.txt");
  ASSERT_TRUE(wine::wait_for_file(d, "HELD", holder));
  ASSERT_TRUE(exists(d + "/HELD"));
  wine::Result r = wine::resume(d, run);
  unlink((d + "/HELD").c_str());
  EXPECT_EQ(wine::wait_program(holder), 0);
  EXPECT_TRUE(r.status == 70 || r.status == 75) << r.status << ": " << r.out;
  EXPECT_NE(r.out.find(r.status == 70 ? "Permission denied" : "Path/File access error"),
            std::string::npos);
  EXPECT_EQ(read_file(d + "/news.txt"), kOld);
  EXPECT_EQ(wine::scratch_entry(d), "");
}

}  // namespace

// Ctrl-C ends a run that stands just before its replacement: the target
// as it was, no scratch file left, and the status Windows gives a program
// ended by Ctrl-C (its low byte, as the host sees a Windows status).
TEST(WineReplace, CtrlCEndsTheRunWithoutItsScratchFile) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  std::string d = temp_directory();
  write_file(d + "/news.txt", kOld);
  wine::Result r = wine::run_interrupted(d, {"news.txt", "31"}, "replace");
  EXPECT_EQ(r.status, 0x3A);  // STATUS_CONTROL_C_EXIT, C000013Ah
  EXPECT_EQ(read_file(d + "/news.txt"), kOld);
  // The pause point's marker stays, as the run never got past it.
  EXPECT_EQ(files::entries_of(d), (std::vector<std::string>{"PAUSED", "news.txt"}));
}

namespace {

// The host process of the paused run in `d`: the one whose command line
// names the paused build and whose current directory is `d`; 0 when none.
pid_t paused_program(const std::string& d) {
  char real[4096];
  if (realpath(d.c_str(), real) == nullptr) return 0;
  pid_t found = 0;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* e = readdir(proc)) {
      pid_t pid = pid_t(atoi(e->d_name));
      if (pid <= 0) continue;
      std::string base = std::string("/proc/") + e->d_name;
      std::string line = read_file(base + "/cmdline");
      char cwd[4096] = {};
      ssize_t n = readlink((base + "/cwd").c_str(), cwd, sizeof cwd - 1);
      if (n > 0 && strcmp(cwd, real) == 0 && line.find("huecoat_paused.exe") != std::string::npos)
        found = pid;
    }
    closedir(proc);
  }
  return found;
}

// -o onto another file system than the file (wine's drive Z: over /dev/shm,
// a tmpfs): the scratch file lies beside the output, which is made or
// replaced whole; a run killed just before the rename leaves the output as
// it was and no scratch file on either side.
TEST(WineReplace, AnOutputOnAnotherFileSystemIsReplacedWhole) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  struct stat here {
  }, there{};
  std::string d = temp_directory();
  if (stat(d.c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev ||
      access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "/dev/shm is not a writable file system of its own beside the test's files";
  std::string far = "/dev/shm/hcwine.XXXXXX";
  ASSERT_NE(mkdtemp(far.data()), nullptr);
  std::string out = "Z:" + far + "/OUT.ANS";
  for (char& c : out)
    if (c == '/') c = '\\';
  write_file(d + "/news.txt", kOld);
  for (const char* what : {"a new output", "over an output"}) {
    wine::Result r = wine::run(d, {"-q", "-o", out, "news.txt", "31"});
    EXPECT_EQ(r.status, 0) << what << ": " << r.out << r.err;
    EXPECT_EQ(read_file(far + "/OUT.ANS"), kNew) << what;
    EXPECT_EQ(wine::scratch_entry(far), "") << what;
  }
  // A missing directory of the output is still refused, naming it.
  wine::Result missing = wine::run(d, {"-q", "-o", "NODIR\\OUT.ANS", "news.txt", "31"});
  EXPECT_EQ(missing.status, 76) << missing.err;
  EXPECT_EQ(wine::scratch_entry(d), "");
  write_file(far + "/OUT.ANS", kOld);
  wine::Started run = wine::start_paused(d, {"-q", "-o", out, "news.txt", "31"}, "replace");
  ASSERT_TRUE(wine::wait_for_pause(d, run));
  EXPECT_NE(wine::scratch_entry(far), "");
  pid_t program = paused_program(d);
  ASSERT_GT(program, 0);
  kill(program, SIGKILL);
  wine::resume(d, run);
  EXPECT_EQ(read_file(far + "/OUT.ANS"), kOld);
  EXPECT_EQ(wine::scratch_entry(far), "");
  EXPECT_EQ(read_file(d + "/news.txt"), kOld);
  EXPECT_EQ(wine::scratch_entry(d), "");
  unlink((far + "/OUT.ANS").c_str());
  rmdir(far.c_str());
}

}  // namespace

// A program that passes by Windows (wine's host) writes the target while
// the run copies: Windows sharing cannot keep it out, so the run sees the
// change and replaces nothing.
TEST(WineReplace, AHostWriterIsSeenAndNothingItWroteIsLost) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  std::string d = temp_directory();
  write_file(d + "/news.txt", kOld);
  wine::Started run = wine::start_paused(d, {"news.txt", "31"}, "replace");
  ASSERT_TRUE(wine::wait_for_pause(d, run));
  FILE* log = fopen((d + "/news.txt").c_str(), "ab");
  ASSERT_NE(log, nullptr);
  fputs("record\r\n", log);
  fclose(log);
  wine::Result r = wine::resume(d, run);
  EXPECT_EQ(r.status, 70) << r.out;
  EXPECT_EQ(read_file(d + "/news.txt"), kOld + "record\r\n");
  EXPECT_EQ(wine::scratch_entry(d), "");
}

// A run ended in a way that no handler sees (its host process killed) as
// it stands just before the replacement: its scratch file, marked for
// deletion since it was made, goes with its handles.
TEST(WineReplace, AKilledRunLeavesNoScratchFile) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  for (int number : {SIGKILL, SIGTERM, SIGHUP}) {
    std::string d = temp_directory();
    write_file(d + "/news.txt", kOld);
    wine::Started run = wine::start_paused(d, {"news.txt", "31"}, "replace");
    ASSERT_TRUE(wine::wait_for_pause(d, run)) << number;
    ASSERT_NE(wine::scratch_entry(d), "") << number;
    pid_t program = paused_program(d);
    ASSERT_GT(program, 0) << number;
    kill(program, number);
    // Its status is wine's to give; the files say what happened.
    wine::resume(d, run);
    EXPECT_EQ(read_file(d + "/news.txt"), kOld) << number;
    EXPECT_EQ(wine::scratch_entry(d), "") << number;
  }
}

// The new name written through fails (the run's second fsync, the first
// being its scratch file's at the close): the file is already the
// coloured one, and the run says that something went wrong, never that
// it is done; nothing of the run is left beside it.
TEST(WineReplace, AFailedFlushOfTheNewNameIsADeviceError) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  if (!wine::can_trace()) GTEST_SKIP() << "no strace";
  std::string d = temp_directory();
  write_file(d + "/news.txt", kOld);
  wine::Result r =
      wine::run_traced(d, {"-q", "news.txt", "31"}, {"-e", "inject=fsync:error=EIO:when=2+"});
  EXPECT_EQ(r.status, 57) << r.out << r.err;
  EXPECT_NE(r.err.find("Device I/O error"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(d + "/news.txt"), kNew);
  EXPECT_EQ(wine::scratch_entry(d), "");
}

namespace {

// A link to the file (a host one, which Windows programs under wine take
// for the file itself) stays a link, as on Linux: the file it leads to is
// the one coloured.
TEST(WineReplace, ALinkToTheFileStaysALinkAndItsFileIsColoured) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  std::string d = temp_directory();
  write_file(d + "/real.txt", kOld);
  ASSERT_EQ(symlink("real.txt", (d + "/news.txt").c_str()), 0);
  wine::Result r = wine::run(d, {"-q", "news.txt", "31"});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(lstat((d + "/news.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file of its own";
  EXPECT_EQ(read_file(d + "/real.txt"), kNew);
}

// The same for an output file that is a link, to a file in another
// directory: the link stays, the file it leads to takes the coloured text,
// and nothing of the run is left in either directory.
TEST(WineReplace, AnOutputThatIsALinkStaysALink) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  std::string d = temp_directory();
  ASSERT_EQ(mkdir((d + "/art").c_str(), 0755), 0);
  write_file(d + "/news.txt", kOld);
  write_file(d + "/art/real.ans", kForeign);
  ASSERT_EQ(symlink("art/real.ans", (d + "/OUT.ANS").c_str()), 0);
  wine::Result r = wine::run(d, {"-q", "-o", "OUT.ANS", "news.txt", "31"});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(lstat((d + "/OUT.ANS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file of its own";
  EXPECT_EQ(read_file(d + "/art/real.ans"), kNew);
  EXPECT_EQ(read_file(d + "/news.txt"), kOld);
  EXPECT_EQ(files::entries_of(d), (std::vector<std::string>{"OUT.ANS", "art", "news.txt"}));
  EXPECT_EQ(files::entries_of(d + "/art"), (std::vector<std::string>{"real.ans"}));
}

// The coloured file keeps the file's own rights, and a new output file
// gets those of any new file in its directory (never the execute bits, nor
// the scratch file's owner-only ones): as on Linux.
TEST(WineReplace, TheColouredFileKeepsItsRightsAndANewOutputGetsANewFilesOnes) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  std::string d = temp_directory();
  write_file(d + "/news.txt", kOld);
  ASSERT_EQ(chmod((d + "/news.txt").c_str(), 0644), 0);
  wine::Result in_place = wine::run(d, {"-q", "news.txt", "31"});
  ASSERT_EQ(in_place.status, 0) << in_place.err;
  wine::Result r = wine::run(d, {"-q", "-o", "OUT.ANS", "news.txt", "31"});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat coloured {
  }, made{};
  ASSERT_EQ(stat((d + "/news.txt").c_str(), &coloured), 0);
  ASSERT_EQ(stat((d + "/OUT.ANS").c_str(), &made), 0);
  EXPECT_EQ(coloured.st_mode & 07777, 0644u) << std::oct << (coloured.st_mode & 07777);
  EXPECT_EQ(made.st_mode & 0111, 0u) << std::oct << (made.st_mode & 07777);
  EXPECT_NE(made.st_mode & 0004, 0u) << std::oct << (made.st_mode & 07777);
}

// -o - into a pipe whose reader has gone (a pager that quit): the run
// ends as a filter does, quietly, the file as it was and nothing of the
// run left.
TEST(WineReplace, AReaderThatQuitEndsTheRunQuietly) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  std::string d = temp_directory();
  write_file(d + "/news.txt", kOld);
  wine::Result r = wine::run_into_closed_pipe(d, {"-q", "-o", "-", "news.txt", "31"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(d + "/news.txt"), kOld);
  EXPECT_EQ(files::entries_of(d), (std::vector<std::string>{"news.txt"}));
}

// -b: the backup is the very file the run read (a link to it, where
// another name of it shows), in place of an older backup; no other name
// is left beside them.
TEST(WineReplace, TheBackupIsTheFileReadAndNothingElseIsLeft) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  std::string d = temp_directory();
  write_file(d + "/news.txt", kOld);
  write_file(d + "/news.txt~", kForeign);
  ASSERT_EQ(link((d + "/news.txt").c_str(), (d + "/other.txt").c_str()), 0);
  wine::Result r = wine::run(d, {"-q", "-b", "news.txt", "31"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(d + "/news.txt"), kNew);
  EXPECT_EQ(read_file(d + "/news.txt~"), kOld);
  struct stat backup {
  }, other{};
  ASSERT_EQ(stat((d + "/news.txt~").c_str(), &backup), 0);
  ASSERT_EQ(stat((d + "/other.txt").c_str(), &other), 0);
  EXPECT_EQ(backup.st_ino, other.st_ino);
  EXPECT_EQ(files::entries_of(d), (std::vector<std::string>{"news.txt", "news.txt~", "other.txt"}));
}

// A program that passes by Windows puts another file at the name while
// the backup is made: the other file is not replaced, and the file read
// is kept where that program put it. (Windows links the file a handle
// holds; wine links the name it was opened under, so the backup here may
// be of the other file, and says nothing.)
TEST(WineReplace, AFileSwappedInDuringTheBackupIsLeftAlone) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  std::string d = temp_directory();
  write_file(d + "/news.txt", kOld);
  wine::Started run = wine::start_paused(d, {"-q", "-b", "news.txt", "31"}, "backup");
  ASSERT_TRUE(wine::wait_for_pause(d, run));
  host_swaps_the_target(d);
  wine::Result r = wine::resume(d, run);
  EXPECT_EQ(r.status, 75) << r.out;
  EXPECT_EQ(read_file(d + "/news.txt"), kForeign);
  EXPECT_EQ(read_file(d + "/news.old"), kOld);
  EXPECT_EQ(wine::scratch_entry(d), "");
}

}  // namespace
