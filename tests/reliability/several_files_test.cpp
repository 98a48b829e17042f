// Several files: the command's own calls around each file's run fail, one
// at a time (the socket pair that brings a run's messages back, its ends
// moved clear of the standard handles and closed, the files held to tell
// them apart). Whatever fails, the command ends: each file is coloured or
// left as it was, no scratch file is left, and the status and the last
// line say which files were not coloured. A failed close of the run's end
// once left the command waiting for ever for the end of that run's
// messages, which its own copy of the end kept open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "reliability/kernel_run.h"
#include "reliability/scenario_files.h"

namespace huecoat::reliability {
namespace {

const std::vector<std::string> kWords = {"A.TXT", "B.TXT", "C.TXT"};

std::string original(size_t i) {
  return std::string(1, char('a' + i)) + "\r\n";
}

// One of the command's own calls that a test fails: its name and number
// as strace's when= counts them in that process, and the file whose turn
// it came in.
struct OwnCall {
  std::string name;
  size_t occurrence = 0;
  std::string text;
  long file = -1;        // none: before the first file's turn
  bool readies = false;  // readies that file's channel before its run begins
};

// The close and fcntl calls of the command's own process (the first in the
// trace), from the program's start. A file's channel is readied from its socket pair up to the
// close of the run's end, the first close after the fork.
std::vector<OwnCall> own_calls(const std::vector<Syscall>& trace) {
  std::vector<OwnCall> calls;
  if (trace.empty()) return calls;
  long file = -1;
  bool readying = false, forked = false, started = false;
  for (const Syscall& s : trace) {
    if (s.pid != trace.front().pid) continue;
    // The loader's calls come first; the program's own begin with its
    // first look at the current directory.
    started = started || s.name == "getcwd";
    if (!started) continue;
    if (s.name == "socketpair") {
      ++file;
      readying = true;
      forked = false;
    }
    if (s.name == "clone" || s.name == "clone3") forked = true;
    if (s.name != "close" && s.name != "fcntl") continue;
    calls.push_back(OwnCall{s.name, s.occurrence, s.text, file, readying});
    if (forked && s.name == "close") readying = false;
  }
  return calls;
}

Paused run_three(const Files& f, const std::vector<std::string>& strace_options,
                 std::vector<std::string>* left) {
  return run_paused(
      f, strace_options,
      [&](const std::string& dir) {
        for (size_t i = 0; i < kWords.size(); ++i)
          files::write_file(dir + "/" + kWords[i], original(i));
      },
      nullptr,
      [&](const std::string& dir) {
        for (const std::string& w : kWords) left->push_back(files::read_file(dir + "/" + w));
      });
}

TEST(SeveralFiles, FailedCloseOrFcntlOfTheCommandNeverWaitsNorLosesAFile) {
  if (!strace_works()) GTEST_SKIP() << "needs strace";
  struct Layout {
    const char* name;
    bool input_closed;  // the socket pair then takes 0, and an end is moved
  };
  for (const Layout& layout :
       {Layout{"standard handles open", false}, Layout{"standard input closed", true}}) {
    Files f;
    f.target = "n\r\n";
    f.extra_args = kWords;
    f.extra_args.push_back("31");
    f.input_closed = layout.input_closed;
    std::vector<std::string> plain_left;
    Paused plain = run_three(f, {}, &plain_left);
    ASSERT_EQ(plain.outcome.status, 0) << layout.name << ": " << plain.outcome.err;
    std::vector<OwnCall> calls = own_calls(plain.outcome.trace);
    ASSERT_FALSE(calls.empty()) << layout.name;
    for (const OwnCall& c : calls) {
      std::string what = std::string(layout.name) + ", " + c.name + " " +
                         std::to_string(c.occurrence) + " failed (" + c.text + ")";
      std::vector<std::string> left;
      Paused p = run_three(
          f, {"-e", "inject=" + c.name + ":error=EIO:when=" + std::to_string(c.occurrence)}, &left);
      const KernelOutcome& o = p.outcome;
      ASSERT_TRUE(o.finished) << what;
      for (const std::string& e : o.entries)
        EXPECT_TRUE(e == kTargetName || e == kSentinelName || e == "A.TXT" || e == "B.TXT" ||
                    e == "C.TXT")
            << what << ": left " << e;
      std::string failed;
      size_t failures = 0;
      ASSERT_EQ(left.size(), kWords.size()) << what;
      for (size_t i = 0; i < kWords.size(); ++i) {
        std::string coloured = decorate_plain(original(i), "31");
        EXPECT_TRUE(left[i] == original(i) || left[i] == coloured) << what << ": " << kWords[i];
        if (left[i] == coloured) continue;
        failed += (failed.empty() ? "" : " ") + kWords[i];
        ++failures;
      }
      if (failures == 0) {
        EXPECT_EQ(o.status, 0) << what << "\n" << o.err;
      } else {
        EXPECT_NE(o.status, 0) << what;
        EXPECT_NE(o.err.find("huecoat: " + std::to_string(failures) +
                             " of 3 files failed: " + failed + "\n"),
                  std::string::npos)
            << what << "\n"
            << o.err;
      }
      if (c.readies) {
        std::string word = kWords[size_t(c.file)];
        EXPECT_NE(o.err.find("huecoat: " + word +
                             ": cannot start its run (no channel for its messages), so it is "
                             "left as it was\n"),
                  std::string::npos)
            << what << "\n"
            << o.err;
      }
    }
  }
}

// Started by a program that ignores SIGCHLD (a door launcher that never
// waits for its children), the command still learns how each run ended:
// every file was once coloured and reported as not started, status 71.
TEST(SeveralFiles, EachRunsStatusCountsWhenStartedWithSigchldIgnored) {
  std::string dir = "/tmp/hcchld.XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  files::write_file(dir + "/A.TXT", original(0));
  files::write_file(dir + "/B.TXT", std::string("x\0x\r\n", 5));  // not text: left as it was
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    signal(SIGCHLD, SIG_IGN);
    int err = ::open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDWR);
    if (chdir(dir.c_str()) != 0 || err < 0 || in < 0) _exit(120);
    dup2(in, 0);
    dup2(in, 1);
    dup2(err, 2);
    execl(HUECOAT_BINARY, HUECOAT_BINARY, "A.TXT", "B.TXT", "31", static_cast<char*>(nullptr));
    _exit(127);
  }
  WatchedChild run(pid, "huecoat A.TXT B.TXT 31 with SIGCHLD ignored");
  Ended end = run.reap();
  std::string err = files::read_file(dir + "/err");
  EXPECT_EQ(files::read_file(dir + "/A.TXT"), decorate_plain(original(0), "31"));
  EXPECT_EQ(files::read_file(dir + "/B.TXT"), std::string("x\0x\r\n", 5));
  EXPECT_EQ(err.find("cannot start"), std::string::npos) << err;
  EXPECT_NE(err.find("huecoat: 1 of 2 files failed: B.TXT\n"), std::string::npos) << err;
  EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 75) << err;
  for (const char* name : {"/A.TXT", "/B.TXT", "/err"}) unlink((dir + name).c_str());
  EXPECT_EQ(rmdir(dir.c_str()), 0) << "something was left in " << dir;
}

}  // namespace
}  // namespace huecoat::reliability
