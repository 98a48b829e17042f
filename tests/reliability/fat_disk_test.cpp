// A FAT file system through FUSE (fusefat on an image that mkfs.vfat
// made): no owners, no modes, no hard links, no rename flags. Runs there
// replace their targets as anywhere, and a failed one leaves nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/program.h"
#include "reliability/kernel_run.h"
#include "reliability/scenario_files.h"

namespace huecoat::reliability {
namespace {

constexpr char kText[] = "first line\r\nsecond line\r\n";

bool mounted_at(const std::string& path) {
  std::ifstream mounts("/proc/self/mounts");
  std::string device, point, rest;
  while (mounts >> device >> point && std::getline(mounts, rest))
    if (point == path) return true;
  return false;
}

// A fresh FAT image mounted by fusefat, which runs in the foreground as a
// child of the test, so that it is ended however the test goes. It serves
// one request at a time (-s), in the order the kernel queued them: the
// release of a file a run held when it was replaced (which then stands as
// .fuse_hidden until that release) is done before the test's next look at
// the directory, instead of racing it on another of the daemon's threads.
class FatMount {
 public:
  FatMount() {
    base_ = e2e::temp_directory();
    std::string image = base_ + "/fat.img";
    point_ = base_ + "/mnt";
    mkdir(point_.c_str(), 0755);
    if (truncate_to(image, 8 << 20) &&
        std::system(("mkfs.vfat " + image + " >/dev/null 2>&1").c_str()) == 0) {
      daemon_ = fork();
      if (daemon_ == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("fusefat", "fusefat", "-f", "-s", "-o", "rw+", image.c_str(), point_.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
      }
      // Until the mount is there, told by the mount table's changes, or
      // the daemon has given up.
      int mounts = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
      WatchedChild daemon(daemon_, "fusefat");
      while (!mounted_at(point_) &&
             daemon.wait(mounts, POLLPRI) == WatchedChild::Event::kReadable) {
      }
      close(mounts);
      ready_ = mounted_at(point_);
    }
  }
  ~FatMount() {
    if (daemon_ <= 0) return;
    if (!ready_ || std::system(("fusermount -u " + point_ + " 2>/dev/null").c_str()) != 0)
      kill(daemon_, SIGKILL);
    waitpid(daemon_, nullptr, 0);
  }
  bool ready() const { return ready_; }
  const std::string& point() const { return point_; }

 private:
  static bool truncate_to(const std::string& path, off_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = fd >= 0 && ftruncate(fd, size) == 0;
    if (fd >= 0) close(fd);
    return ok;
  }
  std::string base_, point_;
  pid_t daemon_ = -1;
  bool ready_ = false;
};

bool can_mount_fat() {
  return geteuid() == 0 && access("/dev/fuse", R_OK | W_OK) == 0 &&
         std::system("command -v fusefat >/dev/null && command -v mkfs.vfat >/dev/null") == 0;
}

// The run, under strace when `inject` is given (an -e inject= argument).
e2e::Result run_in(const std::string& dir, const std::vector<std::string>& args,
                   const std::string& inject = "") {
  if (inject.empty()) return e2e::run(dir, args);
  std::string out = dir + "/../out", err = dir + "/../err";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    int null = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, 0);
    dup2(o, 1);
    dup2(e, 2);
    setsid();
    std::vector<std::string> words = {"strace", "-o", "/dev/null",   "-e",
                                      inject,   "--", HUECOAT_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp("strace", argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  e2e::Result r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = e2e::read_file(out);
  r.err = e2e::read_file(err);
  unlink(out.c_str());
  unlink(err.c_str());
  return r;
}

std::string listing(const std::string& dir) {
  std::string names;
  for (const std::string& e : entries_of(dir)) names += e + " ";
  return names;
}

TEST(FatDisk, TargetsHereAndInADirectoryAreReplacedAndFailuresLeaveNothing) {
  if (!can_mount_fat()) GTEST_SKIP() << "needs root, /dev/fuse, fusefat and mkfs.vfat";
  FatMount fat;
  ASSERT_TRUE(fat.ready()) << "fusefat did not mount the image";
  const std::string& top = fat.point();
  ASSERT_EQ(mkdir((top + "/SUB").c_str(), 0755), 0);
  std::string coloured = decorate_plain(kText, "31");
  struct Case {
    const char* what;
    std::string file;  // as the command line names it, from the top
    std::string attribute;
    std::string inject;
    int status;
  } cases[] = {
      {"here", "NEWS.TXT", "31", "", 0},
      {"in a directory", "SUB/NEWS.TXT", "31", "", 0},
      {"here, a line too wide", "WIDE.TXT", "33;44", "", 5},
      {"here, no rename", "NEWS.TXT", "31", "inject=renameat:error=ENOSYS", 57},
      {"in a directory, no rename", "SUB/NEWS.TXT", "31", "inject=renameat:error=ENOSYS", 57},
  };
  // fusefat does not cut a file that is opened for writing: each is made anew.
  auto fresh = [](const std::string& path, const std::string& bytes) {
    unlink(path.c_str());
    e2e::write_file(path, bytes);
  };
  for (const Case& c : cases) {
    fresh(top + "/NEWS.TXT", kText);
    fresh(top + "/SUB/NEWS.TXT", kText);
    fresh(top + "/WIDE.TXT", std::string(81, 'w') + "\r\n");
    e2e::Result r = run_in(top, {c.file, c.attribute}, c.inject);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    std::string path = top + "/" + c.file;
    if (c.status == 0) {
      EXPECT_EQ(e2e::read_file(path), coloured) << c.what;
    } else if (c.file != "WIDE.TXT") {
      EXPECT_EQ(e2e::read_file(path), kText) << c.what;
    }
    EXPECT_EQ(listing(top), "NEWS.TXT SUB WIDE.TXT ") << c.what;
    EXPECT_EQ(listing(top + "/SUB"), "NEWS.TXT ") << c.what;
  }
}

// -b on a file system without links: the backup is a copy of the old
// file, with the rights that every file there has.
TEST(FatDisk, ABackupIsACopyOfTheOldFile) {
  if (!can_mount_fat()) GTEST_SKIP() << "needs root, /dev/fuse, fusefat and mkfs.vfat";
  FatMount fat;
  ASSERT_TRUE(fat.ready()) << "fusefat did not mount the image";
  const std::string& top = fat.point();
  e2e::write_file(top + "/NEWS.TXT", kText);
  e2e::Result r = run_in(top, {"-b", "NEWS.TXT", "31"}, "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(e2e::read_file(top + "/NEWS.TXT"), decorate_plain(kText, "31"));
  EXPECT_EQ(e2e::read_file(top + "/NEWS.TXT~"), kText);
  EXPECT_EQ(listing(top), "NEWS.TXT NEWS.TXT~ ");
}

// -o across file systems: the file read from the FAT stick, the output
// written onto the disk, and the other way round, onto a new output and
// over an old one; a failed rename leaves the output as it was, the file
// untouched, and no scratch file on either side.
TEST(FatDisk, AnOutputOnTheOtherSideOfTheStickIsWrittenWhole) {
  if (!can_mount_fat()) GTEST_SKIP() << "needs root, /dev/fuse, fusefat and mkfs.vfat";
  FatMount fat;
  ASSERT_TRUE(fat.ready()) << "fusefat did not mount the image";
  const std::string& stick = fat.point();
  std::string disk = e2e::temp_directory();
  std::string coloured = decorate_plain(kText, "31");
  const std::string kOld = "old output\r\n";
  struct Case {
    const char* what;
    bool onto_stick;  // the file on the disk, the output on the stick
    bool old_output;  // OUT.ANS is there before the run
    std::string inject;
    int status;
  } cases[] = {
      {"from the stick, a new output", false, false, "", 0},
      {"from the stick, over an output", false, true, "", 0},
      {"onto the stick, a new output", true, false, "", 0},
      {"onto the stick, over an output", true, true, "", 0},
      {"onto the stick, no rename", true, true, "inject=renameat:error=ENOSYS", 57},
      {"from the stick, no rename", false, true, "inject=renameat:error=EIO", 57},
  };
  for (const Case& c : cases) {
    std::string from = c.onto_stick ? disk : stick, to = c.onto_stick ? stick : disk;
    unlink((from + "/NEWS.TXT").c_str());
    unlink((to + "/OUT.ANS").c_str());
    e2e::write_file(from + "/NEWS.TXT", kText);
    if (c.old_output) e2e::write_file(to + "/OUT.ANS", kOld);
    e2e::Result r = run_in(from, {"-q", "-o", to + "/OUT.ANS", "NEWS.TXT", "31"}, c.inject);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    EXPECT_EQ(e2e::read_file(from + "/NEWS.TXT"), kText) << c.what;
    bool there = false;
    std::string output = e2e::read_file(to + "/OUT.ANS", &there);
    if (c.status == 0)
      EXPECT_EQ(output, coloured) << c.what;
    else
      EXPECT_EQ(output, c.old_output ? kOld : "") << c.what;
    EXPECT_EQ(there, c.status == 0 || c.old_output) << c.what;
    EXPECT_EQ(listing(from), "NEWS.TXT ") << c.what;
    EXPECT_EQ(listing(to), c.status == 0 || c.old_output ? "OUT.ANS " : "") << c.what;
    unlink((from + "/NEWS.TXT").c_str());
    unlink((to + "/OUT.ANS").c_str());
  }
}

}  // namespace
}  // namespace huecoat::reliability
