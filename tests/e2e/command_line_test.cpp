// SPDX-License-Identifier: MIT
// Several files in one command, and the line on standard error that a
// failed run ends with.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/program.h"
#include "support/command_line_cases.h"
#include "support/end_note_cases.h"
#include "support/expected_output.h"
#include "support/host_table.h"

namespace {

using expected::decorated;
using expected::kCredit;

const std::string kText = "one\r\ntwo\r\n";
std::string coloured(const std::string& attribute) {
  return decorated(attribute, "one") + "\r\n" + decorated(attribute, "two") + "\r\n";
}

// Each file is coloured as it would be alone; a failure stops only its own
// file; the status is the first failed file's; the failed ones are named.
TEST(SeveralFiles, EachFileItsOwnRun) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> coloured, untouched;
    std::string summary;
  } cases[] = {
      {"two files", {"A.TXT", "B.TXT", "31"}, 0, {"A.TXT", "B.TXT"}, {}, ""},
      {"padded, lower case",
       {"a.txt", "b.txt", "c.txt", "33;44"},
       0,
       {"A.TXT", "B.TXT", "C.TXT"},
       {},
       ""},
      {"first failure decides",
       {"WIDE.TXT", "A.TXT", "WIDE2.TXT", "33;44"},
       5,
       {"A.TXT"},
       {"WIDE.TXT"},
       "huecoat: 2 of 3 files failed: WIDE.TXT WIDE2.TXT\n"},
      // A copy that fails leaves no temp to stop the next file.
      {"after a failed copy",
       {"WIDE.TXT", "A.TXT", "B.TXT", "33;44"},
       5,
       {"A.TXT", "B.TXT"},
       {"WIDE.TXT"},
       "huecoat: 1 of 3 files failed: WIDE.TXT\n"},
  };
  for (const Case& c : cases) {
    std::string d = e2e::temp_directory();
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) e2e::write_file(d + "/" + name, kText);
    const std::string wide = std::string(81, 'w') + "\r\n";
    e2e::write_file(d + "/WIDE.TXT", wide);
    e2e::write_file(d + "/WIDE2.TXT", wide);
    e2e::Result r = e2e::run(d, c.args);
    EXPECT_EQ(r.status, c.status) << c.what;
    const std::string attribute = c.args.back() == "31" ? "31" : "33;44";
    for (const std::string& name : c.coloured)
      EXPECT_EQ(e2e::read_file(d + "/" + name), coloured(attribute)) << c.what << ": " << name;
    if (!c.untouched.empty()) {
      EXPECT_EQ(e2e::read_file(d + "/WIDE.TXT"), wide) << c.what;
    }
    // Each run shows its own credit on standard output.
    size_t credits = 0;
    for (size_t at = r.out.find(kCredit); at != std::string::npos; at = r.out.find(kCredit, at + 1))
      ++credits;
    EXPECT_EQ(credits, c.args.size() - 1) << c.what;
    ASSERT_GE(r.err.size(), c.summary.size()) << c.what;
    EXPECT_EQ(r.err.substr(r.err.size() - c.summary.size()), c.summary) << c.what;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "") << c.what;
    }
  }
}

// The same file under several names (spelling, path, a link, a glob that
// meets a link) is coloured once; each repeat is named, and is no failure.
TEST(SeveralFiles, SameFileUnderAnotherNameIsColouredOnce) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"NEWS.TXT", "NEWS.TXT", "33;44"},
       0,
       "huecoat: NEWS.TXT: the same file as NEWS.TXT, which is coloured once only\n"},
      {{"NEWS.TXT", "news.txt", "./NEWS.TXT", "SUB/../NEWS.TXT", "33;44"},
       0,
       "huecoat: news.txt: the same file as NEWS.TXT, which is coloured once only\n"
       "huecoat: ./NEWS.TXT: the same file as NEWS.TXT, which is coloured once only\n"
       "huecoat: SUB/../NEWS.TXT: the same file as NEWS.TXT, which is coloured once only\n"},
      {{"LINK.TXT", "NEWS.TXT", "A.TXT", "33;44"},
       0,
       "huecoat: NEWS.TXT: the same file as LINK.TXT, which is coloured once only\n"},
      // A file that failed is not tried again under another name.
      {{"WIDE.TXT", "wide.txt", "NEWS.TXT", "33;44"},
       5,
       "huecoat: wide.txt: the same file as WIDE.TXT, which is coloured once only\n"
       "huecoat: 1 of 3 files failed: WIDE.TXT\n"},
  };
  for (const Case& c : cases) {
    std::string d = e2e::temp_directory();
    e2e::write_file(d + "/NEWS.TXT", kText);
    e2e::write_file(d + "/A.TXT", kText);
    e2e::write_file(d + "/WIDE.TXT", std::string(81, 'w') + "\r\n");
    ASSERT_EQ(symlink("NEWS.TXT", (d + "/LINK.TXT").c_str()), 0);
    ASSERT_EQ(mkdir((d + "/SUB").c_str(), 0755), 0);
    e2e::Result r = e2e::run(d, c.args);
    std::string what = c.args[1];
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(e2e::read_file(d + "/NEWS.TXT"), coloured("33;44")) << what;
    size_t at = r.err.find("line 1: ");  // the failed file's own line comes first
    EXPECT_EQ(at == std::string::npos ? r.err : r.err.substr(r.err.find('\n', at) + 1), c.err)
        << what;
    EXPECT_FALSE(e2e::exists(d + "/temp")) << what;
  }
}

