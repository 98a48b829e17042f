// SPDX-License-Identifier: MIT
// One runner for the host-only tables, run against the Linux program and
// against the Windows one: each program's suite gives its launcher and the
// line end its standard error writes, and the rows are asked alike.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/program.h"
#include "support/command_line_cases.h"
#include "support/expected_output.h"

namespace expected {

// What a run of a program gave.
struct Ran {
  int status = -1;
  std::string out, err;
};
struct Host {
  // Runs the program in `directory` on these words.
  std::function<Ran(const std::string& directory, const std::vector<std::string>& words)> run;
  // How the program ends a line of its own text ("\n", "\r\n").
  std::string line_end;
  // The quote the host's shell takes a word with a ';' or a blank in.
  char quote = '\'';
  // Whether a scratch file is left in `directory`.
  std::function<bool(const std::string& directory)> scratch_left;
};

// Text read back with "\n" line ends.
inline std::string lf_lines(const std::string& text, const std::string& line_end) {
  if (line_end == "\n") return text;
  std::string lines;
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, line_end.size(), line_end) == 0) {
      lines += '\n';
      at += line_end.size();
    } else {
      lines += text[at++];
    }
  }
  return lines;
}

// An expected text with the words a user would type quoted by the host.
inline std::string typed_for(std::string text, const Host& host) {
  for (char& c : text)
    if (c == '\x01' || c == '\x02') c = host.quote;
  return text;
}

// A fresh directory laid out with kStartFiles and an empty SUB.
inline std::string start_directory() {
  std::string d = e2e::temp_directory();
  mkdir((d + "/SUB").c_str(), 0700);
  mkdir((d + "/LONGDIRE.CTO").c_str(), 0700);
  for (const StartFile& f : kStartFiles) e2e::write_file(d + "/" + f.name, f.bytes);
  for (const char* read_only : {"/RO.TXT", "/RO.ANS"}) chmod((d + read_only).c_str(), 0444);
  return d;
}

// Every file as the case leaves it: the changed ones as it says, the rest
// as they started.
inline void expect_files(const std::string& d, const std::string& what,
                         const std::vector<StartFile>& changed) {
  for (const StartFile& f : kStartFiles) {
    std::string want = f.bytes;
    for (const StartFile& c : changed)
      if (c.name == f.name) want = c.bytes;
    EXPECT_EQ(e2e::read_file(d + "/" + f.name), want) << what << ": " << f.name;
  }
  for (const StartFile& made : changed) {
    bool started = false;
    for (const StartFile& f : kStartFiles) started |= f.name == made.name;
    if (!started) {
      EXPECT_EQ(e2e::read_file(d + "/" + made.name), made.bytes) << what;
    }
  }
}

inline void check_command_line_cases(const Host& host) {
  for (const CommandLineCase& c : kCommandLineCases) {
    std::string d = start_directory();
    Ran r = host.run(d, c.words);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    expect_files(d, c.what, c.changed);
    for (const std::string& name : c.absent) EXPECT_FALSE(e2e::exists(d + "/" + name)) << c.what;
    EXPECT_EQ(lf_lines(r.err, host.line_end), typed_for(c.err, host)) << c.what;
    using Out = CommandLineCase::Out;
    switch (c.out) {
      case Out::kEmpty:
        EXPECT_EQ(r.out, "") << c.what;
        break;
      case Out::kCreditFirst:
        EXPECT_EQ(r.out.substr(0, kCredit.size()), kCredit) << c.what;
        break;
      case Out::kUsage:
        EXPECT_EQ(r.out.rfind("Usage: huecoat [OPTION]... FILE ATTRIBUTES" + host.line_end, 0), 0u)
            << c.what;
        break;
      case Out::kVersion:
        EXPECT_EQ(lf_lines(r.out, host.line_end), kVersionText) << c.what;
        break;
      case Out::kColoured:
        EXPECT_EQ(r.out, coloured_text("31")) << c.what;
        break;
      case Out::kText:
        EXPECT_EQ(lf_lines(r.out, host.line_end), c.out_text) << c.what;
        break;
    }
    EXPECT_FALSE(host.scratch_left(d)) << c.what;
  }
}

// The command lines whose answer once depended on the host: each gives one
// status on both, and standard error says it in words both share.
struct OneAnswerCase {
  const char* what;
  std::vector<std::string> words;
  int status;
  std::string err;  // a piece of standard error
  std::vector<StartFile> changed;
  size_t credits;  // how many runs showed their credit
};

