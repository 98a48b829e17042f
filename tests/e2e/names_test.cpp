// How the names a user types reach host files: by the host's own rules
// (any length and depth, every character the host allows, the exact
// spelling before a case variant), DOS's devices refused, and every
// refusal told on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "e2e/program.h"
#include "support/name_table.h"

namespace {

using e2e::read_file;
using e2e::run;
using e2e::temp_directory;
using e2e::write_file;

const std::string kText = "x\r\n";
const std::string kDone = "\x1b[1;31mx\x1b[0m\r\n";

const std::string kLongName(300, 'n');

expected::NameHost linux_names() {
  expected::NameHost names;
  names.host.run = [](const std::string& d, const std::vector<std::string>& words) {
    e2e::Result r = run(d, words);
    return expected::Ran{r.status, r.out, r.err};
  };
  names.host.line_end = "\n";
  names.spelt = [](const std::string& d) { return d; };
  names.own_files = {"both/news.txt", "both/NEWS.TXT", "con.txt", "My File.txt"};
  return names;
}

TEST(HostNames, EachNameReachesItsFileOrSaysWhyNot) {
  expected::check_name_cases(linux_names(), expected::kSharedNameCases);
}

// What only Linux has: case in names, "/" between directories, a name's
// length limit, a drive other than C: as the run's.
TEST(HostNames, LinuxOwnNames) {
  const std::string deep = expected::kDeep;
  expected::check_name_cases(
      linux_names(),
      {
          {"", deep + "/NEWS.TXT", 0, deep + "/NEWS.TXT", ""},
          {deep, "news.txt", 0, deep + "/NEWS.TXT", ""},
          {"sub", "@/one/news.txt", 0, "one/News.Txt", ""},
          {"", "both/news.txt", 0, "both/news.txt", ""},  // the exact spelling wins
          {"", "both/NEWS.TXT", 0, "both/NEWS.TXT", ""},
          {"", "a.b.c", 0, "a.b.c", ""},
          {"", "My File.txt", 0, "My File.txt", ""},  // a word holds its blanks
          {"", "both/News.txt", 64, "", "'News.txt' could be any of 'NEWS.TXT' and 'news.txt'"},
          {"", "none/NEWS.TXT", 76, "", "there is no directory 'none' in the current directory"},
          {"", "NOSUCH/", 76, "", "there is no directory 'NOSUCH'"},
          {"", "one/News.Txt/x", 76, "", "'one/News.Txt' is not a directory"},
          {"", "one/none.txt", 53, "", "there is no file 'none.txt' in 'one'"},
          {"", "*.none", 64, "", "no file matches '*.none'"},
          {"", kLongName, 64, "",
           "is 300 bytes long; a name in the current directory may have 255"},
          {"", "con.txt", 53, "", "'con.txt' is a DOS device name"},
          {"", "COM5.TXT", 53, "", "DOS device name"},
          {"", "aux:", 53, "", "DOS device name"},
          {"", "A:NEWS.TXT", 68, "", "huecoat: A:NEWS.TXT: Device unavailable\n"},
          {"", "A:\\NEWS.TXT", 76, "", "huecoat: A:\\NEWS.TXT: Path not found\n"},
      });
}

// A current directory that has been removed: nothing relative can be
// reached in it, and a name from the root still is.
TEST(HostNames, RemovedCurrentDirectory) {
  std::string d = temp_directory();
  write_file(d + "/NEWS.TXT", kText);
  ASSERT_EQ(mkdir((d + "/gone").c_str(), 0700), 0);
  int here = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(here, 0);
  ASSERT_EQ(chdir((d + "/gone").c_str()), 0);
  ASSERT_EQ(rmdir((d + "/gone").c_str()), 0);
  e2e::Result relative = run(".", {"NEWS.TXT", "31"});
  e2e::Result absolute = run(".", {d + "/NEWS.TXT", "31"});
  ASSERT_EQ(fchdir(here), 0);
  close(here);
  EXPECT_EQ(relative.status, 76);
  EXPECT_EQ(relative.err,
            "huecoat: NEWS.TXT: Path not found: the current directory has been removed\n");
  EXPECT_EQ(absolute.status, 0) << absolute.err;
  EXPECT_EQ(read_file(d + "/NEWS.TXT"), kDone);
}

}  // namespace