// A name reaches standard error as text of the user's character set only:
// C1 controls (0x9B CSI, 0x9D OSC, 0x9C ST), which an 8-bit terminal obeys,
// and bytes that are no text in the locale show as '?'; letters pass.
TEST(Diagnostic, NamesShowOnlyTextOfTheUsersCharacterSet) {
  const std::string osc =
      "\x9d"
      "2;PWNED\x9c.TXT";
  struct Case {
    const char* locale;
    std::string name, shown;
  } cases[] = {
      {"C", osc, "?2;PWNED?.TXT"},
      {"C.UTF-8", osc, "?2;PWNED?.TXT"},
      {"C.UTF-8",
       "\xc2\x9d"
       "2;X\xc2\x9c.TXT",
       "??2;X??.TXT"},
      {"C.UTF-8", "\xe9\x80.TXT", "??.TXT"},
      {"C.UTF-8", "CAF\xc3\xa9.TXT", "CAF\xc3\xa9.TXT"},
      {"C", "CAF\xe9.TXT", "CAF\xe9.TXT"},
  };
  for (const Case& c : cases) {
    std::string d = e2e::temp_directory();
    e2e::write_file(d + "/A.TXT", kText);
    e2e::Result r = e2e::run(d, {c.name, "A.TXT", "31"}, {std::string("LC_ALL=") + c.locale});
    EXPECT_EQ(r.status, 2) << c.shown;
    EXPECT_EQ(r.err, "huecoat: " + c.shown +
                         " is no file\nhuecoat: nothing was coloured\nTry 'huecoat --help'.\n")
        << c.locale << " " << c.shown;
  }
  // A directory's name, in the reason a name is refused.
  std::string d = e2e::temp_directory();
  ASSERT_EQ(mkdir((d + "/x\x9b"
                       "2J")
                      .c_str(),
                  0755),
            0);
  e2e::Result r = e2e::run(d,
                           {"x\x9b"
                            "2J/NONE.TXT",
                            "31"},
                           {"LC_ALL=C"});
  EXPECT_EQ(r.status, 53);
  EXPECT_EQ(r.err.find('\x9b'), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("in 'x?2J'"), std::string::npos) << r.err;
  // A failed run's line, with standard output no terminal, still shows
  // the name in the user's character set: U+0151 is C5 91, whose second
  // byte is a C1 control to an 8-bit terminal.
  ASSERT_EQ(mkdir((d + "/x\xc5\x91").c_str(), 0755), 0);
  for (const Case& c : {Case{"C.UTF-8", "", "in 'x\xc5\x91'"}, Case{"C", "", "in 'x\xc5?'"}}) {
    r = e2e::run(d, {"x\xc5\x91/NONE.TXT", "31"}, {std::string("LC_ALL=") + c.locale});
    EXPECT_EQ(r.status, 53) << c.locale;
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << c.locale << ": " << r.err;
  }
}

