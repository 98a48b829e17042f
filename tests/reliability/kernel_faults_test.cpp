// The real binary under the real kernel: every file-related system call
// fails at every occurrence, the process is killed at every system call,
// and the disk is really full or really read-only.
#include <errno.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "reliability/kernel_run.h"

namespace huecoat::reliability {
namespace {

// A target of a few 64 KiB blocks, with the block ends inside lines.
std::string block_target() {
  std::string t;
  // Line lengths step by 37 and wrap at 1500: 0, 37, 74 and so on up to 1480 at i = 40, then 17 at
  // i = 41. The first line is therefore a bare CRLF. The loop stops just past 150000 bytes, which
  // is more than two blocks (131072) and less than three (196608), so the file needs three.
  for (int i = 0; t.size() < 150000; ++i)
    t += std::string(size_t(i * 37 % 1500), char('a' + i % 26)) + "\r\n";
  return t;
}

// Names must be spelled as strace prints them, since they are compared with the trace and also put
// into the inject option. A call missing from this set gets no error injected and nothing reports
// that, though the kill test still covers it.
const std::set<std::string> kFileCalls = {
    "openat",   "read",       "write",  "close",     "lseek",     "fsync",      "fdatasync",
    "rename",   "unlink",     "fchmod", "fchown",    "ftruncate", "newfstatat", "fstat",
    "statx",    "getdents64", "getcwd", "readlink",  "fcntl",     "ioctl",      "renameat2",
    "unlinkat", "renameat",   "linkat", "fgetxattr", "fsetxattr", "flistxattr", "fremovexattr"};
// Calls that a signal can interrupt before they have done anything.
const std::set<std::string> kInterruptible = {"read", "write", "close"};

// What each call of the baseline was doing, from its arguments.
std::map<size_t, std::string> roles_of(const std::vector<Syscall>& calls) {
  std::map<size_t, std::string> roles;
  std::string target_fd, scratch_fd;
  bool renamed = false;
  auto fd_of = [](const std::string& text) { return text.substr(text.rfind("= ") + 2); };
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string& t = calls[i].text;
    if (calls[i].name == "openat" && t.find("\"news.txt\", O_RDONLY") != std::string::npos) {
      roles[i] = "open target";
      target_fd = fd_of(t);
    } else if (calls[i].name == "openat" && (t.find("O_TMPFILE") != std::string::npos ||
                                             (t.find("\".huecoat-") != std::string::npos &&
                                              t.find("O_CREAT") != std::string::npos))) {
      roles[i] = "create scratch";
      scratch_fd = fd_of(t);
    } else if (!target_fd.empty() &&
               t.compare(0, 6 + target_fd.size(), "read(" + target_fd + ",") == 0) {
      roles[i] = "read target";
    } else if (!target_fd.empty() &&
               t.compare(0, 7 + target_fd.size(), "close(" + target_fd + ")") == 0) {
      target_fd.clear();
    } else if (!scratch_fd.empty()) {
      for (const char* call : {"write", "fsync", "close", "fchmod"}) {
        std::string head = std::string(call) + "(" + scratch_fd;
        if (t.compare(0, head.size(), head) == 0 &&
            (t[head.size()] == ',' || t[head.size()] == ')'))
          roles[i] = std::string(call) + " scratch";
      }
      if (t.compare(0, 6 + scratch_fd.size(), "close(" + scratch_fd + ")") == 0) scratch_fd.clear();
    }
    // After the rename the target is the new file: the flush of its
    // directory, and the last look at the replaced one, may still fail.
    if (renamed) roles[i] = calls[i].name == "fsync" ? "fsync directory" : "after the rename";
    if (calls[i].name == "renameat") {
      roles[i] = "rename";
      renamed = true;
    }
  }
  return roles;
}

// The error the tables give for an errno in a call of that role; -1 where
// only the promise is checked.
int expected_status(const std::string& role, const std::string& error) {
  // A status of 0 for EINTR means the run must still succeed. Pairs left out, such as "open
  // target" with ENOSPC, give -1. The same errno can map differently by role: EACCES is 75 for the
  // rename but 57 for the directory flush, which comes after the replacement.
  static const std::map<std::pair<std::string, std::string>, int> kTable = {
      {{"open target", "EIO"}, 57},
      {{"open target", "EACCES"}, 75},
      {{"open target", "EROFS"}, 70},
      {{"create scratch", "EIO"}, 57},
      {{"create scratch", "EACCES"}, 75},
      {{"create scratch", "EROFS"}, 70},
      {{"create scratch", "ENOSPC"}, 67},
      {{"read target", "EIO"}, 57},
      {{"read target", "EACCES"}, 75},
      {{"read target", "EINTR"}, 0},
      {{"write scratch", "EIO"}, 57},
      {{"write scratch", "EACCES"}, 75},
      {{"write scratch", "EROFS"}, 70},
      {{"write scratch", "ENOSPC"}, 61},
      {{"write scratch", "EINTR"}, 0},
      {{"fsync scratch", "EIO"}, 57},
      {{"fsync scratch", "ENOSPC"}, 61},
      {{"close scratch", "EIO"}, 57},
      {{"close scratch", "ENOSPC"}, 61},
      {{"close scratch", "EINTR"}, 0},
      {{"fchmod scratch", "EIO"}, 57},
      {{"fchmod scratch", "EACCES"}, 75},
      {{"rename", "EIO"}, 57},
      {{"rename", "EROFS"}, 70},
      {{"rename", "EACCES"}, 75},
      {{"rename", "ENOSPC"}, 61},
      {{"fsync directory", "EIO"}, 57},
      {{"fsync directory", "EACCES"}, 57},
      {{"fsync directory", "ENOSPC"}, 57},
  };
  auto it = kTable.find({role, error});
  return it == kTable.end() ? -1 : it->second;
}

// The line strace marked as injected: the one the run was meant to hit.
bool hit(const KernelOutcome& o, const Syscall& at) {
  // The call is found by name and occurrence, the pair the injection was aimed with. Besides the
  // injected mark, an unfinished call or a "= ?" result counts, which is how strace shows a call
  // whose process died in it. A trace that never reached the call gives false.
  for (const Syscall& s : o.trace)
    if (s.name == at.name && s.occurrence == at.occurrence)
      return s.text.find("INJECTED") != std::string::npos ||
             s.text.find("<unfinished") != std::string::npos ||
             s.text.find("= ?") != std::string::npos;
  return false;
}

TEST(KernelFaults, EveryFileCallFailsWithEachErrorAtEveryOccurrence) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  Files files;
  files.target = block_target();
  std::string decorated = decorate_plain(files.target, files.attribute);
  KernelOutcome base = run_traced(files, KernelRun{});
  ASSERT_EQ(check_kernel_promise(files, decorated, base, false), "");
  ASSERT_EQ(base.status, 0);
  std::vector<Syscall> calls = program_calls(base.trace);
  ASSERT_FALSE(calls.empty()) << "the program's start is not in the trace";
  std::map<size_t, std::string> roles = roles_of(calls);

