// -b under bad luck: the real binary stopped while it makes the backup,
// ended there or given another file in the target's place, then let go.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "reliability/kernel_run.h"
#include "reliability/scenario_files.h"

namespace huecoat::reliability {
namespace {

constexpr char kTargetText[] = "first line\r\nsecond line\r\n";
constexpr char kTheirs[] = "saved by an editor\r\n";
constexpr uid_t kOtherUser = 4711;

// The backup made as a second link of the file (stopped as that link is
// made), and as a copy where the file system refuses links (stopped once
// the copy is flushed, before it takes the backup's name).
struct BackupWay {
  const char* name;
  std::vector<std::string> options;
};

std::vector<BackupWay> backup_ways() {
  std::vector<std::string> copied = {"-e", "inject=linkat:error=EPERM:when=1"};
  std::vector<std::string> at_copy = stop_at("fsync", 2);
  copied.insert(copied.end(), at_copy.begin(), at_copy.end());
  return {{"linked", stop_at("linkat", 1)}, {"copied", copied}};
}

Files backup_run() {
  Files f;
  f.target = kTargetText;
  f.extra_args = {"-b", "news.txt", "31"};
  return f;
}

TEST(Backup, EndedWhileTheBackupIsMadeLeavesNothingOfIt) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  for (const BackupWay& way : backup_ways()) {
    for (int number : {SIGINT, SIGTERM}) {
      Paused p = run_paused(
          backup_run(), way.options, nullptr,
          [&](const std::string&, pid_t run) { kill(run, number); }, nullptr);
      ASSERT_TRUE(p.stopped) << way.name;
      EXPECT_EQ(p.outcome.ended_by, number == SIGINT ? "SIGINT" : "SIGTERM") << way.name;
      EXPECT_EQ(p.outcome.target, kTargetText) << way.name;
      EXPECT_EQ(p.outcome.entries, (std::vector<std::string>{"keep.dat", "news.txt"}))
          << way.name << " " << number;
    }
  }
}

// Another program saves the file anew (a new file renamed over its name)
// while the backup is made: the run replaces nothing, and what that
// program saved stays.
TEST(Backup, AFileSavedInTheTargetsPlaceMeanwhileIsKept) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  for (const BackupWay& way : backup_ways()) {
    std::string target;
    bool scratch = true;
    Paused p = run_paused(
        backup_run(), way.options, nullptr,
        [](const std::string& dir, pid_t) {
          write_file(dir + "/saved.tmp", kTheirs);
          rename((dir + "/saved.tmp").c_str(), (dir + "/news.txt").c_str());
        },
        [&](const std::string& dir) {
          target = read_file(dir + "/news.txt");
          scratch = scratch_left(dir);
        });
    ASSERT_TRUE(p.stopped) << way.name;
    EXPECT_NE(p.outcome.status, 0) << way.name;
    EXPECT_EQ(target, kTheirs) << way.name;
    EXPECT_FALSE(scratch) << way.name;
    EXPECT_NE(p.outcome.err.find("another program"), std::string::npos)
        << way.name << ": " << p.outcome.err;
  }
}

// A backup copied where links are refused has the file's own owner,
// group and mode, as the coloured file has: not those of a new file of
// whoever ran it, which would give the file's bytes to another group.
TEST(Backup, ACopiedBackupHasTheFilesOwnerAndRights) {
  if (geteuid() != 0 || !strace_works()) GTEST_SKIP() << "needs root and strace";
  struct stat backup {};
  bool there = false;
  Paused p = run_paused(
      backup_run(), {"-e", "inject=linkat:error=EPERM:when=1"},
      [](const std::string& dir) {
        std::string target = dir + "/news.txt";
        ASSERT_EQ(chown(target.c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
      },
      nullptr,
      [&](const std::string& dir) { there = stat((dir + "/news.txt~").c_str(), &backup) == 0; });
  EXPECT_EQ(p.outcome.status, 0) << p.outcome.err;
  ASSERT_TRUE(there);
  EXPECT_EQ(backup.st_uid, kOtherUser);
  EXPECT_EQ(backup.st_gid, kOtherUser);
  EXPECT_EQ(backup.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace huecoat::reliability