inline const std::vector<OneAnswerCase> kOneAnswerCases = {
    // An attribute text is digits, ';' and ':' alone, in ASCII: no blank
    // given inside its word, and no other script's digits or semicolon.
    {"a blank inside the attribute word", {"NEWS.TXT", "31 "}, 2, "is no attribute text", {}, 0},
    {"full-width digits",
     {"NEWS.TXT", "\xef\xbc\x93\xef\xbc\x91"},
     2,
     "is no attribute text",
     {},
     0},
    {"a full-width semicolon",
     {"NEWS.TXT",
      "33\xef\xbc\x9b"
      "44"},
     2,
     "is no attribute text",
     {},
     0},
    {"superscript digits", {"NEWS.TXT", "\xc2\xb3\xc2\xb9"}, 2, "is no attribute text", {}, 0},
    // A repeat is not run at all: one credit.
    {"the same file twice",
     {"NEWS.TXT", "NEWS.TXT", "31"},
     0,
     "the same file as NEWS.TXT, which is coloured once only",
     {{"NEWS.TXT", coloured_text("31")}},
     1},
    // A pattern that matches nothing is a bad name, as a shell leaves it.
    {"a pattern that matches no file", {"*.ZZZ", "31"}, 64, "Bad file name", {}, 1},
    // A word that ends with a separator names a directory.
    {"a missing directory, by its separator", {"NOSUCH\\", "31"}, 76, "Path not found", {}, 1},
    {"a missing directory, by its slash", {"NOSUCH/", "31"}, 76, "Path not found", {}, 1},
    // What no DOS or Windows name may hold is a bad name wherever it stands.
    {"a colon in a name on a missing path", {"\\AAAAAAAAA\\c:+", "31"}, 64, "Bad file name", {}, 1},
    // A refusal says why, on the line of the file it is about.
    {"a read-only file",
     {"RO.TXT", "31"},
     75,
     "huecoat: RO.TXT: Path/File access error: the file is read-only",
     {},
     1},
    {"-o onto a read-only file",
     {"-o", "RO.ANS", "NEWS.TXT", "31"},
     75,
     "huecoat: RO.ANS: Path/File access error: the output file is read-only",
     {},
     1},
    {"a directory",
     {"-a", "31", "SUB"},
     75,
     "huecoat: SUB: Path/File access error: 'SUB' is a directory: only a regular file is coloured",
     {},
     1},
    // Each word is one word, as the host's own rules make the words (a word
    // with a blank in quotes on Windows): never split again at a blank.
    {"a file word with a blank",
     {"MY NEWS.TXT", "31"},
     0,
     "",
     {{"MY NEWS.TXT", coloured_text("31")}},
     1},
    {"one word with a blank",
     {"NEWS.TXT 31"},
     2,
     "'NEWS.TXT 31' is one word, a FILE with no ATTRIBUTES",
     {},
     0},
    // A name longer than DOS's is never cut to 8.3 to reach another file;
    // what DOS would take is named. A DOS spelling still reaches its file.
    {"a longer name, cut to another file by DOS",
     {"bulletins.txt", "31"},
     53,
     "DOS would cut the name to 8.3 and take 'BULLETIN.TXT'",
     {},
     1},
    {"a longer extension", {"NEWS.TXTS", "31"}, 53, "and take 'NEWS.TXT'", {}, 1},
    {"a longer directory name",
     {"LONGDIRECTORY\\X.TXT", "31"},
     76,
     "and take 'LONGDIRE.CTO'",
     {},
     1},
    {"a ? that DOS would cut away", {"BULLETIN.TXT?", "31"}, 64, "Bad file name", {}, 1},
    {"an 8.3 name in other letters",
     {"bulletin.txt", "31"},
     0,
     "",
     {{"BULLETIN.TXT", coloured_text("31")}},
     1},
};

inline void check_one_answer_cases(const Host& host) {
  for (const OneAnswerCase& c : kOneAnswerCases) {
    std::string d = start_directory();
    Ran r = host.run(d, c.words);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    expect_files(d, c.what, c.changed);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
    size_t credits = 0;
    for (size_t at = r.out.find(kCredit); at != std::string::npos; at = r.out.find(kCredit, at + 1))
      ++credits;
    EXPECT_EQ(credits, c.credits) << c.what;
    EXPECT_FALSE(host.scratch_left(d)) << c.what;
  }
}

}  // namespace expected