  struct Injection {
    size_t call;
    std::string error;
  };
  std::vector<Injection> injections;
  std::vector<KernelRun> runs;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (kFileCalls.count(calls[i].name) == 0) continue;
    std::vector<std::string> errors = {"EIO", "ENOSPC", "EACCES", "EROFS"};
    if (kInterruptible.count(calls[i].name) != 0) errors.push_back("EINTR");
    for (const std::string& e : errors) {
      injections.push_back({i, e});
      runs.push_back(KernelRun{{"-e", "inject=" + calls[i].name + ":error=" + e +
                                          ":when=" + std::to_string(calls[i].occurrence)}});
    }
  }
  int failures = 0;
  std::set<std::string> expected_checked;
  run_traced(files, runs, [&](size_t r, const KernelOutcome& o) {
    const Syscall& at = calls[injections[r].call];
    std::string what = at.text.substr(0, 60) + " fails with " + injections[r].error;
    auto role = roles.find(injections[r].call);
    std::string why;
    if (role != roles.end() &&
        (role->second == "fsync directory" || role->second == "after the rename")) {
      // The file has taken the target's place; that it may not last is told.
      if (o.target != decorated || o.temp_exists) why = "not replaced before the flush";
    } else {
      why = check_kernel_promise(files, decorated, o, false);
    }
    if (why.empty() && !hit(o, at)) why = "the injection missed its call";
    if (why.empty() && role != roles.end()) {
      int want = expected_status(role->second, injections[r].error);
      if (want >= 0 && o.status != want)
        why = role->second + ": exit status " + std::to_string(o.status) + ", expected " +
              std::to_string(want);
      if (want >= 0) expected_checked.insert(role->second + " " + injections[r].error);
    }
    if (why.empty() && injections[r].error == "EINTR" && o.status != 0)
      why = "an interrupted call was not made again";
    if (!why.empty() && ++failures <= 15) ADD_FAILURE() << what << ": " << why;
  });
  EXPECT_EQ(failures, 0);
  std::printf(
      "[ figures  ] %zu system calls of the run, %zu injected failures, %zu checked "
      "against the tables\n",
      calls.size(), runs.size(), expected_checked.size());
}

