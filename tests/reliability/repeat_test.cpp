// Several files: a later word is a repeat only when it leads to the very
// file an earlier word leads to at the moment they are compared. A file
// that is replaced while the command runs (sed -i, an editor's save) gets
// a new inode, often with the number that an earlier file's replaced copy
// freed; that number proves nothing, and the file is coloured.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "reliability/kernel_run.h"
#include "reliability/scenario_files.h"

namespace huecoat::reliability {
namespace {

ino_t inode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// C.TXT replaced as sed -i replaces it: a new file renamed over the name.
// The new file is made to take the inode number that A.TXT's first copy
// freed when A.TXT's run replaced it, as bad luck does on most file
// systems (ext4 hands a freed number out again at once); where no new
// file gets that number in a few tries, the last one is taken.
bool replace_with_freed_number(const std::string& dir, ino_t freed) {
  bool reused = false;
  std::string last;
  for (int i = 0; i < 64 && !reused; ++i) {
    std::string name = dir + "/sed" + std::to_string(i);
    files::write_file(name, "C\r\n");
    reused = inode_of(name) == freed;
    if (!last.empty()) unlink(last.c_str());
    last = name;
  }
  EXPECT_EQ(rename(last.c_str(), (dir + "/C.TXT").c_str()), 0);
  return reused;
}

TEST(Repeat, FileReplacedDuringTheCommandIsColouredNotTakenForARepeat) {
  if (!strace_works()) GTEST_SKIP() << "needs strace";
  Files f;
  f.target = "n\r\n";
  f.extra_args = {"A.TXT", "C.TXT", "31"};
  ino_t first_a = 0;
  bool reused = false;
  // The command stops as its wait for A.TXT's run returns: A.TXT is
  // coloured, its first copy freed, and C.TXT's turn is next.
  Paused p = run_paused(
      f, stop_at("wait4", 1),
      [&](const std::string& dir) {
        files::write_file(dir + "/A.TXT", "a\r\n");
        files::write_file(dir + "/C.TXT", "c\r\n");
        first_a = inode_of(dir + "/A.TXT");
      },
      [&](const std::string& dir, pid_t) { reused = replace_with_freed_number(dir, first_a); },
      [&](const std::string& dir) {
        EXPECT_EQ(files::read_file(dir + "/A.TXT"), "\x1b[1;31ma\x1b[0m\r\n");
        EXPECT_EQ(files::read_file(dir + "/C.TXT"), "\x1b[1;31mC\x1b[0m\r\n")
            << (reused ? "(the new C.TXT had A.TXT's freed number)" : "");
      });
  ASSERT_TRUE(p.stopped) << p.outcome.err;
  EXPECT_EQ(p.outcome.status, 0) << p.outcome.err;
  EXPECT_EQ(p.outcome.err.find("the same file"), std::string::npos) << p.outcome.err;
}

}  // namespace
}  // namespace huecoat::reliability
