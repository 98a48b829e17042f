// SPDX-License-Identifier: MIT
// huecoat.exe on real files under wine: the same line rules and failures as
// the Linux program, the same bytes, and the same report.
#include <gtest/gtest.h>

#include <regex>

#include "e2e/program.h"
#include "support/command_line_cases.h"
#include "support/end_note_cases.h"
#include "support/expected_output.h"
#include "support/host_table.h"
#include "support/rewrite_cases.h"
#include "wine/wine_run.h"

namespace {

using e2e::exists;
using e2e::read_file;
using e2e::temp_directory;
using e2e::write_file;
using expected::kCredit;

// A macro and not a helper function, because GTEST_SKIP returns from the function it stands in; in
// a helper it would end only the helper and the test would go on. The semicolon comes from the
// place of use.
#define SKIP_WITHOUT_WINE() \
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix"

// True when some entry of `d` begins with ".huecoat-". A directory that cannot be opened also
// gives false, so this shows an absence only for a directory known to exist.
bool has_scratch(const std::string& d) {
  return !wine::scratch_entry(d).empty();
}

TEST(WineRewrite, LineRulesAsOnTheHost) {
  SKIP_WITHOUT_WINE();
  for (const expected::RewriteCase& c : expected::kRewriteCases) {
    // A directory for each case, so that no file or scratch entry of an earlier case can change
    // the outcome of this one.
    std::string d = temp_directory();
    write_file(d + "/news.txt", c.before);
    wine::Result r = wine::run(d, {"news.txt", c.attribute});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(d + "/news.txt"), c.file()) << c.attribute;
    // Compared whole, not searched: any output beyond the credit and the echo fails the case.
    EXPECT_EQ(r.out, kCredit + c.echo());
    EXPECT_FALSE(has_scratch(d));
  }
}

TEST(WineRewrite, FailuresAsOnTheHost) {
  SKIP_WITHOUT_WINE();
  for (const expected::FailureCase& c : expected::kFailureCases) {
    std::string d = temp_directory();
    // Both files are made for every case, whichever of them its words name, so that the checks
    // below also catch a failed run that touched the other one.
    write_file(d + "/news.txt", expected::kKeptTarget);
    write_file(d + "/long.txt", expected::kLongTarget);
    wine::Result r = wine::run(d, c.args);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_NE(r.out.find(expected::report(c.message)), std::string::npos)
        << c.what << ": " << r.out;
    EXPECT_EQ(read_file(d + "/news.txt"), expected::kKeptTarget) << c.what;
    EXPECT_EQ(read_file(d + "/long.txt"), expected::kLongTarget);
    // A failed run removes its scratch file, whether it had made one or not.
    EXPECT_FALSE(has_scratch(d)) << c.what;
  }
}

// The sample bulletin in yellow on blue, through both programs.
TEST(WineRewrite, SampleBulletinIsByteIdenticalToTheLinuxProgram) {
  SKIP_WITHOUT_WINE();
  std::string sample = read_file(std::string(SAMPLES_DIR) + "/NEWS.TXT");
  // With an empty sample the comparison of the two results could pass without showing anything.
  ASSERT_FALSE(sample.empty());
  // Each program rewrites its file in place, so each needs its own copy; in a shared directory the
  // second would start from the first one's result.
  std::string linux_dir = temp_directory(), windows_dir = temp_directory();
  write_file(linux_dir + "/NEWS.TXT", sample);
  write_file(windows_dir + "/NEWS.TXT", sample);
  e2e::Result host = e2e::run(linux_dir, {"NEWS.TXT", "33;44"});
  wine::Result exe = wine::run(windows_dir, {"NEWS.TXT", "33;44"});
  EXPECT_EQ(exe.status, 0);
  EXPECT_EQ(host.status, 0);
  EXPECT_EQ(read_file(windows_dir + "/NEWS.TXT"), read_file(linux_dir + "/NEWS.TXT"));
  EXPECT_EQ(exe.out, host.out);
  // Two programs that both left the file alone would pass the comparison above; this makes sure
  // that it was coloured.
  EXPECT_NE(read_file(windows_dir + "/NEWS.TXT"), sample);
}