// A write to the scratch file that takes nothing and says no error (as a
// FUSE file system may answer) is a full disk, never asked again for ever.
TEST(KernelFaults, AWriteThatTakesNothingIsAFullDisk) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  Files files;
  files.target = "Hello\r\nWorld\r\n";
  KernelOutcome base = run_traced(files, KernelRun{});
  ASSERT_EQ(base.status, 0);
  size_t at = 0;
  for (const Syscall& s : program_calls(base.trace))
    if (at == 0 && s.name == "write" && s.text.rfind("write(1,", 0) != 0 &&
        s.text.rfind("write(2,", 0) != 0)
      at = s.occurrence;
  ASSERT_NE(at, 0u) << "no write to the scratch file in the trace";
  KernelOutcome o = run_traced(
      files, KernelRun{{"-e", "inject=write:retval=0:when=" + std::to_string(at) + "+"}});
  ASSERT_TRUE(o.finished) << "the run wrote nothing for ever";
  EXPECT_EQ(o.status, 61) << o.err;
  EXPECT_EQ(o.target, files.target);
  EXPECT_FALSE(o.temp_exists);
}

// Kills at every system call; `named`: on a file system without unnamed
// files. Where the scratch file has no name, a kill leaves one only
// between the name it is given and the rename.
void kill_everywhere(const Files& files, const char* what, bool named = false) {
  std::string decorated = decorate_plain(files.target, files.attribute);
  KernelOutcome base = run_traced(files, KernelRun{});
  ASSERT_EQ(check_kernel_promise(files, decorated, base, false), "");
  // Refused by the look for /proc, so that kills at openat keep their own
  // injection.
  size_t proc = occurrence_of(base.trace, "access", "\"/proc/self/fd\"");
  ASSERT_TRUE(!named || proc != 0);
  std::vector<std::string> options;
  if (named) options = {"-e", "inject=access:error=ENOENT:when=" + std::to_string(proc)};
  if (named) base = run_traced(files, KernelRun{options});
  std::vector<Syscall> calls = program_calls(base.trace);
  ASSERT_FALSE(calls.empty());
  std::vector<KernelRun> runs;
  for (const Syscall& c : calls) {
    runs.push_back(KernelRun{options});
    std::vector<std::string> kill = kill_at(c);
    runs.back().strace_options.insert(runs.back().strace_options.end(), kill.begin(), kill.end());
  }
  int failures = 0, replaced = 0, left = 0;
  run_traced(files, runs, [&](size_t r, const KernelOutcome& o) {
    std::string why = check_kernel_promise(files, decorated, o, true);
    if (why.empty() && !hit(o, calls[r])) why = "the kill missed its call";
    if (o.target == decorated) ++replaced;
    if (o.temp_exists) ++left;
    if (o.temp_exists && !named && calls[r].name != "renameat")
      why = "a scratch file left by a kill outside the naming";
    if (!why.empty() && ++failures <= 15)
      ADD_FAILURE() << what << ": killed at " << calls[r].text.substr(0, 70) << ": " << why;
  });
  EXPECT_EQ(failures, 0);
  EXPECT_GT(replaced, 0) << "no kill came after the replacement";
  std::printf(
      "[ figures  ] %s%s: killed at each of %zu system calls, %d after the replacement, %d "
      "scratch files left\n",
      what, named ? " (named scratch file)" : "", runs.size(), replaced, left);
}

