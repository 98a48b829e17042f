// The replacement acts on the files the run opened, never on what a name
// means at the end: the real binary is stopped at a chosen system call,
// another user (or bad luck) changes the names while it waits, and the run
// then goes on.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "reliability/kernel_run.h"
#include "reliability/scenario_files.h"

namespace huecoat::reliability {
namespace {

constexpr uid_t kOtherUser = 4711;
constexpr char kForeign[] = "her own bytes\r\n";
constexpr char kTargetText[] = "first line\r\nsecond line\r\n";

bool root_and_strace() {
  return geteuid() == 0 && strace_works();
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The errno with which another user fails to open `path` for reading, or 0.
int other_user_open(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
        setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
      _exit(200);
    int fd = open(path.c_str(), O_RDONLY);
    _exit(fd >= 0 ? 0 : errno);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

Files files_for(std::vector<std::string> args) {
  Files f;
  f.target = kTargetText;
  f.extra_args = std::move(args);
  return f;
}

// The runs stop as the first fsync returns: the scratch file is complete
// and flushed, and the replacement comes next.

TEST(Identity, NamesThatAppearDuringTheRunAreNeverMoved) {
  if (!root_and_strace()) GTEST_SKIP() << "needs root and strace";
  std::string decorated = decorate_plain(kTargetText, "31");
  // A foreign TEMP, and a case variant of the target that the name rules
  // would now prefer: the run replaces the file it read, and leaves both.
  for (const char* planted : {"TEMP", "NEWS.TXT"}) {
    std::string temp, foreign, target;
    bool temp_left = true;
    Paused p = run_paused(
        files_for({"news.txt", "31"}), stop_at("fsync", 1), nullptr,
        [&](const std::string& dir, pid_t) {
          write_file(dir + "/" + planted, kForeign);
          chmod((dir + "/" + planted).c_str(), 0666);
        },
        [&](const std::string& dir) {
          foreign = read_file(dir + "/" + planted);
          target = read_file(dir + "/news.txt");
          temp_left = scratch_left(dir);
        });
    ASSERT_TRUE(p.stopped) << planted;
    EXPECT_EQ(p.outcome.status, 0) << planted << ": " << p.outcome.out.substr(0, 300);
    EXPECT_EQ(target, decorated) << planted;
    EXPECT_EQ(foreign, kForeign) << planted;
    EXPECT_FALSE(temp_left) << planted;
  }
}

TEST(Identity, SwappedTargetOrDirectoryIsNeverFollowedAtTheEnd) {
  if (!root_and_strace()) GTEST_SKIP() << "needs root and strace";
  std::string decorated = decorate_plain(kTargetText, "31");
  auto prepare = [](const std::string& dir) {
    mkdir((dir + "/up").c_str(), 0777);
    write_file(dir + "/up/news.txt", kTargetText);
    mkdir((dir + "/root").c_str(), 0700);
    write_file(dir + "/root/secret", "root only\r\n");
    chmod((dir + "/root/secret").c_str(), 0600);
  };

  // The target becomes a link to a root-only file: nothing is replaced.
  std::string secret, old_file, entries;
  mode_t secret_mode = 0, link_mode = 0;
  Paused p = run_paused(
      files_for({"UP/NEWS.TXT", "31"}), stop_at("fsync", 1), prepare,
      [](const std::string& dir, pid_t) {
        rename((dir + "/up/news.txt").c_str(), (dir + "/up/old.txt").c_str());
        symlink("../root/secret", (dir + "/up/news.txt").c_str());
      },
      [&](const std::string& dir) {
        secret = read_file(dir + "/root/secret");
        secret_mode = mode_of(dir + "/root/secret");
        link_mode = mode_of(dir + "/up/news.txt");
        old_file = read_file(dir + "/up/old.txt");
        for (const std::string& e : entries_of(dir + "/up")) entries += e + " ";
        for (const std::string& e : entries_of(dir)) entries += e + " ";
      });
  ASSERT_TRUE(p.stopped);
  EXPECT_EQ(p.outcome.status, 75) << p.outcome.out.substr(0, 300);
  EXPECT_EQ(reported_errors(p.outcome.out), std::vector<int>{75});
  EXPECT_EQ(secret, "root only\r\n");
  EXPECT_EQ(secret_mode & 07777, 0600u);
  EXPECT_TRUE(S_ISLNK(link_mode));
  EXPECT_EQ(old_file, kTargetText);
  EXPECT_EQ(entries, "news.txt old.txt keep.dat news.txt root up ");

  // The target's directory is moved away and another takes its name: the
  // entry of the directory that was read is replaced, the newcomer is not.
  std::string kept, newcomer;
  p = run_paused(
      files_for({"UP/NEWS.TXT", "31"}), stop_at("fsync", 1), prepare,
      [](const std::string& dir, pid_t) {
        rename((dir + "/up").c_str(), (dir + "/up.old").c_str());
        symlink("root", (dir + "/up").c_str());
        write_file(dir + "/root/news.txt", kForeign);
      },
      [&](const std::string& dir) {
        kept = read_file(dir + "/up.old/news.txt");
        newcomer = read_file(dir + "/root/news.txt");
      });
  ASSERT_TRUE(p.stopped);
  EXPECT_EQ(p.outcome.status, 0) << p.outcome.out.substr(0, 300);
  EXPECT_EQ(kept, decorated);
  EXPECT_EQ(newcomer, kForeign);
}

// Every signal whose default ends a process ends the run as SIGTERM does,
// the processor's faults included: killed by that very signal (status 128
// plus its number), no scratch file left.
TEST(Identity, EndedFromOutsideTheRunLeavesNoScratchFile) {
  if (!root_and_strace()) GTEST_SKIP() << "needs root and strace";
  struct Case {
    int number;
    std::string name;  // as strace names it
  };
  std::vector<Case> cases = {
      {SIGTERM, "SIGTERM"},     {SIGHUP, "SIGHUP"},       {SIGQUIT, "SIGQUIT"},
      {SIGINT, "SIGINT"},       {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"},
      {SIGALRM, "SIGALRM"},     {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
      {SIGXCPU, "SIGXCPU"},     {SIGIO, "SIGIO"},         {SIGPWR, "SIGPWR"},
      {SIGSTKFLT, "SIGSTKFLT"}, {SIGSYS, "SIGSYS"},       {SIGILL, "SIGILL"},
      {SIGTRAP, "SIGTRAP"},     {SIGABRT, "SIGABRT"},     {SIGBUS, "SIGBUS"},
      {SIGSEGV, "SIGSEGV"},     {SIGFPE, "SIGFPE"},
  };
  for (int n = SIGRTMIN; n <= SIGRTMAX; ++n)
    cases.push_back({n, "SIGRT_" + std::to_string(n - 32)});
  // With the unnamed scratch file, and with a named one where the file
  // system has no unnamed files.
  std::vector<std::string> named =
      refuse_unnamed(run_traced(files_for({"news.txt", "31"}), {}).trace);
  ASSERT_FALSE(named.empty());
  for (bool unnamed : {true, false}) {
    std::vector<std::string> options = stop_at("fsync", 1);
    if (!unnamed) options.insert(options.end(), named.begin(), named.end());
    for (const Case& c : cases) {
      Paused p = run_paused(
          files_for({"news.txt", "31"}), options, nullptr,
          [&](const std::string&, pid_t run) { kill(run, c.number); }, nullptr);
      ASSERT_TRUE(p.stopped) << c.name;
      EXPECT_EQ(p.outcome.ended_by, c.name);
      EXPECT_EQ(p.outcome.target, kTargetText) << c.name;
      EXPECT_FALSE(p.outcome.temp_exists) << c.name << (unnamed ? "" : ", named");
      EXPECT_EQ(p.outcome.entries, (std::vector<std::string>{"keep.dat", "news.txt"})) << c.name;
    }
  }
}

// A signal that whoever started the run ignores (nohup's SIGHUP, a
// service's SIGUSR1) stays ignored: the run goes on and replaces the file.
TEST(Identity, SignalIgnoredAtStartStaysIgnored) {
  if (!root_and_strace()) GTEST_SKIP() << "needs root and strace";
  for (int number : {SIGHUP, SIGTERM, SIGUSR1}) {
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(number, &ignore, &before);
    Paused p = run_paused(
        files_for({"news.txt", "31"}), stop_at("fsync", 1), nullptr,
        [&](const std::string&, pid_t run) { kill(run, number); }, nullptr);
    sigaction(number, &before, nullptr);
    ASSERT_TRUE(p.stopped) << number;
    EXPECT_EQ(p.outcome.ended_by, "") << number;
    EXPECT_EQ(p.outcome.status, 0) << number;
    EXPECT_EQ(p.outcome.target, decorate_plain(kTargetText, "31")) << number;
    EXPECT_FALSE(p.outcome.temp_exists) << number;
  }
}

// The signals that only another program sends are held back and end a long
// copy within its next few MiB, not at its end: no sync of the whole
// scratch file, nothing replaced, no scratch file left.
TEST(Identity, HeldSignalEndsALongCopyOnTheWay) {
  if (!root_and_strace()) GTEST_SKIP() << "needs root and strace";
  std::string line = std::string(70, 'x') + "\r\n";
  Files files;
  for (size_t size = 0; size < (24u << 20); size += line.size()) files.target += line;
  for (int number : {SIGUSR1, SIGRTMIN + 3}) {
    Paused p = run_paused(
        files, stop_at("sync_file_range", 1), nullptr,
        [&](const std::string&, pid_t run) { kill(run, number); }, nullptr);
    ASSERT_TRUE(p.stopped) << number;
    EXPECT_EQ(p.outcome.ended_by,
              number == SIGUSR1 ? "SIGUSR1" : "SIGRT_" + std::to_string(number - 32));
    EXPECT_TRUE(p.outcome.target == files.target) << number;
    EXPECT_FALSE(p.outcome.temp_exists) << number;
    for (const Syscall& c : p.outcome.trace) EXPECT_NE(c.name, "fsync") << c.text;
  }
}

// A failed run closes every descriptor of its scratch file before it
// removes the file: some file systems (FUSE ones) refuse to remove a file
// that is open, and there the scratch file has a name from the start.
TEST(Identity, ScratchFileIsClosedBeforeItIsRemoved) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  Files files;
  files.target = "short\r\n" + std::string(81, 'w') + "\r\n";
  files.attribute = "33;44";
  KernelOutcome o = run_traced(files, KernelRun{refuse_unnamed(run_traced(files, {}).trace)});
  ASSERT_EQ(o.status, 5);
  EXPECT_FALSE(o.temp_exists);
  std::set<std::string> open_scratch;  // its descriptors, as strace shows them
  bool removed = false;
  for (const Syscall& c : o.trace) {
    const std::string& t = c.text;
    std::string result = t.substr(t.rfind("= ") + 2);
    if (c.name == "openat" && t.find("\".huecoat-") != std::string::npos &&
        t.find("O_EXCL") != std::string::npos)
      open_scratch.insert(result);
    for (const std::string& fd : std::set<std::string>(open_scratch)) {
      if (c.name == "fcntl" && t.rfind("fcntl(" + fd + ", F_DUPFD", 0) == 0)
        open_scratch.insert(result);
      if (c.name == "close" && t.rfind("close(" + fd + ")", 0) == 0) open_scratch.erase(fd);
    }
    if (c.name == "unlinkat" && t.find("\".huecoat-") != std::string::npos) {
      removed = true;
      EXPECT_TRUE(open_scratch.empty()) << "removed while open: " << t;
    }
  }
  EXPECT_TRUE(removed);
}

// Every way the replacement itself can fail, as the kernel reports it: the
// target stays, the scratch file goes, and the message names the cause.
TEST(Identity, FailedReplacementLeavesTheTargetAndNamesTheCause) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  struct Case {
    const char* call;
    const char* error;
    int status;
  } cases[] = {
      {"renameat", "ENOSYS", 57}, {"renameat", "ESTALE", 57}, {"renameat", "EINVAL", 57},
      {"renameat", "EMLINK", 57}, {"renameat", "EPERM", 75},  {"renameat", "EACCES", 75},
      {"renameat", "EBUSY", 75},  {"renameat", "ENOSPC", 61}, {"renameat", "EDQUOT", 61},
      {"renameat", "EROFS", 70},  {"renameat", "EXDEV", 74},  {"renameat", "EIO", 57},
  };
  Files files;
  files.target = kTargetText;
  std::vector<KernelRun> runs;
  for (const Case& c : cases)
    runs.push_back(KernelRun{{"-e", std::string("inject=") + c.call + ":error=" + c.error}});
  run_traced(files, runs, [&](size_t r, const KernelOutcome& o) {
    const Case& c = cases[r];
    EXPECT_EQ(o.status, c.status) << c.call << " " << c.error << ": " << o.out.substr(0, 300);
    EXPECT_EQ(reported_errors(o.out), std::vector<int>{c.status}) << c.error;
    EXPECT_EQ(o.target, kTargetText) << c.error;
    EXPECT_FALSE(o.temp_exists) << c.error;
    EXPECT_EQ(o.entries, (std::vector<std::string>{"keep.dat", "news.txt"})) << c.error;
  });
}

// A target in another directory: the scratch file is made beside it; a
// failure on the way leaves nothing in either directory.
TEST(Identity, TargetInAnotherDirectoryFailsCleanly) {
  if (!root_and_strace()) GTEST_SKIP() << "needs root and strace";
  auto prepare = [](const std::string& dir) {
    mkdir((dir + "/up").c_str(), 0755);
    write_file(dir + "/up/news.txt", kTargetText);
  };
  struct Case {
    const char* inject;
    int status;
  } cases[] = {{"", 0},
               {"renameat:error=EXDEV", 74},
               {"renameat:error=EPERM", 75},
               {"fchmod:error=EIO", 57},
               {"fremovexattr:error=EPERM", 75}};
  for (const Case& c : cases) {
    std::string up, here, target;
    std::vector<std::string> options;
    if (c.inject[0] != 0) options = {"-e", std::string("inject=") + c.inject};
    Paused p = run_paused(files_for({"UP/NEWS.TXT", "31"}), options, prepare, nullptr,
                          [&](const std::string& dir) {
                            for (const std::string& e : entries_of(dir + "/up")) up += e + " ";
                            for (const std::string& e : entries_of(dir)) here += e + " ";
                            target = read_file(dir + "/up/news.txt");
                          });
    EXPECT_EQ(p.outcome.status, c.status) << c.inject << ": " << p.outcome.out.substr(0, 300);
    EXPECT_EQ(target, c.status == 0 ? decorate_plain(kTargetText, "31") : kTargetText) << c.inject;
    EXPECT_EQ(up, "news.txt ") << c.inject;
    EXPECT_EQ(here, "keep.dat news.txt up ") << c.inject;
  }
}

TEST(Identity, RightsFollowTheTargetAndNeverWidenOnTheWay) {
  if (!root_and_strace()) GTEST_SKIP() << "needs root and strace";
  if (system("setfacl --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setfacl (acl)";
  std::string decorated = decorate_plain(kTargetText, "31");
  std::string other = std::to_string(kOtherUser);

  // A target kept from one user by its ACL, in a directory whose default
  // ACL would give that user more: during the run she cannot read the
  // scratch file made there, and afterwards the target has its own ACL,
  // mode, owner and attributes.
  auto prepare = [&](const std::string& dir) {
    chmod(dir.c_str(), 0777);
    mkdir((dir + "/priv").c_str(), 0700);
    write_file(dir + "/priv/news.txt", kTargetText);
    chmod((dir + "/priv/news.txt").c_str(), 0644);
    chown((dir + "/priv/news.txt").c_str(), 1000, 1000);
    setxattr((dir + "/priv/news.txt").c_str(), "user.origin", "upload", 6, 0);
    std::string setup = "setfacl -m u:" + other + ":--- '" + dir + "/priv/news.txt' && " +
                        "setfacl -d -m u:" + other + ":rw- '" + dir + "/priv'";
    ASSERT_EQ(system(setup.c_str()), 0);
    chmod((dir + "/priv").c_str(), 0755);  // she may look in, not read the file
  };
  // The unnamed scratch file has no name to open at all; a named one (where
  // the file system has no unnamed files) is closed to her.
  std::vector<std::string> named = refuse_unnamed(
      run_paused(files_for({"PRIV/NEWS.TXT", "31"}), {}, prepare, nullptr, nullptr).outcome.trace);
  ASSERT_FALSE(named.empty());
  for (bool unnamed : {true, false}) {
    int during = 0, after = 0;
    std::string acl, text, origin = "none";
    struct stat st {};
    std::vector<std::string> options = stop_at("fsync", 1);
    if (!unnamed) options.insert(options.end(), named.begin(), named.end());
    Paused p = run_paused(
        files_for({"PRIV/NEWS.TXT", "31"}), options, prepare,
        [&](const std::string& dir, pid_t) { during = other_user_open(scratch_in(dir + "/priv")); },
        [&](const std::string& dir) {
          std::string target = dir + "/priv/news.txt";
          text = read_file(target);
          acl = command_output("getfacl -cp '" + target + "' 2>/dev/null");
          stat(target.c_str(), &st);
          after = other_user_open(target);
          char value[64] = {};
          if (getxattr(target.c_str(), "user.origin", value, sizeof value - 1) > 0) origin = value;
        });
    ASSERT_TRUE(p.stopped) << unnamed;
    EXPECT_EQ(p.outcome.status, 0) << p.outcome.out.substr(0, 300);
    EXPECT_EQ(during, unnamed ? ENOENT : EACCES)
        << "the other user read the scratch file during the run";
    EXPECT_EQ(text, decorated);
    EXPECT_NE(acl.find("user:" + other + ":---"), std::string::npos) << acl;
    EXPECT_EQ(acl.find("user:" + other + ":rw-"), std::string::npos) << acl;
    EXPECT_EQ(after, EACCES) << "the other user reads the target";
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, 1000u);
    EXPECT_EQ(st.st_gid, 1000u);
    EXPECT_EQ(origin, "upload");
  }

  // A target without an ACL gains none from its directory's default ACL.
  std::string acl;
  int during = 0;
  Paused p = run_paused(
      files_for({"PRIV/NEWS.TXT", "31"}), stop_at("fsync", 1),
      [&](const std::string& dir) {
        chmod(dir.c_str(), 0777);
        mkdir((dir + "/priv").c_str(), 0755);
        write_file(dir + "/priv/news.txt", kTargetText);
        chmod((dir + "/priv/news.txt").c_str(), 0640);
        std::string setup = "setfacl -d -m u:" + other + ":rw- '" + dir + "/priv'";
        ASSERT_EQ(system(setup.c_str()), 0);
      },
      [](const std::string&, pid_t) {},
      [&](const std::string& dir) {
        acl = command_output("getfacl -cp '" + dir + "/priv/news.txt' 2>/dev/null");
        during = other_user_open(dir + "/priv/news.txt");
      });
  ASSERT_TRUE(p.stopped);
  EXPECT_EQ(p.outcome.status, 0);
  EXPECT_EQ(acl.find("user:" + other), std::string::npos) << acl;
  EXPECT_EQ(during, EACCES);
}

// A second link to the scratch file, made while the run copies (anyone may
// link another's file where fs.protected_hardlinks is off, its kernel
// default; one who may trace the run links even the unnamed one, through
// /proc): the file would take the target's rights outside the target's
// private directory, so nothing is replaced and the link keeps owner-only
// rights.
TEST(Identity, ScratchFileLinkedElsewhereNeverTakesTheTargetsRights) {
  if (!root_and_strace()) GTEST_SKIP() << "needs root and strace";
  auto prepare = [](const std::string& dir) {
    mkdir((dir + "/priv").c_str(), 0700);
    write_file(dir + "/priv/news.txt", kTargetText);
    chmod((dir + "/priv/news.txt").c_str(), 0644);
  };
  std::vector<Syscall> base =
      run_paused(files_for({"PRIV/NEWS.TXT", "31"}), {}, prepare, nullptr, nullptr).outcome.trace;
  std::string unnamed_fd;
  for (const Syscall& c : base)
    if (c.name == "openat" && c.text.find("O_TMPFILE") != std::string::npos)
      unnamed_fd = c.text.substr(c.text.rfind("= ") + 2);
  ASSERT_FALSE(unnamed_fd.empty());
  for (bool unnamed : {true, false}) {
    std::string target, linked, entries;
    mode_t linked_mode = 0;
    std::vector<std::string> options = stop_at("fsync", 1);
    if (!unnamed) {
      std::vector<std::string> named = refuse_unnamed(base);
      options.insert(options.end(), named.begin(), named.end());
    }
    Paused p = run_paused(
        files_for({"PRIV/NEWS.TXT", "31"}), options, prepare,
        [&](const std::string& dir, pid_t run) {
          std::string mine = dir + "/mine";
          if (unnamed)
            linkat(AT_FDCWD, ("/proc/" + std::to_string(run) + "/fd/" + unnamed_fd).c_str(),
                   AT_FDCWD, mine.c_str(), AT_SYMLINK_FOLLOW);
          else
            link(scratch_in(dir + "/priv").c_str(), mine.c_str());
        },
        [&](const std::string& dir) {
          target = read_file(dir + "/priv/news.txt");
          linked_mode = mode_of(dir + "/mine");
          for (const std::string& e : entries_of(dir + "/priv")) entries += e + " ";
          for (const std::string& e : entries_of(dir)) entries += e + " ";
        });
    ASSERT_TRUE(p.stopped) << unnamed;
    EXPECT_EQ(p.outcome.status, 75) << unnamed << ": " << p.outcome.out.substr(0, 300);
    EXPECT_EQ(target, kTargetText) << unnamed;
    EXPECT_EQ(linked_mode & 07777, 0600u) << unnamed;
    EXPECT_EQ(entries, "news.txt keep.dat mine news.txt priv ") << unnamed;
  }
}

}  // namespace
}  // namespace huecoat::reliability

namespace huecoat::reliability {
namespace {

struct Direct {
  int status = -1;  // exit code, or 128 + the signal
  std::string out;
};

// The real binary on `target` in `dir`, with standard handles closed
// (`closed` of 0, 1, 2) and an address-space limit (0: none).
Direct run_direct(const std::string& dir, std::vector<int> closed, rlim_t address_space,
                  std::string attributes = "31") {
  std::string out_path = dir + ".out";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    int null = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int quiet = open("/dev/null", O_WRONLY);  // the loader's own complaints
    dup2(null, 0);
    dup2(out, 1);
    dup2(quiet, 2);
    close(quiet);
    close(null);
    close(out);
    for (int fd : closed) close(fd);
    setsid();
    if (address_space != 0) {
      struct rlimit limit = {address_space, address_space};
      setrlimit(RLIMIT_AS, &limit);
    }
    execl(HUECOAT_BINARY, HUECOAT_BINARY, "NEWS.TXT", attributes.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Direct d;
  d.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  d.out = read_file(out_path);
  unlink(out_path.c_str());
  return d;
}

std::string fresh_directory() {
  // A tmpfs makes 200,000 entries quickly.
  std::string dir =
      access("/dev/shm", W_OK) == 0 ? "/dev/shm/hcdirect.XXXXXX" : "/tmp/hcdirect.XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return "";
  lay_out_run(dir, kTargetText);
  return dir;
}

// Started with standard handles closed, the run's files never take their
// numbers: the target and temp stay apart from the echo.
TEST(Identity, ClosedStandardHandlesAreNeverTheRunsFiles) {
  for (std::vector<int> closed : {std::vector<int>{0, 1}, std::vector<int>{0, 1, 2},
                                  std::vector<int>{1}, std::vector<int>{0}}) {
    std::string dir = fresh_directory();
    Direct d = run_direct(dir, closed, 0);
    EXPECT_EQ(d.status, 0) << closed.size();
    EXPECT_EQ(read_file(dir + "/news.txt"), decorate_plain(kTargetText, "31")) << closed.size();
    EXPECT_EQ(entries_of(dir), (std::vector<std::string>{"keep.dat", "news.txt"}));
    std::filesystem::remove_all(dir);
  }
}

// A directory of 200,000 entries is searched in the memory of a small one;
// memory that runs out is reported, never an abort.
TEST(Identity, HugeDirectoryIsSearchedInConstantMemory) {
  std::string small = fresh_directory();
  // The least address space in which a run on a small directory succeeds,
  // to the MiB.
  rlim_t low = 1, high = 1024;
  if (run_direct(small, {}, high << 20).status != 0) GTEST_SKIP() << "runs need a huge space here";
  while (high - low > 1) {
    rlim_t mid = (low + high) / 2;
    (run_direct(small, {}, mid << 20).status == 0 ? high : low) = mid;
  }
  for (rlim_t mib = high > 8 ? high - 8 : 1; mib < high; ++mib) {
    Direct d = run_direct(small, {}, mib << 20);
    EXPECT_NE(d.status, 128 + SIGABRT) << mib << " MiB";
    std::vector<int> reports = reported_errors(d.out);
    if (!reports.empty()) {
      EXPECT_EQ(d.status, reports.back()) << mib << " MiB";
    }
  }
  std::filesystem::remove_all(small);

  std::string big = fresh_directory();
  if (std::string why = lacks_room(big, 64ull << 20, 200100); !why.empty()) {
    std::filesystem::remove_all(big);
    GTEST_SKIP() << why;
  }
  for (int i = 0; i < 200000; ++i) {
    int fd = open((big + "/entry" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  Direct d = run_direct(big, {}, (high + 2) << 20);
  EXPECT_EQ(d.status, 0) << d.out.substr(d.out.size() > 200 ? d.out.size() - 200 : 0);
  EXPECT_EQ(read_file(big + "/news.txt"), decorate_plain(kTargetText, "31"));
  std::printf("[ figures  ] a run needs %lu MiB of address space; with 200,000 entries %lu\n",
              static_cast<unsigned long>(high), static_cast<unsigned long>(high + 2));
  std::filesystem::remove_all(big);
}

// Memory that runs out while the command line is still being read, before
// the run has a screen to report on, ends the run with its status, never a
// crash: a command line of 128 KiB in the least memory a short one needs.
TEST(Identity, MemoryThatRunsOutAtStartIsReportedByItsStatus) {
  std::string dir = fresh_directory();
  rlim_t low = 1, high = 1024;
  if (run_direct(dir, {}, high << 20).status != 0) GTEST_SKIP() << "runs need a huge space here";
  while (high - low > 1) {
    rlim_t mid = (low + high) / 2;
    (run_direct(dir, {}, mid << 10 << 6).status == 0 ? high : low) = mid;
  }
  write_file(dir + "/news.txt", kTargetText);
  // The long command line itself takes room before the program runs: the
  // least memory in which the loader still starts it.
  Direct d;
  for (rlim_t at = high; at < high + 32 && (d.status < 0 || d.status == 127); ++at)
    d = run_direct(dir, {}, at << 10 << 6, std::string(128 * 1024 - 1, '1'));
  EXPECT_EQ(d.status, 7) << d.out.substr(0, 200);
  EXPECT_EQ(read_file(dir + "/news.txt"), kTargetText);
  EXPECT_EQ(entries_of(dir), (std::vector<std::string>{"keep.dat", "news.txt"}));
  std::filesystem::remove_all(dir);
}

// A target that may not be replaced (immutable, append-only) is refused
// with the cause; the target and its flags stay, and no temp is left.
TEST(Identity, ImmutableTargetIsRefusedAsAccessDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  for (const char* flag : {"+i", "+a"}) {
    std::string dir = fresh_directory();
    std::string target = dir + "/news.txt";
    if (system(("chattr " + std::string(flag) + " '" + target + "' 2>/dev/null").c_str()) != 0) {
      std::filesystem::remove_all(dir);
      GTEST_SKIP() << "no chattr " << flag << " here";
    }
    Direct d = run_direct(dir, {}, 0);
    EXPECT_EQ(d.status, 75) << flag;
    EXPECT_EQ(reported_errors(d.out), std::vector<int>{75}) << flag;
    EXPECT_EQ(system(("chattr -i -a '" + target + "'").c_str()), 0);
    EXPECT_EQ(read_file(target), kTargetText) << flag;
    EXPECT_EQ(entries_of(dir), (std::vector<std::string>{"keep.dat", "news.txt"})) << flag;
    std::filesystem::remove_all(dir);
  }
}

// The target's access ACL and user attributes, name by name, byte for byte.
std::map<std::string, std::string> carried_attributes(const std::string& path) {
  std::map<std::string, std::string> found;
  ssize_t size = listxattr(path.c_str(), nullptr, 0);
  std::string names(size > 0 ? size_t(size) : 0, '\0');
  size = listxattr(path.c_str(), names.data(), names.size());
  for (size_t at = 0; size > 0 && at < size_t(size); at += strlen(names.c_str() + at) + 1) {
    std::string name = names.c_str() + at;
    if (name.rfind("user.", 0) != 0 && name != "system.posix_acl_access") continue;
    ssize_t length = getxattr(path.c_str(), name.c_str(), nullptr, 0);
    std::string value(length > 0 ? size_t(length) : 0, '\0');
    length = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    found[name] = length >= 0 ? value.substr(0, size_t(length)) : "(unreadable)";
  }
  return found;
}

// Rights longer than most: an ACL of 70 named users, a list of names and
// a value each longer than a small buffer, and an empty value; the
// replaced target has every one of them exactly.
TEST(Identity, LargeAclAndManyAttributesAreKeptExactly) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  if (system("setfacl --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setfacl (acl)";
  std::string dir = fresh_directory();
  std::string target = dir + "/news.txt";
  static const char* const kPermissions[] = {"r--", "rw-", "--x", "---"};
  std::string entries;
  for (int u = 0; u < 70; ++u)
    entries += (u == 0 ? "u:" : ",u:") + std::to_string(5000 + u) + ":" + kPermissions[u % 4];
  ASSERT_EQ(system(("setfacl -m '" + entries + "' '" + target + "'").c_str()), 0);
  bool attributes = true;
  for (int i = 0; i < 40 && attributes; ++i) {
    std::string name = "user.bulletin-note-" + std::to_string(100 + i);
    std::string value = "value " + std::to_string(i);
    attributes = setxattr(target.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
  }
  std::string long_value(1200, 'v');
  for (size_t i = 0; i < long_value.size(); i += 7) long_value[i] = char('a' + i % 26);
  attributes = attributes &&
               setxattr(target.c_str(), "user.long", long_value.data(), long_value.size(), 0) == 0;
  attributes = attributes && setxattr(target.c_str(), "user.empty", "", 0, 0) == 0;
  if (!attributes) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "this file system keeps no such attributes: " << strerror(errno);
  }
  std::map<std::string, std::string> before = carried_attributes(target);
  ASSERT_GT(before["system.posix_acl_access"].size(), 512u);
  ASSERT_EQ(before.size(), 43u);
  Direct d = run_direct(dir, {}, 0);
  EXPECT_EQ(d.status, 0) << d.out.substr(0, 300);
  EXPECT_EQ(read_file(target), decorate_plain(kTargetText, "31"));
  EXPECT_EQ(carried_attributes(target), before);
  EXPECT_EQ(entries_of(dir), (std::vector<std::string>{"keep.dat", "news.txt"}));
  std::filesystem::remove_all(dir);
}

// A user attribute that cannot be read (an I/O error of the disk) is not
// dropped from the coloured file in silence: the run fails, the file as
// it was, its attribute with it.
TEST(Identity, AnAttributeThatCannotBeReadFailsTheRun) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  bool kept = false;
  std::string origin;
  Paused p = run_paused(
      files_for({"news.txt", "31"}), {"-e", "inject=fgetxattr:error=EIO:when=2"},
      [&](const std::string& dir) {
        kept = setxattr((dir + "/news.txt").c_str(), "user.origin", "upload", 6, 0) == 0;
      },
      nullptr,
      [&](const std::string& dir) {
        char value[16] = {};
        if (getxattr((dir + "/news.txt").c_str(), "user.origin", value, sizeof value - 1) > 0)
          origin = value;
      });
  if (!kept) GTEST_SKIP() << "this file system keeps no user attributes";
  EXPECT_EQ(p.outcome.status, 57) << p.outcome.err;
  EXPECT_EQ(p.outcome.target, kTargetText);
  EXPECT_FALSE(p.outcome.temp_exists);
  EXPECT_EQ(origin, "upload");
}

// Another user colours a file she may write in a directory she may not
// change as she likes: one she cannot write, and a sticky one where the
// file is root's. The replacement is refused with the cause; nothing is
// left in either directory.
TEST(Identity, AnotherUsersRunIsRefusedWhereTheDirectoryForbidsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  for (mode_t directory_mode : {mode_t(0755), mode_t(01777)}) {
    std::string base = fresh_directory();
    chmod(base.c_str(), 0755);
    std::string shared = base + "/shared", mine = base + "/mine";
    mkdir(shared.c_str(), 0755);
    chmod(shared.c_str(), directory_mode);
    write_file(shared + "/news.txt", kTargetText);
    chmod((shared + "/news.txt").c_str(), 0666);
    mkdir(mine.c_str(), 0700);
    chown(mine.c_str(), kOtherUser, kOtherUser);
    // The build tree may lie where she cannot go (a clone in a private
    // home): she runs a copy of the program.
    const std::string program = base + "/huecoat";
    std::filesystem::copy_file(HUECOAT_BINARY, program);
    chmod(program.c_str(), 0755);
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 2);
      int out = open((base + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      fchown(out, kOtherUser, kOtherUser);
      dup2(out, 1);
      setsid();
      if (chdir(mine.c_str()) != 0 || setgroups(0, nullptr) != 0 ||
          setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
          setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
        _exit(120);
      execl(program.c_str(), program.c_str(), "..\\SHARED\\NEWS.TXT", "31",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::string out = read_file(base + "/out");
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 75) << directory_mode << ": " << out;
    EXPECT_EQ(reported_errors(out), std::vector<int>{75}) << directory_mode;
    EXPECT_EQ(read_file(shared + "/news.txt"), kTargetText) << directory_mode;
    EXPECT_EQ(entries_of(shared), std::vector<std::string>{"news.txt"}) << directory_mode;
    EXPECT_EQ(entries_of(mine), std::vector<std::string>{}) << directory_mode;
    std::filesystem::remove_all(base);
  }
}

}  // namespace
}  // namespace huecoat::reliability
