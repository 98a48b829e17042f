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

namespace {

using e2e::read_file;
using e2e::run;
using e2e::temp_directory;
using e2e::write_file;

const std::string kText = "x\r\n";
const std::string kDone = "\x1b[1;31mx\x1b[0m\r\n";

// Every entry below `root` with what it holds ("/" for a directory).
std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string path = e.path().string().substr(root.size() + 1);
    entries[path] = e.is_directory() ? "/" : read_file(e.path().string());
  }
  return entries;
}

// Sixteen directories of eight letters: deeper than a DOS name can reach.
const std::string kDeep = [] {
  std::string p = "deep";
  for (int i = 0; i < 16; ++i) p += "/abcdefg" + std::string(1, char('a' + i));
  return p;
}();

const std::string kLongName(300, 'n');

void make_tree(const std::string& d) {
  for (const char* dir : {"sub", "both", "one", "BBS"}) mkdir((d + "/" + dir).c_str(), 0755);
  std::filesystem::create_directories(d + "/" + kDeep);
  for (const std::string& f :
       {std::string("welcome-bulletin.txt"), std::string("\xc3\x9cml\xc3\xa4ut.txt"),
        std::string("a+b,c;d=e[f]g.txt"), std::string("a.b.c"), std::string("both/news.txt"),
        std::string("both/NEWS.TXT"), std::string("one/News.Txt"), std::string("longfile.nam"),
        std::string("con.txt"), std::string("temp"), std::string("BBS/NEWS.TXT"),
        std::string("My File.txt"), kDeep + "/NEWS.TXT"})
    write_file(d + "/" + f, kText);
}

TEST(HostNames, EachNameReachesItsFileOrSaysWhyNot) {
  struct Case {
    std::string in;    // the directory the run starts in, below the tree
    std::string word;  // the file word; @ for the tree's absolute path
    int status;
    std::string coloured;  // the one file that changes, below the tree
    std::string err;       // a piece of standard error ("" for none at all)
  } cases[] = {
      {"", "welcome-bulletin.txt", 0, "welcome-bulletin.txt", ""},
      {"", "\xc3\x9cml\xc3\xa4ut.txt", 0, "\xc3\x9cml\xc3\xa4ut.txt", ""},
      {"", "a+b,c;d=e[f]g.txt", 0, "a+b,c;d=e[f]g.txt", ""},
      {"", "a.b.c", 0, "a.b.c", ""},
      {"", "temp", 0, "temp", ""},  // the scratch file has a name of its own
      {"", kDeep + "/NEWS.TXT", 0, kDeep + "/NEWS.TXT", ""},
      {kDeep, "NEWS.TXT", 0, kDeep + "/NEWS.TXT", ""},
      {kDeep, "news.txt", 0, kDeep + "/NEWS.TXT", ""},
      {"sub", "../welcome-bulletin.txt", 0, "welcome-bulletin.txt", ""},
      {"sub", "..\\BBS\\news.txt", 0, "BBS/NEWS.TXT", ""},
      {"sub", "@/one/news.txt", 0, "one/News.Txt", ""},
      {"", "both/news.txt", 0, "both/news.txt", ""},  // the exact spelling wins
      {"", "both/NEWS.TXT", 0, "both/NEWS.TXT", ""},
      {"", "LONGFILENAME", 53, "", "DOS would cut the name to 8.3 and take 'longfile.nam'"},
      {"", "both/News.txt", 64, "", "'News.txt' could be any of 'NEWS.TXT' and 'news.txt'"},
      {"", "none/NEWS.TXT", 76, "", "there is no directory 'none' in the current directory"},
      {"", "one/News.Txt/x", 76, "", "'one/News.Txt' is not a directory"},
      {"", "one/none.txt", 53, "", "there is no file 'none.txt' in 'one'"},
      {"", "*.none", 64, "", "no file matches '*.none'"},
      {"", kLongName, 64, "", "is 300 bytes long; a name in the current directory may have 255"},
      {"", "My File.txt", 0, "My File.txt", ""},  // a word holds its blanks
      {"", "CON", 53, "", "'CON' is a DOS device name"},
      {"", "con.txt", 53, "", "'con.txt' is a DOS device name"},
      {"", "sub/nul", 53, "", "'nul' is a DOS device name"},
      {"", "LPT9", 53, "", "DOS device name"},
      {"", "COM5.TXT", 53, "", "DOS device name"},
      {"", "aux:", 53, "", "DOS device name"},
      {"", "A:NEWS.TXT", 68, "", "huecoat: A:NEWS.TXT: Device unavailable\n"},
      {"", "A:\\NEWS.TXT", 76, "", "huecoat: A:\\NEWS.TXT: Path not found\n"},
      {"", "KYBD:", 5, "", "huecoat: KYBD:: Illegal function call\n"},
      {"", "LPT1:", 54, "", "Bad file mode"},
      {"", "PIPE:", 68, "", "Device unavailable"},
      {"", "sub", 75, "", "Path/File access error"},
  };
  for (const Case& c : cases) {
    std::string d = temp_directory();
    make_tree(d);
    std::map<std::string, std::string> before = tree(d);
    std::string word = c.word;
    if (word[0] == '@') word = d + word.substr(1);
    std::vector<std::string> args = {word, "31"};
    e2e::Result r = run(d + "/" + c.in, args);
    EXPECT_EQ(r.status, c.status) << c.word << ": " << r.err;
    std::map<std::string, std::string> after = tree(d);
    if (!c.coloured.empty()) {
      EXPECT_EQ(after[c.coloured], kDone) << c.word;
      after[c.coloured] = kText;
    }
    // Nothing else changed, and no scratch file is left anywhere.
    EXPECT_EQ(after, before) << c.word;
    if (c.status == 0)
      EXPECT_EQ(r.err, "") << c.word;
    else
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.word << ": " << r.err;
  }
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