TEST(KernelKills, AtEverySystemCallTheTargetIsWholeOldOrWholeNew) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  Files small;
  small.target = "Hello\r\nWorld\r\n\r\nlast line\r\n";
  kill_everywhere(small, "small file");
  kill_everywhere(small, "small file", true);
  Files blocks;
  blocks.target = block_target();
  kill_everywhere(blocks, "file of several blocks");
}

// A run with -b killed anywhere: the target whole, old or new; the backup
// absent or the whole old file, and there whenever the target is new; any
// file of the run's own left whole, as a prefix of the new text or the old
// file itself.
TEST(KernelKills, ABackupIsWholeAndThereOnceTheTargetIsNew) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  Files files;
  files.target = block_target();
  files.extra_args = {"-b", "news.txt", "31"};
  std::string decorated = decorate_plain(files.target, files.attribute);
  KernelOutcome base = run_traced(files, KernelRun{});
  ASSERT_TRUE(base.finished);
  ASSERT_EQ(base.status, 0) << base.err;
  ASSERT_EQ(base.target, decorated);
  ASSERT_EQ(base.contents["news.txt~"], files.target);
  std::vector<Syscall> calls = program_calls(base.trace);
  ASSERT_FALSE(calls.empty());
  std::vector<KernelRun> runs;
  for (const Syscall& c : calls) runs.push_back(KernelRun{kill_at(c)});
  int failures = 0, backed_up = 0;
  run_traced(files, runs, [&](size_t r, const KernelOutcome& o) {
    std::string why;
    auto backup = o.contents.find("news.txt~");
    if (!o.finished || !o.killed) why = "not killed";
    if (o.target != files.target && o.target != decorated) why = "the target is not whole";
    if (backup != o.contents.end() && backup->second != files.target)
      why = "the backup is not whole";
    if (o.target == decorated && backup == o.contents.end()) why = "a new target without a backup";
    for (const auto& [entry, bytes] : o.contents)
      if (entry != "news.txt" && entry != "news.txt~" && entry != "keep.dat" &&
          bytes != files.target && decorated.compare(0, bytes.size(), bytes) != 0)
        why = "a file " + entry + " that is neither";
    if (why.empty() && !hit(o, calls[r])) why = "the kill missed its call";
    if (backup != o.contents.end()) ++backed_up;
    if (!why.empty() && ++failures <= 15)
      ADD_FAILURE() << "killed at " << calls[r].text.substr(0, 70) << ": " << why;
  });
  EXPECT_EQ(failures, 0);
  EXPECT_GT(backed_up, 0);
}

// A dry run killed anywhere leaves the target as it was and no scratch
// file: it never names one.
TEST(KernelKills, ADryRunLeavesTheTargetAsItWasAtEveryCall) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  Files files;
  files.target = "Hello\r\nWorld\r\n\r\nlast line\r\n";
  files.extra_args = {"-n", "news.txt", "31"};
  KernelOutcome base = run_traced(files, KernelRun{});
  ASSERT_TRUE(base.finished);
  ASSERT_EQ(base.status, 0);
  ASSERT_EQ(base.target, files.target);
  ASSERT_FALSE(base.temp_exists);
  std::vector<Syscall> calls = program_calls(base.trace);
  ASSERT_FALSE(calls.empty());
  std::vector<KernelRun> runs;
  for (const Syscall& c : calls) runs.push_back(KernelRun{kill_at(c)});
  int failures = 0;
  run_traced(files, runs, [&](size_t r, const KernelOutcome& o) {
    std::string why;
    if (!o.finished || !o.killed) why = "not killed";
    if (o.target != files.target) why = "the target changed";
    if (o.temp_exists) why = "a scratch file left";
    if (why.empty() && !hit(o, calls[r])) why = "the kill missed its call";
    if (!why.empty() && ++failures <= 15)
      ADD_FAILURE() << "killed at " << calls[r].text.substr(0, 70) << ": " << why;
  });
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace huecoat::reliability