// Every word is checked before any file is coloured: a word that names no
// regular file, or a last word that is no attribute text, and nothing is
// touched; the words at fault are named, with the form that was meant.
TEST(SeveralFiles, CheckedBeforeAnyIsColoured) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"a forgotten ';'",
       {"NEWS.TXT", "33", "44"},
       "huecoat: 33 is no file; to give two colour numbers write '33;44'\n"},
      {"three numbers",
       {"NEWS.TXT", "1", "33", "44"},
       "huecoat: 1 is no file; to give three colour numbers write '1;33;44'\n"
       "huecoat: 33 is no file; to give three colour numbers write '1;33;44'\n"},
      {"a missing one in between",
       {"A.TXT", "MISSING.TXT", "B.TXT", "31"},
       "huecoat: MISSING.TXT is no file\n"},
      {"a directory", {"A.TXT", "SUB", "31"}, "huecoat: SUB is no file\n"},
      // find . -exec huecoat {} +: the last file became the colour.
      {"a file name last",
       {"./A.TXT", "./SUB/C.TXT", "./B.TXT"},
       "huecoat: './B.TXT' is no attribute text: give SGR numbers separated by ';', as in "
       "'33;44'; with the colour first, every word is a file: huecoat -a 31 FILE...\n"},
      {"a name holding terminal controls",
       {"\x1b]0;X\x07.TXT", "A.TXT", "31"},
       "huecoat: ?]0;X?.TXT is no file\n"},
  };
  for (const Case& c : cases) {
    std::string d = e2e::temp_directory();
    mkdir((d + "/SUB").c_str(), 0700);
    for (const char* name : {"NEWS.TXT", "A.TXT", "B.TXT", "SUB/C.TXT"})
      e2e::write_file(d + "/" + name, kText);
    e2e::Result r = e2e::run(d, c.args);
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, c.err + "huecoat: nothing was coloured\nTry 'huecoat --help'.\n") << c.what;
    for (const char* name : {"NEWS.TXT", "A.TXT", "B.TXT", "SUB/C.TXT"})
      EXPECT_EQ(e2e::read_file(d + "/" + name), kText) << c.what << ": " << name;
    EXPECT_FALSE(e2e::exists(d + "/temp")) << c.what;
  }
  // The words are found as a run finds its file: in any case.
  std::string d = e2e::temp_directory();
  e2e::write_file(d + "/NEWS.TXT", kText);
  e2e::write_file(d + "/B.TXT", kText);
  e2e::Result r = e2e::run(d, {"news.txt", "b.txt", "31"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(e2e::read_file(d + "/NEWS.TXT"), coloured("31"));
}

// Each word is a file of its own: a blank is part of its name, and never
// makes the file that its first part names the target.
TEST(SeveralFiles, FileWordWithABlankIsOneFile) {
  std::string d = e2e::temp_directory();
  for (const char* name : {"MY", "My File.txt", "B.TXT"}) e2e::write_file(d + "/" + name, kText);
  e2e::Result r = e2e::run(d, {"My File.txt", "B.TXT", "31"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(e2e::read_file(d + "/MY"), kText);
  EXPECT_EQ(e2e::read_file(d + "/My File.txt"), coloured("31"));
  EXPECT_EQ(e2e::read_file(d + "/B.TXT"), coloured("31"));
  EXPECT_EQ(r.err, "");
}

// One or two words stay the DOS command tail: a blank inside one word
// still splits it.
TEST(SeveralFiles, EachWordIsOneWord) {
  std::string d = e2e::temp_directory();
  e2e::write_file(d + "/A.TXT", kText);
  e2e::write_file(d + "/A.TXT 31", kText);
  // One word is a file alone, never split at its blank.
  e2e::Result r = e2e::run(d, {"A.TXT 31"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "huecoat: 'A.TXT 31' is one word, a FILE with no ATTRIBUTES; to colour A.TXT give "
            "FILE and ATTRIBUTES as two words: huecoat A.TXT 31\nTry 'huecoat --help'.\n");
  EXPECT_EQ(e2e::read_file(d + "/A.TXT"), kText);
  // A file word holds its blanks.
  r = e2e::run(d, {"A.TXT 31", "32"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(e2e::read_file(d + "/A.TXT 31"), coloured("32"));
  EXPECT_EQ(e2e::read_file(d + "/A.TXT"), kText);
  // A blank is no part of an attribute text: refused, nothing touched.
  r = e2e::run(d, {"A.TXT", "31 44"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(e2e::read_file(d + "/A.TXT"), kText);
}

// The diagnostic: the file as typed, the line where the failure is about
// one, the message, and what helps. Standard output keeps the report alone.
TEST(Diagnostic, NamesFileLineAndWhatHappened) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string err;  // with @ for the working directory
  } cases[] = {
      {"missing",
       {"none.txt", "31"},
       53,
       "huecoat: none.txt: File not found: there is no file 'none.txt' in the current "
       "directory, in any case\n"},
      {"terminal controls in the name",
       {"\x1b]52;c;eA==\x07\x7f.TXT", "31"},
       53,
       "huecoat: ?]52;c;eA==??.TXT: File not found: there is no file '?]52;c;eA==??.TXT' in "
       "the current directory, in any case\n"},
      {"two case variants",
       {"News.txt", "31"},
       64,
       "huecoat: News.txt: Bad file name: 'News.txt' could be any of 'NEWS.TXT' and 'news.txt' "
       "in the current directory, which differ only in case; name one exactly\n"},
      {"a missing directory",
       {"BBS/NEWS.TXT", "31"},
       76,
       "huecoat: BBS/NEWS.TXT: Path not found: there is no directory 'BBS' in the current "
       "directory\n"},
      {"a device name",
       {"NUL.TXT", "31"},
       53,
       "huecoat: NUL.TXT: File not found: 'NUL.TXT' is a DOS device name, which names a device "
       "on DOS and Windows, never a file\n"},
      {"no arguments", {}, 2, "huecoat: no FILE and ATTRIBUTES given\nTry 'huecoat --help'.\n"},
      {"no blank",
       {"NEWS.TXT"},
       2,
       "huecoat: FILE and ATTRIBUTES are both needed, as in huecoat NEWS.TXT 31\n"
       "Try 'huecoat --help'.\n"},
      {"too wide",
       {"wide.txt", "33;44"},
       5,
       "huecoat: wide.txt: line 2: Illegal function call: the line is longer than 80 characters, "
       "the most that padding to 80 columns allows (ATTRIBUTES of 3 or more characters)\n"},
      // A file with CR line ends anywhere keeps the DOS rules: LF alone
      // ends no line there.
      {"too wide, LF line ends in a DOS file",
       {"unix.txt", "1;33"},
       5,
       "huecoat: unix.txt: line 1: Illegal function call: the line is longer than 80 characters, "
       "the most that padding to 80 columns allows (ATTRIBUTES of 3 or more characters); the "
       "file has Unix line ends (LF), and DOS lines end with CR LF: convert it first, e.g. with "
       "unix2dos\n"},
      {"too long",
       {"long.txt", "31"},
       5,
       "huecoat: long.txt: line 1: Illegal function call: the line, with its colour sequences, "
       "is longer than 32767 bytes\n"},
  };
  for (const Case& c : cases) {
    std::string d = e2e::temp_directory();
    e2e::write_file(d + "/WIDE.TXT", "ok\r\n" + std::string(81, 'w') + "\r\n");
    e2e::write_file(d + "/UNIX.TXT", "ok\n" + std::string(81, 'w') + "\r\n");
    e2e::write_file(d + "/LONG.TXT", std::string(40000, 'l') + "\r\n");
    e2e::write_file(d + "/NEWS.TXT", kText);
    e2e::write_file(d + "/news.txt", kText);
    e2e::Result r = e2e::run(d, c.args);
    EXPECT_EQ(r.status, c.status) << c.what;
    std::string want = c.err;
    if (size_t at = want.find('@'); at != std::string::npos) want.replace(at, 1, d);
    EXPECT_EQ(r.err, want) << c.what;
    EXPECT_EQ(r.out.find("huecoat:"), std::string::npos) << c.what;
  }
}

TEST(Diagnostic, NoneAfterANormalRun) {
  std::string d = e2e::temp_directory();
  e2e::write_file(d + "/NEWS.TXT", kText);
  e2e::Result r = e2e::run(d, {"NEWS.TXT", "31"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

}  // namespace

namespace {

// -o: a read-only source is only read; the output that exists keeps its
// rights, and a link to it stays a link to the coloured file.
TEST(CommandLine, OutputIsReplacedAsATargetIs) {
  std::string d = e2e::temp_directory();
  e2e::write_file(d + "/NEWS.TXT", expected::kPlainText);
  e2e::write_file(d + "/OUT.ANS", "old\r\n");
  chmod((d + "/NEWS.TXT").c_str(), 0444);
  chmod((d + "/OUT.ANS").c_str(), 0640);
  ASSERT_EQ(symlink("OUT.ANS", (d + "/LINK.ANS").c_str()), 0);
  e2e::Result r = e2e::run(d, {"-q", "-o", "LINK.ANS", "NEWS.TXT", "31"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(e2e::read_file(d + "/NEWS.TXT"), expected::kPlainText);
  EXPECT_EQ(e2e::read_file(d + "/OUT.ANS"), expected::coloured_text("31"));
  struct stat st;
  ASSERT_EQ(lstat((d + "/OUT.ANS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(lstat((d + "/LINK.ANS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace

namespace {

expected::Host linux_program() {
  expected::Host host;
  host.run = [](const std::string& d, const std::vector<std::string>& words) {
    e2e::Result r = e2e::run(d, words);
    return expected::Ran{r.status, r.out, r.err};
  };
  host.line_end = "\n";
  host.scratch_left = [](const std::string& d) { return e2e::exists(d + "/temp"); };
  return host;
}

// The command lines of the shared tables, through the Linux program.
TEST(CommandLine, TableOfCases) {
  expected::check_command_line_cases(linux_program());
}

TEST(CommandLine, OneAnswerOnEveryHost) {
  expected::check_one_answer_cases(linux_program());
}

TEST(CommandLine, NotesOfWhatACallerWillSee) {
  expected::check_end_note_cases(linux_program());
}

}  // namespace
