// A really full disk and a really read-only file system, each mounted in a
// private mount namespace of this test process.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "e2e/program.h"
#include "reliability/kernel_run.h"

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

std::string report(const std::string& message) {
  return "\r\n" + message + " in module HUECOAT  at address ";
}

std::string listing(const std::string& dir) {
  std::string s;
  for (const char* name : {"news.txt", "temp"}) s += e2e::exists(dir + "/" + name) ? name : "-";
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

TEST(RealDisk, FullDiskIsDiskFullWithWhatTheDiskTookInTemp) {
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
  std::string temp = read_file(m.dir + "/temp");
  EXPECT_GT(temp.size(), 4096u) << "the disk took nothing";
  EXPECT_LT(temp.size(), decorated.size());
  EXPECT_EQ(decorated.compare(0, temp.size(), temp), 0) << "temp is not what the run wrote";
  EXPECT_EQ(listing(m.dir), "news.txttemp");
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

  // A target on the read-only mount, the scratch file elsewhere on the
  // same disk: the rename cannot cross the mount, and nothing is lost.
  std::string here = temp_directory();
  r = run(here, {"C:" + m.dir + "/news.txt", "31"});
  EXPECT_EQ(r.status, 74);
  EXPECT_NE(r.out.find(report("Rename across disks")), std::string::npos);
  EXPECT_EQ(read_file(m.dir + "/news.txt"), "keep\r\n");
  EXPECT_EQ(read_file(here + "/temp"), decorate_plain("keep\r\n", "31"));
}

}  // namespace
}  // namespace huecoat::reliability
