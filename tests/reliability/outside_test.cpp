// What the world outside a run does to it: another program writing the
// target while the run copies it, a second run on the same target, and a
// process with too few descriptors. The real binary is stopped at a chosen
// system call while the other party acts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program.h"
#include "reliability/kernel_run.h"
#include "reliability/scenario_files.h"

namespace huecoat::reliability {
namespace {

constexpr char kTargetText[] = "first line\r\nsecond line\r\n";

Files news() {
  Files f;
  f.target = kTargetText;
  f.extra_args = {"news.txt", "31"};
  return f;
}

void append(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  close(fd);
}

// The strace options that refuse the run its lease on the target, as a
// file system without leases or another owner's file refuses it.
std::vector<std::string> no_lease() {
  size_t at = occurrence_of(run_traced(news(), KernelRun{}).trace, "fcntl", "F_SETLEASE, F_RDLCK");
  EXPECT_NE(at, 0u) << "no lease in the trace";
  return {"-e", "inject=fcntl:error=EINVAL:when=" + std::to_string(at)};
}

// Without a lease, a writer that acts while the run is stopped after its
// copy is complete (the first fsync is the scratch file's): whatever it
// wrote stays, nothing is replaced, no scratch file is left, and the run
// says why.
TEST(OutsideWriter, WhatAnotherProgramWroteDuringTheRunIsNeverLost) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  std::vector<std::string> options = stop_at("fsync", 1), refused = no_lease();
  options.insert(options.end(), refused.begin(), refused.end());
  const std::string record = "record 31\r\n";
  struct Case {
    const char* what;
    std::function<void(const std::string& target, int held)> write;
    std::string left;  // the target as the writer leaves it
  } cases[] = {
      {"a logger that opens, appends and closes",
       [&](const std::string& t, int) { append(t, record); }, kTargetText + record},
      {"a logger that keeps its descriptor open",
       [&](const std::string&, int held) {
         ASSERT_EQ(write(held, record.data(), record.size()), ssize_t(record.size()));
       },
       kTargetText + record},
      {"a new bulletin written in place, as long as the old one",
       [&](const std::string& t, int) {
         int fd = open(t.c_str(), O_WRONLY);
         std::string same(sizeof kTargetText - 1, 'n');
         ASSERT_EQ(pwrite(fd, same.data(), same.size(), 0), ssize_t(same.size()));
         close(fd);
       },
       std::string(sizeof kTargetText - 1, 'n')},
      {"a bulletin cut short and begun again",
       [&](const std::string& t, int) { ASSERT_EQ(truncate(t.c_str(), 5), 0); },
       std::string(kTargetText, 5)},
  };
  for (const Case& c : cases) {
    int held = -1;
    std::string target, err;
    std::vector<std::string> entries;
    Paused p = run_paused(
        news(), options,
        [&](const std::string& dir) {
          held = open((dir + "/news.txt").c_str(), O_WRONLY | O_APPEND);
        },
        [&](const std::string& dir, pid_t) { c.write(dir + "/news.txt", held); },
        [&](const std::string& dir) {
          target = read_file(dir + "/news.txt");
          entries = entries_of(dir);
          err = read_file(dir + ".err");
        });
    close(held);
    ASSERT_TRUE(p.stopped) << c.what;
    EXPECT_EQ(p.outcome.status, 70) << c.what << ": " << err;
    EXPECT_EQ(reported_errors(p.outcome.out), std::vector<int>{70}) << c.what;
    EXPECT_EQ(target, c.left) << c.what;
    EXPECT_EQ(entries, (std::vector<std::string>{"keep.dat", "news.txt"})) << c.what;
    EXPECT_NE(err.find("news.txt: Permission denied: another program wrote to the file while "
                       "it was coloured; nothing was replaced"),
              std::string::npos)
        << c.what << ": " << err;
  }
}

// The pid of the process that waits for the lease on a file to break, as
// /proc/locks shows it, or 0.
pid_t lease_breaker() {
  std::string locks = read_file("/proc/locks");
  size_t at = locks.find("LEASE  BREAKER");
  if (at == std::string::npos) return 0;
  at = locks.find_first_of("0123456789", locks.find_first_of(" ", at + 15));
  return pid_t(std::atol(locks.c_str() + at));
}

// With its lease, the run sees every program that opens the target for
// writing: one that holds it open already is refused at once, and one that
// opens it during the run waits until the run has failed. A program that
// opens it just as the coloured text takes its place has the run fail too,
// and say what it means.
TEST(OutsideWriter, AProgramThatOpensTheTargetForWritingIsSeen) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  const std::string record = "record 31\r\n";
  std::string decorated = decorate_plain(kTargetText, "31");
  struct Case {
    const char* what;
    bool held_before;                  // a writer holds it open from before the run
    std::vector<std::string> options;  // where the run is stopped for the writer
    bool blocking;                     // the writer waits for its open, and writes
    std::string left;                  // the target afterwards
    const char* said;
  } cases[] = {
      {"a writer that holds it open",
       true,
       {},
       false,
       kTargetText,
       "another program holds the file open for writing"},
      {"a logger that opens it during the copy and waits", false, stop_at("fsync", 1), true,
       kTargetText + record,
       "another program opened the file for writing while it was coloured; nothing was "
       "replaced"},
      {"an open that does not wait, as the scratch file is named", false, stop_at("linkat", 1),
       false, decorated,
       "another program opened the file for writing just as the coloured text took its place: "
       "the file is coloured, but what that program writes through that open goes to the file "
       "that was replaced, and is lost"},
  };
  for (const Case& c : cases) {
    int held = -1;
    pid_t writer = 0;
    std::string target, err;
    std::vector<std::string> entries;
    Paused p = run_paused(
        news(), c.options,
        [&](const std::string& dir) {
          if (c.held_before) held = open((dir + "/news.txt").c_str(), O_WRONLY | O_APPEND);
        },
        [&](const std::string& dir, pid_t) {
          std::string path = dir + "/news.txt";
          if (!c.blocking) {
            // The break begins, and the open gives up at once.
            EXPECT_LT(open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK), 0) << c.what;
            return;
          }
          writer = fork();
          if (writer == 0) {
            int fd = open(path.c_str(), O_WRONLY | O_APPEND);
            _exit(fd >= 0 && write(fd, record.data(), record.size()) == ssize_t(record.size()) ? 0
                                                                                               : 1);
          }
          // The run goes on once the writer waits for the lease.
          while (lease_breaker() != writer) sched_yield();
        },
        [&](const std::string& dir) {
          if (writer > 0) {
            int status = -1;
            waitpid(writer, &status, 0);
            EXPECT_EQ(status, 0) << c.what << ": the writer failed";
          }
          target = read_file(dir + "/news.txt");
          entries = entries_of(dir);
          err = read_file(dir + ".err");
        });
    if (held >= 0) close(held);
    EXPECT_EQ(p.stopped, !c.options.empty()) << c.what;
    EXPECT_EQ(p.outcome.status, 70) << c.what << ": " << err;
    EXPECT_EQ(reported_errors(p.outcome.out), std::vector<int>{70}) << c.what;
    EXPECT_EQ(target, c.left) << c.what;
    EXPECT_EQ(entries, (std::vector<std::string>{"keep.dat", "news.txt"})) << c.what;
    EXPECT_NE(err.find(std::string("news.txt: Permission denied: ") + c.said), std::string::npos)
        << c.what << ": " << err;
  }
}

