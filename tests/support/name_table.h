// SPDX-License-Identifier: MIT
// How the names a user types reach host files, asked of the Linux program
// and of the Windows one by one runner: the rows both answer alike, and
// each program's own rows (what only its system has) beside them.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/program.h"
#include "support/host_table.h"

namespace expected {

struct NameCase {
  std::string in;    // the directory the run starts in, below the tree
  std::string word;  // the file word; @ for the tree's own path, as the host spells it
  int status;
  std::string coloured;  // the one file that changes, below the tree
  std::string err;       // a piece of standard error ("" for none at all)
};

// Sixteen directories of eight letters: deeper than a DOS name can reach.
inline const std::string kDeep = [] {
  std::string p = "deep";
  for (int i = 0; i < 16; ++i) p += "/abcdefg" + std::string(1, char('a' + i));
  return p;
}();

// The files of the tree every row starts from, each holding "x\r\n".
inline const std::vector<std::string> kNameTree = {"welcome-bulletin.txt",
                                                   "\xc3\x9cml\xc3\xa4ut.txt",
                                                   "a+b,c;d=e[f]g.txt",
                                                   "a.b.c",
                                                   "temp",
                                                   "one/News.Txt",
                                                   "longfile.nam",
                                                   "BBS/NEWS.TXT",
                                                   kDeep + "/NEWS.TXT"};

// The rows both programs answer alike, "\" between directories.
inline const std::vector<NameCase> kSharedNameCases = {
    {"", "welcome-bulletin.txt", 0, "welcome-bulletin.txt", ""},
    {"", "\xc3\x9cml\xc3\xa4ut.txt", 0, "\xc3\x9cml\xc3\xa4ut.txt", ""},
    {"", "a+b,c;d=e[f]g.txt", 0, "a+b,c;d=e[f]g.txt", ""},
    {"", "temp", 0, "temp", ""},  // the scratch file has a name of its own
    {"",
     "deep\\abcdefga\\abcdefgb\\abcdefgc\\abcdefgd\\abcdefge\\abcdefgf\\abcdefgg\\abcdefgh"
     "\\abcdefgi\\abcdefgj\\abcdefgk\\abcdefgl\\abcdefgm\\abcdefgn\\abcdefgo\\abcdefgp"
     "\\NEWS.TXT",
     0, kDeep + "/NEWS.TXT", ""},
    {"sub", "..\\welcome-bulletin.txt", 0, "welcome-bulletin.txt", ""},
    {"sub", "..\\BBS\\news.txt", 0, "BBS/NEWS.TXT", ""},
    {"sub", "@\\one\\news.txt", 0, "one/News.Txt", ""},
    {"", "LONGFILENAME", 53, "", "DOS would cut the name to 8.3 and take 'longfile.nam'"},
    {"", "none\\NEWS.TXT", 76, "", "there is no directory 'none'"},
    {"", "NOSUCH\\", 76, "", "there is no directory 'NOSUCH'"},
    {"", "one\\none.txt", 53, "", "there is no file 'none.txt'"},
    {"", "*\\NEWS.TXT", 64, "", "Bad file name"},
    {"", "\\AAAAAAAAA\\c:+", 64, "", "Bad file name"},
    {"", "*.none", 64, "", "Bad file name"},
    {"", "CON", 53, "", "'CON' is a"},
    {"", "sub\\NUL", 53, "", "'NUL' is a"},
    {"", "LPT9", 53, "", "device name"},
    {"", "nul.txt", 53, "", "'nul.txt' is a"},
    {"", "AUX", 53, "", "device name"},
    {"", "PRN.DAT", 53, "", "device name"},
    {"", "COM3", 53, "", "device name"},
    {"", "LPT9.X", 53, "", "device name"},
    {"", "Q:NEWS.TXT", 68, "", "Device unavailable"},
    {"", "Q:\\NEWS.TXT", 76, "", "Path not found"},
    {"", "KYBD:", 5, "", "Illegal function call"},
    {"", "LPT1:", 54, "", "Bad file mode"},
    {"", "SCRN:", 54, "", "Bad file mode"},
    {"", "PIPE:", 68, "", "Device unavailable"},
    {"", "COM1:", 68, "", "Device unavailable"},
    {"", "sub", 75, "", "Path/File access error"},
};

// Every entry below `root` with what it holds ("/" for a directory).
inline std::map<std::string, std::string> tree_of(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string path = e.path().string().substr(root.size() + 1);
    entries[path] = e.is_directory() ? "/" : e2e::read_file(e.path().string());
  }
  return entries;
}

struct NameHost {
  Host host;
  // The tree's own path as a word spells it.
  std::function<std::string(const std::string& tree)> spelt;
  // What the program's own rows need in the tree beside kNameTree.
  std::vector<std::string> own_files;
  std::vector<std::string> own_directories;
};

inline void check_name_cases(const NameHost& names, const std::vector<NameCase>& cases) {
  const std::string kText = "x\r\n", kDone = "\x1b[1;31mx\x1b[0m\r\n";
  for (const NameCase& c : cases) {
    std::string d = e2e::temp_directory();
    mkdir((d + "/sub").c_str(), 0755);
    for (const std::string& dir : names.own_directories)
      std::filesystem::create_directories(d + "/" + dir);
    std::vector<std::string> files = kNameTree;
    files.insert(files.end(), names.own_files.begin(), names.own_files.end());
    for (const std::string& f : files) {
      std::filesystem::create_directories(std::filesystem::path(d + "/" + f).parent_path());
      e2e::write_file(d + "/" + f, kText);
    }
    std::map<std::string, std::string> before = tree_of(d);
    std::string word = c.word;
    if (word[0] == '@') word = names.spelt(d) + word.substr(1);
    Ran r = names.host.run(d + "/" + c.in, {word, "31"});
    EXPECT_EQ(r.status, c.status) << c.word << ": " << r.out.substr(0, 300) << r.err;
    std::map<std::string, std::string> after = tree_of(d);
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

}  // namespace expected
