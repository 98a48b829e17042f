// How the file word reaches a host file, on a small tree of real entries.
#include "platform/posix/host_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/host/dos_names.h"

namespace huecoat {
namespace {

// Each test gets its own tree in a fresh temporary directory, which becomes the current directory
// because the table's words are mostly relative. The current directory belongs to the whole
// process, so TearDown has to put it back.
class ResolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/hpathXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Taken before the chdir below, since TearDown returns here. getcwd gives null if the path
    // does not fit, and a fatal failure in SetUp makes gtest skip the test body.
    ASSERT_NE(getcwd(start_, sizeof start_), nullptr);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    // mkdir makes no parents, so "deep" has to come before "deep/Sub".
    for (const char* d : {"Bbs", "two", "deep", "deep/Sub"}) ASSERT_EQ(mkdir(d, 0700), 0);
    // The two files in "two" differ only in case, so the tree needs a file system that tells case
    // apart; otherwise they would be one entry and the ambiguous row would fail. "con.txt" really
    // exists, which shows that a device name is refused even when an entry bears it.
    for (const char* f : {"Bbs/News.txt", "Bbs/Cutnamel.txt", "plain", "longfile.nam",
                          "welcome-bulletin.txt", "\xc3\x9cml+a,u;t=[x].txt", "two/News.txt",
                          "two/NEWS.TXT", "con.txt", "a*b", "deep/Sub/x"})
      std::ofstream(f) << "x";
  }
  void TearDown() override {
    // Leaves the tree before deleting it, so that the process does not stay in a directory that is
    // gone.
    ASSERT_EQ(chdir(start_), 0);
    std::string command = "rm -rf '" + root_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  // Absolute, so it still names the tree after the chdir back, and it also serves the absolute
  // names in the test.
  std::string root_;
  char start_[4096];
};

TEST_F(ResolveTest, EachWordByTheTable) {
  struct Case {
    // A std::string and not a char pointer, because the 300-byte word is built at run time.
    std::string word;
    NameVerdict verdict;
    std::string path;  // kFound: the path; otherwise a piece of the reason
  } cases[] = {
      {"Bbs/News.txt", NameVerdict::kFound, "Bbs/News.txt"},  // the same spelling
      {"BBS/NEWS.TXT", NameVerdict::kFound, "Bbs/News.txt"},  // the one entry in another case
      {"BBS\\NEWS.TXT", NameVerdict::kFound, "Bbs/News.txt"},
      // A longer name is never cut to 8.3: the reason names what DOS takes.
      {"bbs/cutnamelonger.txtx", NameVerdict::kNotFound, "and take 'Cutnamel.txt'"},
      {"LONGFILENAME", NameVerdict::kNotFound, "and take 'longfile.nam'"},
      {"LONGFILENAME/x", NameVerdict::kNoPath, "and take 'longfile.nam'"},
      {"nosuchlongname.txt", NameVerdict::kNotFound, "current directory, in any case"},
      {"BBS/NEWS.TXT.", NameVerdict::kFound, "Bbs/News.txt"},  // DOS drops the final dot
      {"Bbs/News.txt  ", NameVerdict::kFound, "Bbs/News.txt"},
      {"welcome-bulletin.txt", NameVerdict::kFound, "welcome-bulletin.txt"},
      {"\xc3\x9cml+a,u;t=[x].txt", NameVerdict::kFound, "\xc3\x9cml+a,u;t=[x].txt"},
      {"a*b", NameVerdict::kFound, "a*b"},
      {"two/NEWS.TXT", NameVerdict::kFound, "two/NEWS.TXT"},  // exact spelling wins
      {"two/news.txt", NameVerdict::kBadName, "'NEWS.TXT' and 'News.txt' in 'two'"},
      {"Bbs/../plain", NameVerdict::kFound, "Bbs/../plain"},
      {"Bbs\\..\\plain", NameVerdict::kFound, "Bbs/../plain"},
      {"C:Bbs\\News.txt", NameVerdict::kFound, "Bbs/News.txt"},
      {"deep/sub/X", NameVerdict::kFound, "deep/Sub/x"},
      {"Bbs/", NameVerdict::kFound, "Bbs/"},
      {"NONE/NEWS.TXT", NameVerdict::kNoPath, "no directory 'NONE' in the current directory"},
      {"plain/NEWS.TXT", NameVerdict::kNoPath, "'plain' is not a directory"},
      {"Bbs/missing.txt", NameVerdict::kNotFound, "no file 'missing.txt' in 'Bbs'"},
      {"*.none", NameVerdict::kBadName, "no file matches '*.none'"},
      {std::string(300, 'n'), NameVerdict::kBadName, "is 300 bytes long"},
      {"CON", NameVerdict::kNotFound, "DOS device name"},
      {"con.txt", NameVerdict::kNotFound, "DOS device name"},
      {"Bbs/COM9", NameVerdict::kNotFound, "DOS device name"},
      {"LPT5:", NameVerdict::kNotFound, "DOS device name"},
      {"nul:", NameVerdict::kNotFound, "DOS device name"},
      {"KYBD:", NameVerdict::kAsTyped, ""},  // the run's own devices
      {"lpt1:", NameVerdict::kAsTyped, ""},
      {"D:NEWS.TXT", NameVerdict::kAsTyped, ""},  // another drive: the run says
      {"D:\\NEWS.TXT", NameVerdict::kAsTyped, ""},
  };
  for (const Case& c : cases) {
    HostName got = resolve_file_word(c.word);
    EXPECT_EQ(int(got.verdict), int(c.verdict)) << c.word << ": " << got.reason;
    // A found path must match whole, with the spelling on disk; a reason need only contain the
    // given piece, so its other wording may change.
    if (c.verdict == NameVerdict::kFound)
      EXPECT_EQ(got.path, c.path) << c.word;
    else
      EXPECT_NE(got.reason.find(c.path), std::string::npos) << c.word << ": " << got.reason;
  }
  // An absolute name, and one from the root's drive.
  EXPECT_EQ(resolve_file_word(root_ + "/BBS/news.txt").path, root_ + "/Bbs/News.txt");
  // With a root of /tmp/hpathAb12Cd this becomes C:\tmp\hpathAb12Cd\Bbs\NEWS.TXT once the loop has
  // turned the root's own slashes. The expected path has no drive and has host slashes again.
  std::string dos = "C:" + root_ + "\\Bbs\\NEWS.TXT";
  for (char& ch : dos)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(resolve_file_word(dos).path, root_ + "/Bbs/News.txt");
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
  // Unlike dos_component, the typed form lets characters past the eighth run on into the
  // extension: LONGFILE, then NAM, with the last E dropped. That is why the table above expects
  // 'longfile.nam' in the reason for LONGFILENAME.
  EXPECT_EQ(dos_typed_component("LONGFILENAME"), "LONGFILE.NAM");
}

// Here a name that is too long is refused, not cut: nine characters in the base, four in the
// extension, a second dot or nothing before the dot all fail. Case is kept, while trailing blanks
// and one final dot go.
TEST(DosSpelling, OnlyAnEightThreeNameAsTyped) {
  struct Case {
    const char* in;
    const char* form;  // nullptr: no DOS spelling
  } cases[] = {
      {"NEWS.TXT", "NEWS.TXT"},
      {"news.txt  ", "news.txt"},
      {"NEWS.", "NEWS"},
      {"NEWS.TXT.", "NEWS.TXT"},
      {"ABCDEFGH.ABC", "ABCDEFGH.ABC"},
      {"A", "A"},
      {"ABCDEFGHI", nullptr},
      {"NEWS.TEXT", nullptr},
      {"A.B.C", nullptr},
      {".profile", nullptr},
      {"", nullptr},
      {"   ", nullptr},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so that a form left from an earlier row cannot satisfy this one.
    std::string form;
    bool spelt = is_dos_spelling(c.in, &form);
    EXPECT_EQ(spelt, c.form != nullptr) << "'" << c.in << "'";
    // The EXPECT above does not stop the loop, so a row wrongly accepted would arrive here with a
    // null form to compare against. For a refused name nothing is asked of the output string.
    if (spelt && c.form != nullptr) {
      EXPECT_EQ(form, c.form) << c.in;
    }
  }
}

}  // namespace
}  // namespace huecoat