// Without a lease, a writer that writes through its open descriptor just
// as the coloured text takes the target's place: the run cannot undo that,
// and says what was lost; it never ends as a success.
TEST(OutsideWriter, AWriteAsTheTargetIsReplacedFailsAndSaysWhatWasLost) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  std::vector<std::string> options = stop_at("renameat", 1), refused = no_lease();
  options.insert(options.end(), refused.begin(), refused.end());
  const std::string record = "record 31\r\n";
  int held = -1;
  std::string target, err;
  Paused p = run_paused(
      news(), options,
      [&](const std::string& dir) {
        held = open((dir + "/news.txt").c_str(), O_WRONLY | O_APPEND);
      },
      [&](const std::string&, pid_t) {
        EXPECT_EQ(write(held, record.data(), record.size()), ssize_t(record.size()));
      },
      [&](const std::string& dir) {
        target = read_file(dir + "/news.txt");
        err = read_file(dir + ".err");
      });
  close(held);
  ASSERT_TRUE(p.stopped);
  EXPECT_EQ(p.outcome.status, 70) << err;
  EXPECT_EQ(target, decorate_plain(kTargetText, "31"));
  EXPECT_FALSE(p.outcome.temp_exists);
  EXPECT_NE(err.find("another program wrote to the file just as the coloured text took its "
                     "place: the file is coloured, but what that program wrote then went to the "
                     "file that was replaced, and is lost (that file had 25 bytes when it was "
                     "read, 36 at the end)"),
            std::string::npos)
      << err;
}