TEST(WineErrorStop, ReportBytesStatusAndStableOffsets) {
  SKIP_WITHOUT_WINE();
  std::string d = temp_directory();
  write_file(d + "/long.txt", std::string(81, 'x'));
  const std::regex report(expected::kReportPattern);
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string message;
  } cases[] = {
      {{"none.txt", "31"}, 53, "File not found"},
      {{"long.txt", "1;33"}, 5, "Illegal function call"},
      {{"nodir\\none.txt", "31"}, 76, "Path not found"},
  };
  std::string offsets[3];
  for (int i = 0; i < 3; ++i) {
    // The first pass records the offset and the second is held against it. Both use the same
    // directory, so the second sees what the first left there.
    for (int repeat = 0; repeat < 2; ++repeat) {
      wine::Result r = wine::run(d, cases[i].words);
      // Takes away a TEMP that the run may have left, so that the next run does not meet it; when
      // there is none the call fails, which does not matter.
      unlink((d + "/TEMP").c_str());
      EXPECT_EQ(r.status, cases[i].status);
      // Has to end the test on a mismatch: if the output were shorter than the credit, the substr
      // on the next line would throw.
      ASSERT_EQ(r.out.substr(0, kCredit.size()), kCredit);
      // A named string, since the matches in `m` point into it and are read after the call to
      // regex_match.
      std::string rest = r.out.substr(kCredit.size());
      std::smatch m;
      ASSERT_TRUE(std::regex_match(rest, m, report)) << rest;
      EXPECT_EQ(m[1].str(), cases[i].message);
      if (repeat == 0) offsets[i] = m[3].str();
      EXPECT_EQ(m[3].str(), offsets[i]) << "the same call site keeps its offset";
    }
  }
  // A missing file (53) and a missing directory (76) differ in message and status but share one
  // offset, so they are reported from the same call site; the illegal call (5) comes from another.
  EXPECT_NE(offsets[0], offsets[1]);
  EXPECT_EQ(offsets[0], offsets[2]);
}

TEST(WineErrorStop, No87ComesFirst) {
  SKIP_WITHOUT_WINE();
  std::string d = temp_directory();
  write_file(d + "/n.txt", "x\r\n");
  // The leading blanks of the value are dropped and the rest is printed as a line before the
  // credit: "  x" gives "x\r\n", the 3 bytes added to the credit's length. A value of blanks alone
  // prints nothing, so there the credit comes first.
  EXPECT_EQ(wine::run(d, {"n.txt", "31"}, {"NO87=  x"}).out.substr(0, 3 + kCredit.size()),
            "x\r\n" + kCredit);
  EXPECT_EQ(wine::run(d, {"n.txt", "31"}, {"NO87=  "}).out.substr(0, kCredit.size()), kCredit);
}

}  // namespace

