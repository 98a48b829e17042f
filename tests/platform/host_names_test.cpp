// How DOS full names reach host paths, on a small tree of real entries.
#include "platform/posix/host_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace huecoat {
namespace {

class HostPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hpathXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_EQ(mkdir((root_ + "/Bbs").c_str(), 0700), 0);
    std::ofstream(root_ + "/Bbs/News.txt") << "x";
    std::ofstream(root_ + "/Bbs/Cutnamel.txt") << "x";
    std::ofstream(root_ + "/plain") << "x";
  }
  void TearDown() override {
    std::string command = "rm -rf '" + root_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  // The DOS full name of a path under the tree: C: and the host's root.
  std::string dos_name(const std::string& rest) const {
    std::string full = "C:" + root_ + rest;
    for (char& c : full)
      if (c == '/') c = '\\';
    return full;
  }
  std::string root_;
};

TEST_F(HostPathTest, EachNameByTheTable) {
  struct Case {
    const char* name;  // below the tree, DOS separators
    DosError error;
    const char* path;  // below the tree; "" when the error says it all
    bool exists;
  } cases[] = {
      {"\\BBS\\NEWS.TXT", DosError::kNone, "/Bbs/News.txt", true},  // any case
      {"\\Bbs\\News.txt", DosError::kNone, "/Bbs/News.txt", true},  // the same spelling
      {"\\BBS\\CUTNAMELONGER.TXTX", DosError::kNone, "/Bbs/Cutnamel.txt", true},  // cut to 8.3
      {"\\BBS\\NEW.TXT", DosError::kNone, "/Bbs/new.txt", false},      // made in lower case
      {"\\BBS\\NEWS.TXT   ", DosError::kNone, "/Bbs/News.txt", true},  // trailing blanks
      {"\\BBS\\", DosError::kNone, "/Bbs/", true},                     // the directory
      {"\\NONE\\NEWS.TXT", DosError::kPathNotFound, "", false},        // no such directory
      {"\\PLAIN\\NEWS.TXT", DosError::kPathNotFound, "", false},       // a file on the way
      {"\\BBS\\CON", DosError::kFileNotFound, "", false},              // a DOS device
      {"\\BBS\\nul.txt", DosError::kFileNotFound, "", false},
  };
  for (const Case& c : cases) {
    std::string full = dos_name(c.name);
    HostPath got = host_path(full.c_str());
    EXPECT_EQ(got.error, c.error) << c.name;
    if (c.error != DosError::kNone) continue;
    EXPECT_EQ(got.path, root_ + c.path) << c.name;
    EXPECT_EQ(got.exists, c.exists) << c.name;
  }
}

TEST_F(HostPathTest, OnlyDriveCWithItsRoot) {
  for (const char* full : {"D:\\TMP", "C:TMP", "C", ""})
    EXPECT_EQ(host_path(full).error, DosError::kPathNotFound) << full;
}

TEST(DosComponent, CutsTo83AndDropsTrailingBlanks) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"NEWS.TXT", "NEWS.TXT"}, {"LONGERNAME.TEXT", "LONGERNA.TEX"}, {"NEWS.TXT  ", "NEWS.TXT"},
      {"NOEXT", "NOEXT"},       {"TRAILING.", "TRAILING"},           {"ABCDEFGHIJ", "ABCDEFGH"},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_component(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace huecoat
