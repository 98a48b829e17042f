// A really full disk and a really read-only file system, each mounted in a
// private mount namespace of this test process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/program.h"
#include "reliability/kernel_run.h"
#include "reliability/scenario_files.h"
#include "support/expected_output.h"

namespace huecoat::reliability {
namespace {

using e2e::read_file;
using e2e::run;
using e2e::temp_directory;
using e2e::write_file;

// Mounts made from here on are this process's own; false where the
// system does not let us (no root, no namespaces).
bool private_mounts() {
  static int state = -1;
  if (state < 0)
    state = unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return state == 1;
}

using expected::report;

std::string listing(const std::string& dir) {
  std::string s;
  s += e2e::exists(dir + "/news.txt") ? "news.txt" : "-";
  s += scratch_left(dir) ? "scratch" : "-";
  return s;
}

std::string text_of(size_t bytes) {
  std::string t;
  for (int i = 0; t.size() < bytes; ++i)
    t += std::string(size_t(20 + i % 60), 'a' + char(i % 26)) + "\r\n";
  return t;
}

struct Mounted {
  std::string dir;
  ~Mounted() { umount2(dir.c_str(), MNT_DETACH); }
};

TEST(RealDisk, FullDiskIsDiskFullAndLeavesNoTemp) {
  if (!private_mounts()) GTEST_SKIP() << "no private mount namespace here";
  Mounted m{temp_directory()};
  ASSERT_EQ(mount("tmpfs", m.dir.c_str(), "tmpfs", 0, "size=64k"), 0);
  std::string target = text_of(40000);
  std::string decorated = decorate_plain(target, "31");
  write_file(m.dir + "/news.txt", target);
  e2e::Result r = run(m.dir, {"news.txt", "31"});
  EXPECT_EQ(r.status, 61);
  EXPECT_NE(r.out.find(report("Disk full")), std::string::npos) << r.out.substr(r.out.size() - 100);
  EXPECT_EQ(read_file(m.dir + "/news.txt"), target);
  // What the disk took is given back: no scratch file is left.
  EXPECT_EQ(listing(m.dir), "news.txt-");
}

// The space that temp took is free again before the run's last words: a
// log on the full disk still gets the diagnostic line.
TEST(RealDisk, FullDiskGivesBackTempBeforeTheDiagnostic) {
  if (!private_mounts()) GTEST_SKIP() << "no private mount namespace here";
  Mounted m{temp_directory()};
  ASSERT_EQ(mount("tmpfs", m.dir.c_str(), "tmpfs", 0, "size=64k"), 0);
  write_file(m.dir + "/news.txt", text_of(40000));
  pid_t pid = fork();
  if (pid == 0) {
    int log = open((m.dir + "/err.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_RDWR);
    if (log < 0 || null < 0 || chdir(m.dir.c_str()) != 0) _exit(120);
    dup2(null, 0);
    dup2(null, 1);
    dup2(log, 2);
    execl(HUECOAT_BINARY, HUECOAT_BINARY, "news.txt", "31", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 61);
  EXPECT_EQ(read_file(m.dir + "/err.log"), "huecoat: news.txt: Disk full\n");
}

TEST(RealDisk, NoInodeLeftForTempIsTooManyFiles) {
  if (!private_mounts()) GTEST_SKIP() << "no private mount namespace here";
  Mounted m{temp_directory()};
  // The root directory and the target take both inodes.
  ASSERT_EQ(mount("tmpfs", m.dir.c_str(), "tmpfs", 0, "size=64k,nr_inodes=2"), 0);
  write_file(m.dir + "/news.txt", "keep\r\n");
  e2e::Result r = run(m.dir, {"news.txt", "31"});
  EXPECT_EQ(r.status, 67);
  EXPECT_NE(r.out.find(report("Too many files")), std::string::npos);
  EXPECT_EQ(read_file(m.dir + "/news.txt"), "keep\r\n");
  EXPECT_EQ(listing(m.dir), "news.txt-");
}

TEST(RealDisk, ReadOnlyFileSystemIsWriteProtectedAndNothingChanges) {
  if (!private_mounts()) GTEST_SKIP() << "no private mount namespace here";
  Mounted m{temp_directory()};
  write_file(m.dir + "/news.txt", "keep\r\n");
  ASSERT_EQ(mount(m.dir.c_str(), m.dir.c_str(), nullptr, MS_BIND, nullptr), 0);
  ASSERT_EQ(mount(nullptr, m.dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
  e2e::Result r = run(m.dir, {"news.txt", "31"});
  EXPECT_EQ(r.status, 70);
  EXPECT_NE(r.out.find(report("Permission denied")), std::string::npos);
  EXPECT_EQ(read_file(m.dir + "/news.txt"), "keep\r\n");
  EXPECT_EQ(listing(m.dir), "news.txt-");

  // A target on the read-only mount, run from elsewhere: its scratch file
  // cannot be made beside it, and nothing is made anywhere else.
  std::string here = temp_directory();
  r = run(here, {"C:" + m.dir + "/news.txt", "31"});
  EXPECT_EQ(r.status, 70);
  EXPECT_NE(r.out.find(report("Permission denied")), std::string::npos);
  EXPECT_EQ(read_file(m.dir + "/news.txt"), "keep\r\n");
  EXPECT_FALSE(scratch_left(here));
}

// Without /proc (a chroot, say) the run still binds its files by the paths
// it opened them by, and colours a target beside temp or elsewhere.
TEST(RealDisk, WithoutProcTheRunStillReplacesAndLeavesNoTemp) {
  if (!private_mounts()) GTEST_SKIP() << "no private mount namespace here";
  if (umount2("/proc", MNT_DETACH) != 0) GTEST_SKIP() << "/proc cannot be unmounted here";
  std::string d = temp_directory();
  write_file(d + "/news.txt", "one\r\n");
  ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
  write_file(d + "/sub/news.txt", "two\r\n");
  e2e::Result here = run(d, {"news.txt", "31"});
  e2e::Result below = run(d, {"sub/news.txt", "31"});
  mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr);
  EXPECT_EQ(here.status, 0) << here.out.substr(here.out.size() > 100 ? here.out.size() - 100 : 0);
  EXPECT_EQ(read_file(d + "/news.txt"), decorate_plain("one\r\n", "31"));
  EXPECT_EQ(below.status, 0);
  EXPECT_EQ(read_file(d + "/sub/news.txt"), decorate_plain("two\r\n", "31"));
  EXPECT_EQ(listing(d), "news.txt-");
}

// A limit on the size of files (ulimit -f) is a full disk to the run: the
// write that passes it is short, and the run reports it, rather than being
// ended by the signal that the kernel sends with it.
TEST(RealDisk, FileSizeLimitIsDiskFull) {
  std::string d = temp_directory();
  std::string target = text_of(150000);
  std::string decorated = decorate_plain(target, "31");
  write_file(d + "/news.txt", target);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // Standard output is a pipe, which the limit does not touch.
    struct rlimit limit = {65536 + 4096, 65536 + 4096};
    if (chdir(d.c_str()) != 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(120);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    close(out[0]);
    setsid();
    execl(HUECOAT_BINARY, HUECOAT_BINARY, "news.txt", "31", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string shown;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) shown.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 61);
  EXPECT_NE(shown.find(report("Disk full")), std::string::npos);
  EXPECT_EQ(read_file(d + "/news.txt"), target);
  EXPECT_FALSE(scratch_left(d));
}

// -o onto a mount of its own: a full disk there is Disk full, a read-only
// one Permission denied, and an output file that is itself a mount (a
// file bind-mounted over another) is refused saying so, naming it; each
// time the output stays as it was, the file is only read, and no scratch
// file is left on either side.
TEST(RealDisk, AnOutputOnAnotherMountIsWholeOrAsItWas) {
  if (!private_mounts()) GTEST_SKIP() << "no private mount namespace here";
  std::string target = text_of(40000);
  const std::string kOld = "the output as it was\r\n";
  struct Case {
    const char* what;
    const char* options;  // of the tmpfs mounted for the output
    bool read_only;       // remounted read-only once the old output is there
    bool bound;           // the output a file bind-mounted over the old one
    int status;
    std::string err;  // standard error, whole
  } cases[] = {
      {"room for it", "size=1m", false, false, 0, ""},
      {"a full disk", "size=16k", false, false, 61, "huecoat: news.txt: Disk full\n"},
      {"a read-only disk", "size=1m", true, false, 70, "huecoat: news.txt: Permission denied\n"},
      {"an output mounted over another file", "size=1m", false, true, 74,
       "huecoat: OUT/OUT.ANS: Rename across disks: the output file is mounted from another file "
       "system "
       "than its directory, where its scratch file lies, so it cannot be replaced\n"},
  };
  for (const Case& c : cases) {
    std::string d = temp_directory(), elsewhere = temp_directory();
    write_file(d + "/news.txt", target);
    write_file(elsewhere + "/OTHER.ANS", kOld);
    Mounted m{d + "/OUT"};
    ASSERT_EQ(mkdir(m.dir.c_str(), 0755), 0);
    ASSERT_EQ(mount("tmpfs", m.dir.c_str(), "tmpfs", 0, c.options), 0) << c.what;
    write_file(m.dir + "/OUT.ANS", kOld);
    Mounted bind{c.bound ? m.dir + "/OUT.ANS" : ""};
    if (c.bound) {
      ASSERT_EQ(
          mount((elsewhere + "/OTHER.ANS").c_str(), bind.dir.c_str(), nullptr, MS_BIND, nullptr),
          0);
    }
    if (c.read_only) {
      ASSERT_EQ(mount(nullptr, m.dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    }
    e2e::Result r = run(d, {"-q", "-o", "OUT/OUT.ANS", "news.txt", "31"});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << c.what;
    std::string output = read_file(m.dir + "/OUT.ANS");
    EXPECT_TRUE(output == (c.status == 0 ? decorate_plain(target, "31") : kOld))
        << c.what << ": " << output.size() << " bytes";
    EXPECT_TRUE(read_file(d + "/news.txt") == target) << c.what;
    EXPECT_FALSE(scratch_left(m.dir)) << c.what;
    EXPECT_FALSE(scratch_left(d)) << c.what;
  }
}

}  // namespace
}  // namespace huecoat::reliability