namespace {

// A tail of exactly one option is answered; nothing else is touched.
TEST(WineOptions, VersionAndHelpAreAnsweredAlone) {
  SKIP_WITHOUT_WINE();
  std::string d = temp_directory();
  wine::Result version = wine::run(d, {"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 can match only at the start, so this asks whether the output begins with
  // the text.
  EXPECT_EQ(version.out.rfind("huecoat " HUECOAT_VERSION "\r\nCopyright", 0), 0u) << version.out;
  wine::Result help = wine::run(d, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("PowerShell ends a command at ';'"), std::string::npos) << help.out;
  // After --, it is the run's target name.
  wine::Result run = wine::run(d, {"--", "--help", "31"});
  // 53 is the status of a file not found, which shows that --help was looked up as a name and not
  // answered.
  EXPECT_EQ(run.status, 53) << run.out;
  EXPECT_FALSE(has_scratch(d));
}

}  // namespace

namespace {

// The command line as on Linux, and the wildcards that cmd leaves to the
// program: each case with the files it colours and its status.
TEST(WineCommandLine, SeveralFilesWildcardsOptionsAndRefusals) {
  SKIP_WITHOUT_WINE();
  const std::string text = "one\r\ntwo\r\n";
  // Each line is decorated by itself, with its line end outside the decoration.
  auto coloured = [](const std::string& attribute) {
    return expected::decorated(attribute, "one") + "\r\n" + expected::decorated(attribute, "two") +
           "\r\n";
  };
  // An empty `coloured` means that all three files must stay as they were. So in "one failed file"
  // A.TXT is not coloured either, though it exists, and the status is 2, not the 53 that a single
  // missing file gives. "*.TXT" takes in -C.TXT as a file, not as an option, while "?.TXT" stands
  // for one character before the dot and leaves it out, so that case names it after --.
  struct Case {
    const char* what;
    std::vector<std::string> words;
    int status;
    std::vector<std::string> coloured;  // with the last word's or -a's colour: 31
  } cases[] = {
      {"two files", {"A.TXT", "B.TXT", "31"}, 0, {"A.TXT", "B.TXT"}},
      {"a wildcard", {"*.TXT", "31"}, 0, {"A.TXT", "B.TXT", "-C.TXT"}},
      {"a wildcard and a file", {"?.TXT", "--", "-C.TXT", "31"}, 0, {"A.TXT", "B.TXT", "-C.TXT"}},
      {"the colour first", {"-a", "31", "B.TXT", "A.TXT"}, 0, {"A.TXT", "B.TXT"}},
      {"a name beginning with -", {"--", "-C.TXT", "31"}, 0, {"-C.TXT"}},
      {"a pattern that matches nothing", {"NO*.TXT", "A.TXT", "31"}, 2, {}},
      {"a forgotten ';'", {"A.TXT", "33", "44"}, 2, {}},
      {"no attribute text", {"A.TXT", "red"}, 2, {}},
      {"an unknown option", {"-x", "A.TXT", "31"}, 2, {}},
      {"one failed file", {"A.TXT", "NONE", "31"}, 2, {}},
  };
  for (const Case& c : cases) {
    std::string d = temp_directory();
    for (const char* name : {"A.TXT", "B.TXT", "-C.TXT"}) write_file(d + "/" + name, text);
    wine::Result r = wine::run(d, c.words);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.out;
    for (const char* name : {"A.TXT", "B.TXT", "-C.TXT"}) {
      bool wanted = std::find(c.coloured.begin(), c.coloured.end(), name) != c.coloured.end();
      EXPECT_EQ(read_file(d + "/" + name), wanted ? coloured("31") : text)
          << c.what << ": " << name;
    }
    // Status 2 is a refusal of the whole command line: nothing goes to standard output, not even
    // the credit.
    if (c.status == 2) {
      EXPECT_EQ(r.out, "") << c.what;
    }
    EXPECT_FALSE(has_scratch(d)) << c.what;
  }
}

}  // namespace

namespace {

// Fits the Windows program to the interface of the shared tables. The callbacks capture nothing,
// so the returned Host depends on no local of this function and can be copied freely.
expected::Host windows_program() {
  expected::Host host;
  host.run = [](const std::string& d, const std::vector<std::string>& words) {
    // Typed as a user types them: a word with a blank in quotes.
    std::vector<std::string> typed;
    // The words are later joined with single blanks and nothing is quoted there, so "A B.TXT"
    // without quotes would reach the program as two words. Only a blank brings quotes: an empty
    // word or one holding a quote is passed as it stands.
    for (const std::string& w : words)
      typed.push_back(w.find(' ') == std::string::npos ? w : "\"" + w + "\"");
    wine::Result r = wine::run_utf8(d, typed);
    return expected::Ran{r.status, r.out, r.err};
  };
  host.quote = '"';
  host.line_end = "\r\n";
  host.scratch_left = has_scratch;
  return host;
}

// The command lines of the shared tables, through the Windows program.
TEST(WineCommandLine, TableOfCases) {
  SKIP_WITHOUT_WINE();
  expected::check_command_line_cases(windows_program());
}

TEST(WineCommandLine, OneAnswerOnEveryHost) {
  SKIP_WITHOUT_WINE();
  expected::check_one_answer_cases(windows_program());
}

TEST(WineCommandLine, NotesOfWhatACallerWillSee) {
  SKIP_WITHOUT_WINE();
  expected::check_end_note_cases(windows_program());
}

}  // namespace