// Two runs on one target from two directories, each with its own scratch
// file: never do both report success while only one colouring survives.
TEST(OutsideWriter, TwoRunsOnOneTargetNeverBothSucceed) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  std::string once = decorate_plain(kTargetText, "31");
  auto prepare = [](const std::string& dir) { mkdir((dir + "/sub").c_str(), 0755); };

  // The second run comes while the first one copies: it is refused at once
  // and changes nothing; the first one ends normally.
  e2e::Result second;
  std::string target, sub;
  Paused p = run_paused(
      news(), stop_at("fsync", 1), prepare,
      [&](const std::string& dir, pid_t) {
        second = e2e::run(dir + "/sub", {"..\\NEWS.TXT", "31"});
      },
      [&](const std::string& dir) {
        target = read_file(dir + "/news.txt");
        for (const std::string& e : entries_of(dir + "/sub")) sub += e + " ";
      });
  ASSERT_TRUE(p.stopped);
  EXPECT_EQ(second.status, 70) << second.err;
  EXPECT_NE(second.err.find("another huecoat run is colouring the file"), std::string::npos)
      << second.err;
  EXPECT_EQ(p.outcome.status, 0) << p.outcome.out.substr(0, 300);
  EXPECT_EQ(target, once);
  EXPECT_EQ(sub, "");

  // The second run has opened the target and stops as it creates its
  // scratch file, before it could lock anything; the first one then runs
  // in full. The second one must not replace the first one's result.
  Files files = news();
  KernelOutcome base = run_traced(files, KernelRun{});
  size_t create = occurrence_of(base.trace, "openat", "O_TMPFILE");
  ASSERT_NE(create, 0u);
  e2e::Result first;
  target.clear();
  p = run_paused(
      files, stop_at("openat", create), prepare,
      [&](const std::string& dir, pid_t) {
        first = e2e::run(dir + "/sub", {"..\\NEWS.TXT", "31"});
      },
      [&](const std::string& dir) { target = read_file(dir + "/news.txt"); });
  ASSERT_TRUE(p.stopped);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_NE(p.outcome.status, 0);
  EXPECT_EQ(target, once);
  EXPECT_FALSE(p.outcome.temp_exists);
}

// A process with too few descriptors for the run's files: Too many files,
// the target as it was, and no scratch file, wherever the descriptors run out.
TEST(OutsideLimits, TooFewDescriptorsAreTooManyFilesAndLeaveNothing) {
  bool ran_out = false;
  for (rlim_t limit = 4; limit <= 16; ++limit) {
    std::string dir = e2e::temp_directory();
    e2e::write_file(dir + "/NEWS.TXT", kTargetText);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(120);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      for (int fd = 3; fd < 64; ++fd) close(fd);
      struct rlimit r = {limit, limit};
      setrlimit(RLIMIT_NOFILE, &r);
      execl(HUECOAT_BINARY, HUECOAT_BINARY, "NEWS.TXT", "31", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << limit;
    int code = WEXITSTATUS(status);
    if (code == 127) continue;  // the loader itself had too few
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      entries.push_back(e.path().filename());
    if (code == 0) {
      EXPECT_TRUE(ran_out) << "no limit was too low";
      EXPECT_EQ(entries, std::vector<std::string>{"NEWS.TXT"});
      break;
    }
    ran_out = true;
    EXPECT_EQ(code, 67) << limit;
    EXPECT_EQ(e2e::read_file(dir + "/NEWS.TXT"), kTargetText) << limit;
    EXPECT_EQ(entries, std::vector<std::string>{"NEWS.TXT"}) << limit;
  }
  EXPECT_TRUE(ran_out);
}

}  // namespace
}  // namespace huecoat::reliability
