// Where the coloured text goes with -o, and the failures at the edges of a
// run: an output file comes into being only whole, an output stream that
// cannot take the text says so, and each odd target or signal gets the
// message that fits. The real binary, on real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program.h"
#include "reliability/kernel_run.h"
#include "reliability/scenario_files.h"

namespace huecoat::reliability {
namespace {

constexpr char kTargetText[] = "first line\r\nsecond line\r\n";

struct RunEnd {
  int status = -1;  // the exit code, or 128 + the signal that ended it
  std::string err;
};

// The binary with `args` in `dir`; standard output as `out` gives it:
// a file's path, "closed", or a pipe whose reader has gone ("gone").
RunEnd run_with_output(const std::string& dir, const std::vector<std::string>& args,
                       const std::string& out) {
  std::string err_path = dir + "/../err." + std::to_string(getpid());
  int pipe_ends[2] = {-1, -1};
  if (out == "gone" && pipe(pipe_ends) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    int in = open("/dev/null", O_RDONLY);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(err, 2);
    if (out == "gone") {
      dup2(pipe_ends[1], 1);
    } else if (out == "closed") {
      close(1);
    } else {
      int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
    }
    closefrom(3);
    signal(SIGPIPE, SIG_DFL);
    std::vector<char*> argv = {const_cast<char*>(HUECOAT_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(HUECOAT_BINARY, argv.data());
    _exit(127);
  }
  if (out == "gone") {
    close(pipe_ends[0]);  // nobody reads
    close(pipe_ends[1]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunEnd r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.err = read_file(err_path);
  unlink(err_path.c_str());
  return r;
}

// Each case: what the run is given, its status, what standard error says,
// and that the target and the directory are as they were.
TEST(OutputEdges, EachFailureGetsTheMessageThatFits) {
  std::string big;
  while (big.size() < (1u << 20)) big += "a line of a long bulletin\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string out;  // standard output: a path in the directory, "closed" or "gone"
    int status;
    const char* said;  // in the line on standard error; "" when there is none
  } cases[] = {
      {"a file of /proc as the target",
       {"/proc/uptime", "31"},
       "out",
       75,
       "/proc/uptime: Path/File access error"},
      {"an output in a directory that does not exist",
       {"-o", "NODIR/X", "NEWS.TXT", "31"},
       "out",
       76,
       "Path not found: the output file's directory does not exist"},
      {"an output that is the run's own standard output",
       {"-o", "/dev/stdout", "NEWS.TXT", "31"},
       "out",
       75,
       "the output file is the run's own standard output: -o - gives"},
      {"-o - into a full device",
       {"-o", "-", "NEWS.TXT", "31"},
       "/dev/full",
       61,
       "NEWS.TXT: Disk full"},
      {"-o - with standard output closed",
       {"-o", "-", "NEWS.TXT", "31"},
       "closed",
       52,
       "Bad file name or number: standard output is closed, and -o - writes"},
      {"-o - into a pipe nobody reads", {"-o", "-", "BIG.TXT", "31"}, "gone", 128 + SIGPIPE, ""},
  };
  for (const Case& c : cases) {
    std::string dir = e2e::temp_directory();
    write_file(dir + "/NEWS.TXT", kTargetText);
    write_file(dir + "/BIG.TXT", big);
    std::string out = c.out == "out" ? dir + "/out" : c.out;
    RunEnd r = run_with_output(dir, c.args, out);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    if (c.said[0] == 0)
      EXPECT_EQ(r.err, "") << c.what;
    else
      EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(read_file(dir + "/NEWS.TXT"), kTargetText) << c.what;
    EXPECT_EQ(read_file(dir + "/BIG.TXT"), big) << c.what;
    std::vector<std::string> left = {"BIG.TXT", "NEWS.TXT"};
    if (c.out == "out") left.insert(left.begin(), "out");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(entries_of(dir), left) << c.what;
  }
}

// The run's standard output is a file that the output names: whatever the
// run says goes there, and that file is never replaced under it.
TEST(OutputEdges, TheRunsOwnStandardOutputIsNeverTheOutputFile) {
  std::string dir = e2e::temp_directory();
  write_file(dir + "/NEWS.TXT", kTargetText);
  RunEnd r = run_with_output(dir, {"-o", "log", "NEWS.TXT", "31"}, dir + "/log");
  EXPECT_EQ(r.status, 75) << r.err;
  EXPECT_NE(read_file(dir + "/log").find("Path/File access error"), std::string::npos);
}

// No descriptor free for the target itself (the controlling terminal,
// which the program opens first, took the last one): Too many files, not
// File not found.
TEST(OutputEdges, NoDescriptorForTheTargetIsTooManyFiles) {
  std::string dir = e2e::temp_directory();
  write_file(dir + "/NEWS.TXT", kTargetText);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string terminal = ptsname(master);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    // A session whose controlling terminal is the pseudo-terminal, with
    // the standard handles elsewhere.
    setsid();
    int tty = open(terminal.c_str(), O_RDWR);
    int null = open("/dev/null", O_RDWR);
    if (tty < 0 || null < 0) _exit(121);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    closefrom(3);
    struct rlimit r = {4, 4};
    setrlimit(RLIMIT_NOFILE, &r);
    execl(HUECOAT_BINARY, HUECOAT_BINARY, "NEWS.TXT", "31", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  close(master);
  EXPECT_EQ(WEXITSTATUS(status), 67);
  EXPECT_EQ(read_file(dir + "/NEWS.TXT"), kTargetText);
  EXPECT_EQ(entries_of(dir), std::vector<std::string>{"NEWS.TXT"});
}

// A new output file: after a failure anywhere, and after a kill at any
// system call, it is not there, or it is whole; never empty, never part.
TEST(OutputEdges, ANewOutputComesIntoBeingOnlyWhole) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  Files files;
  files.target = kTargetText;
  files.extra_args = {"-o", "out.ans", "news.txt", "31"};
  std::string decorated = decorate_plain(kTargetText, "31");
  KernelOutcome base = run_traced(files, KernelRun{});
  ASSERT_EQ(base.status, 0) << base.err;
  std::vector<Syscall> calls = program_calls(base.trace);
  ASSERT_FALSE(calls.empty());
  // The run names its output by a link of the unnamed scratch file, or,
  // where there are none, by a rename that never replaces.
  std::vector<KernelRun> runs = {
      {{"-e", "inject=linkat:error=EIO"}},
      {{"-e", "inject=linkat:error=EEXIST"}},
      {refuse_unnamed(base.trace)},
  };
  std::vector<std::string> named = refuse_unnamed(base.trace);
  named.insert(named.end(), {"-e", "inject=renameat2:error=EIO"});
  runs.push_back({named});
  size_t failures_at = runs.size();
  for (const Syscall& c : calls) runs.push_back(KernelRun{kill_at(c)});
  int bad = 0, whole = 0, scratch_left = 0;
  run_traced(files, runs, [&](size_t r, const KernelOutcome& o) {
    std::string what = r < failures_at ? "failure " + std::to_string(r)
                                       : "killed at " + calls[r - failures_at].text.substr(0, 60);
    bool has_output = false;
    for (const std::string& e : o.entries) {
      if (e == "out.ans") has_output = true;
      if (is_scratch_entry(e)) ++scratch_left;
    }
    std::string why;
    if (o.target != kTargetText) why = "the target changed";
    if (has_output && o.contents.at("out.ans") != decorated) why = "the output is not whole";
    if (r < failures_at && r != 2 && (o.status == 0 || has_output))
      why = "status " + std::to_string(o.status) + (has_output ? " and an output" : "");
    if (r == 2 && (o.status != 0 || !has_output)) why = "no output without unnamed files";
    if (!why.empty() && ++bad <= 10) ADD_FAILURE() << what << ": " << why << "\n" << o.err;
    if (has_output) ++whole;
  });
  EXPECT_EQ(bad, 0);
  std::printf(
      "[ figures  ] -o: %zu failures and kills, %d with the output whole, %d scratch files "
      "left\n",
      runs.size(), whole, scratch_left);
}

// Where the file system has no rename that keeps an existing entry (NFS),
// a file that another program makes at the new output's name just as the
// run names its output is never replaced: either it came first and stays,
// the run failing, or the name was already the run's.
TEST(OutputEdges, AFileMadeAtTheOutputsNameAsItIsNamedStays) {
  const char kForeign[] = "her own bytes\r\n";
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  Files files;
  files.target = kTargetText;
  files.extra_args = {"-o", "out.ans", "news.txt", "31"};
  std::vector<std::string> options = refuse_unnamed(run_traced(files, KernelRun{}).trace);
  ASSERT_FALSE(options.empty());
  options.insert(options.end(), {"-e", "inject=renameat2:error=EINVAL"});
  std::vector<Syscall> calls = program_calls(run_traced(files, KernelRun{options}).trace);
  size_t next = 0;
  for (size_t i = 0; i + 1 < calls.size() && next == 0; ++i)
    if (calls[i].name == "renameat2") next = i + 1;
  ASSERT_NE(next, 0u) << "no rename of the output in the trace";
  std::vector<std::string> stop = stop_at(calls[next].name, calls[next].occurrence);
  options.insert(options.end(), stop.begin(), stop.end());
  bool planted = false;
  std::string output;
  Paused p = run_paused(
      files, options, nullptr,
      [&](const std::string& dir, pid_t) {
        int fd = open((dir + "/out.ans").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        planted = fd >= 0 && write(fd, kForeign, strlen(kForeign)) == ssize_t(strlen(kForeign));
        if (fd >= 0) close(fd);
      },
      [&](const std::string& dir) { output = read_file(dir + "/out.ans"); });
  ASSERT_TRUE(p.stopped);
  if (planted) {
    EXPECT_EQ(output, kForeign);
    EXPECT_NE(p.outcome.status, 0);
  } else {
    EXPECT_EQ(output, decorate_plain(kTargetText, "31"));
    EXPECT_EQ(p.outcome.status, 0) << p.outcome.err;
  }
}

// The descriptor that the trace's run got for its scratch file, as the
// trace writes it ("6"), or "".
std::string scratch_descriptor(const std::vector<Syscall>& trace) {
  for (const Syscall& c : trace) {
    bool made = c.name == "openat" && (c.text.find("O_TMPFILE") != std::string::npos ||
                                       (c.text.find(".huecoat-") != std::string::npos &&
                                        c.text.find("O_EXCL") != std::string::npos));
    size_t equals = c.text.rfind("= ");
    if (made && equals != std::string::npos && c.text.compare(equals + 2, 1, "-") != 0)
      return c.text.substr(equals + 2,
                           c.text.find_first_not_of("0123456789", equals + 2) - (equals + 2));
  }
  return "";
}

// A directory of its own on another file system than the test's files
// (/dev/shm, a tmpfs), or "" with the reason in `why`.
std::string directory_elsewhere(std::string* why) {
  struct stat here {
  }, there{};
  if (stat("/tmp", &here) != 0 || stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev ||
      access("/dev/shm", W_OK | X_OK) != 0) {
    *why = "/dev/shm is not a writable file system of its own beside /tmp";
    return "";
  }
  std::string dir = "/dev/shm/hcacross.XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    *why = "no directory could be made in /dev/shm";
    return "";
  }
  chmod(dir.c_str(), 0755);
  return dir;
}

// The output on another file system than the file (read from the USB
// stick, written onto the BBS disk): the scratch file is made beside the
// output, so the output ends as it was or whole, after any failure of the
// scratch file's write, flush or naming and after a kill at any system
// call; the file is only read, its directory gets nothing, and no scratch
// file is left but in the instant between the two names of a replacing
// rename.
TEST(OutputAcross, AnOutputOnAnotherFileSystemIsReplacedWholeOrNotAtAll) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  std::string why;
  std::string probe = directory_elsewhere(&why);
  if (probe.empty()) GTEST_SKIP() << why;
  rmdir(probe.c_str());
  mode_t mask = umask(0);
  umask(mask);
  const std::string kOldOutput = "the output as it was\r\n";
  std::string decorated = decorate_plain(kTargetText, "31");
  struct Layout {
    const char* what;
    bool exists;  // out.ans is there before the run (mode 0640)
    bool named;   // the scratch file is refused without a name (FAT, FUSE, NFS)
  } layouts[] = {
      {"a new output", false, false},
      {"an output replaced", true, false},
      {"an output replaced by a named scratch file", true, true},
  };
  Files files;
  files.target = kTargetText;
  files.extra_args = {"-o", "far/out.ans", "news.txt", "31"};
  for (const Layout& l : layouts) {
    std::string far;
    struct Left {
      std::vector<std::string> far_entries;
      std::string output;
      mode_t mode = 0;
    } left;
    auto prepare = [&](const std::string& dir) {
      far = directory_elsewhere(&why);
      ASSERT_FALSE(far.empty()) << why;
      ASSERT_EQ(symlink(far.c_str(), (dir + "/far").c_str()), 0);
      if (l.exists) {
        write_file(far + "/out.ans", kOldOutput);
        chmod((far + "/out.ans").c_str(), 0640);
      }
    };
    auto inspect = [&](const std::string&) {
      left = Left{};
      left.far_entries = entries_of(far);
      struct stat st;
      if (stat((far + "/out.ans").c_str(), &st) == 0) left.mode = st.st_mode & 07777;
      left.output = read_file(far + "/out.ans");
      std::error_code ignored;
      std::filesystem::remove_all(far, ignored);
    };
    std::vector<std::string> base_options;
    if (l.named) {
      Paused first = run_paused(files, {}, prepare, nullptr, inspect);
      base_options = refuse_unnamed(first.outcome.trace);
      ASSERT_FALSE(base_options.empty()) << l.what;
    }
    Paused base = run_paused(files, base_options, prepare, nullptr, inspect);
    ASSERT_EQ(base.outcome.status, 0) << l.what << ": " << base.outcome.err;
    EXPECT_EQ(left.far_entries, std::vector<std::string>{"out.ans"}) << l.what;
    EXPECT_EQ(left.output, decorated) << l.what;
    EXPECT_EQ(left.mode, l.exists ? 0640u : 0666u & ~mask) << l.what;
    std::vector<Syscall> calls = program_calls(base.outcome.trace);
    std::string fd = scratch_descriptor(calls);
    ASSERT_NE(fd, "") << l.what;
    // The failures: the scratch file's first write and its flush, and
    // every link or rename that names it.
    std::vector<std::string> failures = {
        "write:error=ENOSPC:when=" +
            std::to_string(occurrence_of(calls, "write", "write(" + fd + ",")),
        "fsync:error=EIO:when=" + std::to_string(occurrence_of(calls, "fsync", "fsync(" + fd)),
    };
    for (const Syscall& c : calls)
      if (c.name == "linkat" || c.name == "renameat" || c.name == "renameat2")
        failures.push_back(c.name + ":error=EIO:when=" + std::to_string(c.occurrence));
    ASSERT_GE(failures.size(), 3u) << l.what;
    int bad = 0, scratch_left = 0, whole = 0;
    size_t runs = failures.size() + calls.size();
    for (size_t r = 0; r < runs; ++r) {
      bool failure = r < failures.size();
      const Syscall* killed_at = failure ? nullptr : &calls[r - failures.size()];
      std::vector<std::string> options = base_options;
      std::vector<std::string> inject =
          failure ? std::vector<std::string>{"-e", "inject=" + failures[r]} : kill_at(*killed_at);
      options.insert(options.end(), inject.begin(), inject.end());
      Paused p = run_paused(files, options, prepare, nullptr, inspect);
      const KernelOutcome& o = p.outcome;
      std::string what = std::string(l.what) + ", " +
                         (failure ? failures[r] : "killed at " + killed_at->text.substr(0, 70));
      bool has_scratch = false;
      for (const std::string& e : left.far_entries) has_scratch |= is_scratch_entry(e);
      scratch_left += has_scratch;
      bool done = left.output == decorated;
      whole += done;
      std::string was = l.exists ? kOldOutput : "";
      std::string fault;
      if (o.target != kTargetText || o.sentinel != kSentinelBytes) fault = "the file changed";
      if (o.entries != std::vector<std::string>{"far", "keep.dat", "news.txt"})
        fault = "the file's directory changed";
      if (!done && left.output != was) fault = "the output is neither as it was nor whole";
      if (done && left.mode != (l.exists ? 0640u : 0666u & ~mask)) fault = "the output's rights";
      if (failure && (o.status == 0 || done || has_scratch))
        fault = "status " + std::to_string(o.status) + (done ? ", the output replaced" : "") +
                (has_scratch ? ", a scratch file left" : "");
      // Only a kill between the scratch file's first name and the one it
      // takes can leave an unnamed one behind.
      if (!failure && has_scratch && !l.named &&
          killed_at->text.find(".huecoat-") == std::string::npos)
        fault = "a scratch file left";
      if (!fault.empty() && ++bad <= 10) ADD_FAILURE() << what << ": " << fault << "\n" << o.err;
    }
    EXPECT_EQ(bad, 0) << l.what;
    std::printf(
        "[ figures  ] -o across: %s: %zu failures and kills, %d whole, %d scratch files "
        "left\n",
        l.what, runs, whole, scratch_left);
  }
}

}  // namespace
}  // namespace huecoat::reliability

namespace huecoat::reliability {
namespace {

std::string acl_of(const std::string& path) {
  std::string out;
  if (FILE* p = popen(("getfacl -cp '" + path + "' 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// A new output file has the rights that any file made in its directory
// gets (that directory's default ACL, or the umask), never those that the
// scratch file inherited beside the target.
TEST(OutputEdges, ANewOutputHasTheRightsOfANewFileInItsDirectory) {
  if (system("setfacl --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setfacl (acl)";
  std::string dir = e2e::temp_directory();
  mkdir((dir + "/src").c_str(), 0755);
  mkdir((dir + "/shared").c_str(), 0755);
  mkdir((dir + "/plain").c_str(), 0755);
  write_file(dir + "/src/NEWS.TXT", kTargetText);
  ASSERT_EQ(system(("setfacl -d -m u:4712:rw- '" + dir + "/src' && setfacl -d -m u:4711:rw- '" +
                    dir + "/shared'")
                       .c_str()),
            0);
  for (const char* out : {"shared", "plain"}) {
    std::string made = std::string(out) + "/NEW.ANS", like = dir + "/" + out + "/like";
    e2e::Result r = e2e::run(dir, {"-q", "-o", made, "src/NEWS.TXT", "31"});
    ASSERT_EQ(r.status, 0) << out << ": " << r.err;
    write_file(like, "");
    std::string acl = acl_of(dir + "/" + made);
    EXPECT_EQ(acl, acl_of(like)) << out;
    EXPECT_EQ(acl.find("4712"), std::string::npos) << out << ": " << acl;
    struct stat a {
    }, b{};
    stat((dir + "/" + made).c_str(), &a);
    stat(like.c_str(), &b);
    EXPECT_EQ(a.st_mode, b.st_mode) << out;
  }
}

}  // namespace
}  // namespace huecoat::reliability
