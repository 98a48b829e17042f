// SPDX-License-Identifier: MIT
// Command lines as a user types them, with what each leaves: the files,
// standard output, standard error and the status. Shared by the suites that
// run the Linux program and the Windows one, which answer the same table.
#pragma once
#include <string>
#include <vector>

#include "support/expected_output.h"

namespace expected {

// The files every case starts from, in a directory of their own (and an
// empty directory SUB).
inline const std::string kPlainText = "one\r\ntwo\r\n";
inline std::string coloured_text(const std::string& attribute) {
  return decorated(attribute, "one") + "\r\n" + decorated(attribute, "two") + "\r\n";
}
// A SAUCE record whose FileSize field says `size`, as ANSI art tools write
// it after the end-of-text mark.
inline std::string sauce_record(uint32_t size) {
  std::string r = "SAUCE00" + std::string("Title").append(30, ' ') +
                  std::string("Author").append(14, ' ') + std::string("Group").append(15, ' ') +
                  "20270103";
  for (int i = 0; i < 4; ++i) r += char(size >> (8 * i));
  r += std::string("\x01\x01\x50\x00\x02\x00\x00\x00\x00\x00\x00\x00", 12);
  return r + std::string("IBM VGA").append(15, '\0');
}
struct StartFile {
  std::string name, bytes;
};
inline const std::vector<StartFile> kStartFiles = {
    {"NEWS.TXT", kPlainText},
    {"A.TXT", kPlainText},
    {"B.TXT", kPlainText},
    {"-C.TXT", kPlainText},
    {"UNIX.TXT", "one\ntwo\n"},
    {"SAUCE.TXT", "one\r\ntwo\r\n\x1aSAUCE00\r\n"},
    {"COLOURED.TXT", coloured_text("32")},
    {"PADDED.TXT", coloured_text("33;44")},
    {"ZERO.TXT", std::string("one\r\nt\0o\r\n", 10)},
    {"TOOL.EXE", std::string("MZ\x90\0\x03\0\0\0", 8)},
    {"BULLETIN.TXT", kPlainText},
    {"MY NEWS.TXT", kPlainText},
    {"RO.TXT", kPlainText},  // read-only, as RO.ANS
    {"RO.ANS", kPlainText},
    {"LONGDIRE.CTO/X.TXT", kPlainText},
    {"ART.ANS", kPlainText + "\x1a" + sauce_record(10)},
    // From a UTF-8 editor: ╔═╗ Café ☺, and a line with the euro sign.
    {"UTF8.TXT", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 Caf\xc3\xa9 \xe2\x98\xba\r\n"},
    {"EURO.TXT", "ok\r\nprice 5 \xe2\x82\xac\r\n"},
};

struct CommandLineCase {
  const char* what;
  std::vector<std::string> words;
  int status;
  // The files that the case changes or makes, with their bytes afterwards;
  // every other one is as it started.
  std::vector<StartFile> changed;
  // kColoured: exactly coloured_text("31").
  // kText: exactly `out_text`, lines ended by "\n".
  enum class Out { kEmpty, kCreditFirst, kUsage, kVersion, kColoured, kText } out;
  // Standard error, lines ended by "\n".
  std::string err;
  // Files that must not be there afterwards.
  std::vector<std::string> absent = {};
  std::string out_text = {};
};

inline const std::string kTryHelp = "Try 'huecoat --help'.\n";
// What --version says, as GNU programs say it.
inline const std::string kVersionText =
    "huecoat " HUECOAT_VERSION
    "\n"
    "Copyright (C) 2026 the HUECOAT authors.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
inline const std::string kNothingColoured = "huecoat: nothing was coloured\n" + kTryHelp;
// A word of a command that a refusal shows for the user to type, quoted
// as the host's shell would take it: the runner puts in the host's quote.
inline std::string typed(const std::string& word) {
  return "\x01" + word + "\x02";
}
inline std::string not_attributes(const std::string& text) {
  return "huecoat: '" + text + "' is no attribute text: give SGR numbers separated by ';', as in " +
         typed("33;44");
}

inline std::string not_text(const std::string& file, const std::string& kind) {
  return "huecoat: " + file + ": Path/File access error: not text: " + kind +
         "; left as it was (--force colours it all the same)\n";
}

inline const std::vector<CommandLineCase> kCommandLineCases = {
    // Every problem a run would meet, a line each as a compiler gives it;
    // the files are only read.
    {"--check lists the problems",
     {"--check", "NEWS.TXT", "UNIX.TXT", "PADDED.TXT", "TOOL.EXE", "ZERO.TXT"},
     1,
     {},
     CommandLineCase::Out::kText,
     "",
     {},
     "UNIX.TXT:1: Unix line ends: a run ends each line with CR LF\n"
     "PADDED.TXT:1: a line over 80 characters: a colour that pads to 80 columns stops the run "
     "here (the longest has 94); on 2 lines\n"
     "PADDED.TXT:1: coloured already: a run wraps it again (--recolour colours it anew); on 2 "
     "lines\n"
     "TOOL.EXE:1: not text: its first bytes are those of an executable (MZ)\n"
     "TOOL.EXE:1: not text: a NUL byte\n"
     "ZERO.TXT:2: not text: a NUL byte\n"},
    {"--check of a clean file",
     {"--check", "NEWS.TXT", "A.TXT"},
     0,
     {},
     CommandLineCase::Out::kEmpty,
     ""},
    {"--check of a word that is no file",
     {"--check", "NEWS.TXT", "SUB", "NONE.TXT"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: SUB is no file\nhuecoat: NONE.TXT is no file\nhuecoat: nothing was checked\n" +
         kTryHelp},
    {"--check without a file",
     {"--check"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: no FILE given to --check\n" + kTryHelp},
    {"--check with a colour",
     {"--check", "-a", "31", "NEWS.TXT"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: --check colours nothing: it takes no -a and no -o\n" + kTryHelp},
    // A file that is plainly not text is refused as the run opens it, left
    // alone; with --force it is coloured all the same.
    {"an executable",
     {"TOOL.EXE", "31"},
     75,
     {},
     CommandLineCase::Out::kCreditFirst,
     not_text("TOOL.EXE", "an executable (MZ)")},
    {"an executable to -o",
     {"-q", "-o", "OUT.ANS", "TOOL.EXE", "31"},
     75,
     {},
     CommandLineCase::Out::kEmpty,
     not_text("TOOL.EXE", "an executable (MZ)"),
     {"OUT.ANS"}},
    {"a NUL among several files",
     {"-q", "ZERO.TXT", "A.TXT", "31"},
     75,
     {{"A.TXT", coloured_text("31")}},
     CommandLineCase::Out::kEmpty,
     not_text("ZERO.TXT", "a NUL byte in its text") + "huecoat: 1 of 2 files failed: ZERO.TXT\n"},
    // The SAUCE record kept byte for byte, but for its FileSize: the
    // coloured text's.
    {"a SAUCE record",
     {"-q", "ART.ANS", "31"},
     0,
     {{"ART.ANS", coloured_text("31") + "\x1a" + sauce_record(32)}},
     CommandLineCase::Out::kEmpty,
     ""},
    {"a SAUCE record to -o",
     {"-q", "-o", "OUT.ANS", "ART.ANS", "31"},
     0,
     {{"OUT.ANS", coloured_text("31") + "\x1a" + sauce_record(32)}},
     CommandLineCase::Out::kEmpty,
     ""},
    // A UTF-8 bulletin made PC text before it is coloured: the padding
    // counts the caller's columns.
    {"--from-utf8",
     {"-q", "--from-utf8", "UTF8.TXT", "33;44"},
     0,
     {{"UTF8.TXT", decorated("33;44", "\xc9\xcd\xbb Caf\x82 \x01") + "\r\n"}},
     CommandLineCase::Out::kEmpty,
     ""},
    {"--from-utf8 and a character without a PC form",
     {"-q", "--from-utf8", "EURO.TXT", "UTF8.TXT", "31"},
     75,
     {{"UTF8.TXT", decorated("31", "\xc9\xcd\xbb Caf\x82 \x01") + "\r\n"}},
     CommandLineCase::Out::kEmpty,
     "huecoat: EURO.TXT: Path/File access error: line 2, column 9: U+20AC has no form in a PC "
     "text file (code page 437); left as it was\nhuecoat: 1 of 2 files failed: EURO.TXT\n"},
    {"--check of UTF-8",
     {"--check", "UTF8.TXT"},
     1,
     {},
     CommandLineCase::Out::kText,
     "",
     {},
     "UTF8.TXT:1: UTF-8 text: its characters take 2 or 3 bytes each, so the padding stops short "
     "of the row's end (--from-utf8 makes it PC text)\n"},
    // The colour taken out again, padding and all; a line that is not the
    // program's colour around a text stays, and the count is said.
    {"--strip",
     {"-q", "--strip", "COLOURED.TXT", "PADDED.TXT", "NEWS.TXT"},
     0,
     {{"COLOURED.TXT", kPlainText}, {"PADDED.TXT", kPlainText}},
     CommandLineCase::Out::kEmpty,
     "huecoat: NEWS.TXT: 2 lines were not huecoat's colour around a text and are left as they "
     "were\n"},
    {"--strip to -o",
     {"-q", "--strip", "-o", "OUT.TXT", "PADDED.TXT"},
     0,
     {{"OUT.TXT", kPlainText}},
     CommandLineCase::Out::kEmpty,
     ""},
    {"--strip in a dry run",
     {"-q", "-n", "--strip", "COLOURED.TXT"},
     0,
     {},
     CommandLineCase::Out::kEmpty,
     ""},
    {"--strip with a colour",
     {"--strip", "-a", "31", "NEWS.TXT"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: --strip takes the colour out: it takes no -a and no --recolour\n" + kTryHelp},
    {"--strip without a file",
     {"--strip"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: no FILE given to --strip\n" + kTryHelp},
    // The replaced file kept beside it; several files each get theirs; a
    // dry run, a failed run and a new -o file make none.
    {"-b",
     {"-q", "-b", "NEWS.TXT", "31"},
     0,
     {{"NEWS.TXT", coloured_text("31")}, {"NEWS.TXT~", kPlainText}},
     CommandLineCase::Out::kEmpty,
     ""},
    {"--backup=SUFFIX of several files",
     {"-q", "--backup=.BAK", "NEWS.TXT", "A.TXT", "31"},
     0,
     {{"NEWS.TXT", coloured_text("31")},
      {"A.TXT", coloured_text("31")},
      {"NEWS.TXT.BAK", kPlainText},
      {"A.TXT.BAK", kPlainText}},
     CommandLineCase::Out::kEmpty,
     ""},
    {"-b in a dry run",
     {"-q", "-b", "-n", "NEWS.TXT", "31"},
     0,
     {},
     CommandLineCase::Out::kEmpty,
     "",
     {"NEWS.TXT~"}},
    {"-b of a failed run",
     {"-q", "-b", "PADDED.TXT", "33;44"},
     5,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: PADDED.TXT: line 1: Illegal function call: the line is longer than 80 characters, "
     "the most that padding to 80 columns allows (ATTRIBUTES of 3 or more characters); every "
     "line so far already carries huecoat's colour: --recolour colours such lines anew from "
     "their text\n",
     {"PADDED.TXT~"}},
    {"-b and a new -o file",
     {"-q", "-b", "-o", "OUT.ANS", "NEWS.TXT", "31"},
     0,
     {{"OUT.ANS", coloured_text("31")}},
     CommandLineCase::Out::kEmpty,
     "",
     {"OUT.ANS~", "NEWS.TXT~"}},
    {"--backup= without a suffix",
     {"--backup=", "NEWS.TXT", "31"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: option '--backup=' needs a SUFFIX without a separator, as in --backup=.BAK\n" +
         kTryHelp},
    // A dry run: the whole run, and then every file as it was, no scratch
    // file and no OUT left.
    // Its notes say what a run would do, not what it did.
    {"-n",
     {"-qn", "UNIX.TXT", "31"},
     0,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: UNIX.TXT: the file has Unix line ends (LF): a run ends each line with CR LF\n"},
    {"-n of a coloured file",
     {"-qn", "COLOURED.TXT", "31"},
     0,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: COLOURED.TXT: every line already carries huecoat's colour, and a run wraps it "
     "twice; --recolour colours such lines anew from their text\n"},
    {"--dry-run of several files",
     {"--dry-run", "NEWS.TXT", "A.TXT", "31"},
     0,
     {},
     CommandLineCase::Out::kCreditFirst,
     ""},
    {"--dry-run to -o",
     {"-n", "-q", "-o", "OUT.ANS", "NEWS.TXT", "31"},
     0,
     {},
     CommandLineCase::Out::kEmpty,
     "",
     {"OUT.ANS"}},
    {"--dry-run to standard output",
     {"-n", "-o", "-", "NEWS.TXT", "31"},
     0,
     {},
     CommandLineCase::Out::kColoured,
     ""},
    // (The run drops a NUL from its line, as the DOS program does.)
    {"--force colours it",
     {"--force", "-q", "ZERO.TXT", "31"},
     0,
     {{"ZERO.TXT", decorated("31", "one") + "\r\n" + decorated("31", "to") + "\r\n"}},
     CommandLineCase::Out::kEmpty,
     ""},
    // Each file once, however many words name it.
    {"one file under three names",
     {"NEWS.TXT", "news.txt", "SUB/../NEWS.TXT", "A.TXT", "31"},
     0,
     {{"NEWS.TXT", coloured_text("31")}, {"A.TXT", coloured_text("31")}},
     CommandLineCase::Out::kCreditFirst,
     "huecoat: news.txt: the same file as NEWS.TXT, which is coloured once only\n"
     "huecoat: SUB/../NEWS.TXT: the same file as NEWS.TXT, which is coloured once only\n"},
    // What a user once got as a broken bulletin, and gets now.
    {"Unix line ends",
     {"UNIX.TXT", "31"},
     0,
     {{"UNIX.TXT", coloured_text("31")}},
     CommandLineCase::Out::kCreditFirst,
     "huecoat: UNIX.TXT: the file had Unix line ends (LF): each line now ends with CR LF\n"},
    {"a colour name",
     {"NEWS.TXT", "red"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     not_attributes("red") + "\n" + kTryHelp},
    {"a comma",
     {"NEWS.TXT", "33,44"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     not_attributes("33,44") + "\n" + kTryHelp},
    {"the semicolon forgotten",
     {"NEWS.TXT", "33", "44"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: 33 is no file; to give two colour numbers write " + typed("33;44") + "\n" +
         kNothingColoured},
    {"find -exec huecoat {} +",
     {"./A.TXT", "./SUB/../B.TXT", "./NEWS.TXT"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     not_attributes("./NEWS.TXT") +
         "; with the colour first, every word is a file: huecoat -a 31 FILE...\n" +
         kNothingColoured},
    {"a missing file among several",
     {"A.TXT", "NONE.TXT", "B.TXT", "31"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: NONE.TXT is no file\n" + kNothingColoured},
    {"coloured twice",
     {"COLOURED.TXT", "31"},
     0,
     {{"COLOURED.TXT", decorated("31", decorated("32", "one")) + "\r\n" +
                           decorated("31", decorated("32", "two")) + "\r\n"}},
     CommandLineCase::Out::kCreditFirst,
     "huecoat: COLOURED.TXT: every line already carried huecoat's colour and is now wrapped "
     "twice; --recolour colours such lines anew from their text\n"},
    {"padded twice",
     {"PADDED.TXT", "33;44"},
     5,
     {},
     CommandLineCase::Out::kCreditFirst,
     "huecoat: PADDED.TXT: line 1: Illegal function call: the line is longer than 80 "
     "characters, the most that padding to 80 columns allows (ATTRIBUTES of 3 or more "
     "characters); every line so far already carries huecoat's colour: --recolour colours "
     "such lines anew from their text\n"},
    {"the bytes after Ctrl-Z",
     {"SAUCE.TXT", "31"},
     0,
     {{"SAUCE.TXT", coloured_text("31") + "\x1aSAUCE00\r\n"}},
     CommandLineCase::Out::kCreditFirst,
     ""},
    // Each option alone.
    {"-a",
     {"-a", "31", "A.TXT"},
     0,
     {{"A.TXT", coloured_text("31")}},
     CommandLineCase::Out::kCreditFirst,
     ""},
    {"-a joined to its value",
     {"-a31", "A.TXT"},
     0,
     {{"A.TXT", coloured_text("31")}},
     CommandLineCase::Out::kCreditFirst,
     ""},
    {"--attributes=, several files",
     {"--attributes=31", "A.TXT", "B.TXT"},
     0,
     {{"A.TXT", coloured_text("31")}, {"B.TXT", coloured_text("31")}},
     CommandLineCase::Out::kCreditFirst,
     ""},
    {"--, a name beginning with -",
     {"--", "-C.TXT", "31"},
     0,
     {{"-C.TXT", coloured_text("31")}},
     CommandLineCase::Out::kCreditFirst,
     ""},
    {"a name beginning with - without --",
     {"-C.TXT", "31"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: unknown option '-C'\n" + kTryHelp},
    {"-q",
     {"-q", "A.TXT", "31"},
     0,
     {{"A.TXT", coloured_text("31")}},
     CommandLineCase::Out::kEmpty,
     ""},
    {"-q on a failure",
     {"-q", "NONE.TXT", "31"},
     53,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: NONE.TXT: File not found: there is no file 'NONE.TXT' in the current directory, "
     "in any case\n"},
    {"--recolour",
     {"--recolour", "PADDED.TXT", "32"},
     0,
     {{"PADDED.TXT", coloured_text("32")}},
     CommandLineCase::Out::kCreditFirst,
     ""},
    // The coloured text elsewhere, the file only read.
    {"-o to a new file",
     {"-q", "-o", "OUT.ANS", "NEWS.TXT", "31"},
     0,
     {{"OUT.ANS", coloured_text("31")}},
     CommandLineCase::Out::kEmpty,
     ""},
    {"--output= over another file",
     {"NEWS.TXT", "--output=A.TXT", "31"},
     0,
     {{"A.TXT", coloured_text("31")}},
     CommandLineCase::Out::kCreditFirst,
     ""},
    {"-o - to standard output",
     {"-o", "-", "NEWS.TXT", "31"},
     0,
     {},
     CommandLineCase::Out::kColoured,
     ""},
    {"-o naming the file itself",
     {"-q", "-oNEWS.TXT", "NEWS.TXT", "31"},
     0,
     {{"NEWS.TXT", coloured_text("31")}},
     CommandLineCase::Out::kEmpty,
     ""},
    {"-o and a failed run",
     {"-q", "-o", "OUT.ANS", "PADDED.TXT", "33;44"},
     5,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: PADDED.TXT: line 1: Illegal function call: the line is longer than 80 "
     "characters, the most that padding to 80 columns allows (ATTRIBUTES of 3 or more "
     "characters); every line so far already carries huecoat's colour: --recolour colours "
     "such lines anew from their text\n",
     {"OUT.ANS"}},
    {"-o with several files",
     {"-o", "OUT.ANS", "A.TXT", "B.TXT", "31"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: -o takes the coloured text of one FILE only\n" + kTryHelp,
     {"OUT.ANS"}},
    {"-o without its OUT",
     {"NEWS.TXT", "31", "-o"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: option '-o' needs OUT, the file for the coloured text, as in -o NEWS.ANS\n" +
         kTryHelp},
    {"--output without its OUT",
     {"NEWS.TXT", "31", "--output"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: option '--output' needs OUT, as in --output=NEWS.ANS\n" + kTryHelp},
    // A long option may be shortened to any prefix that is no other's.
    {"--attr, a prefix",
     {"--attr", "31", "NEWS.TXT"},
     0,
     {{"NEWS.TXT", coloured_text("31")}},
     CommandLineCase::Out::kCreditFirst,
     ""},
    {"--qui, a prefix",
     {"--qui", "NEWS.TXT", "31"},
     0,
     {{"NEWS.TXT", coloured_text("31")}},
     CommandLineCase::Out::kEmpty,
     ""},
    {"--recol, a prefix of two spellings of one option",
     {"--recol", "PADDED.TXT", "32"},
     0,
     {{"PADDED.TXT", coloured_text("32")}},
     CommandLineCase::Out::kCreditFirst,
     ""},
    {"--ver, a prefix", {"--ver"}, 0, {}, CommandLineCase::Out::kVersion, ""},
    {"a prefix of two options",
     {"--f", "NEWS.TXT", "31"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: option '--f' is ambiguous: it could be '--force' or '--from-utf8'\n" + kTryHelp},
    {"a prefix given a value it does not take",
     {"--qu=1", "NEWS.TXT", "31"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: option '--quiet' takes no value\n" + kTryHelp},
    // The attribute text first, a file last: the order said, and the
    // command meant.
    {"ATTRIBUTES before FILE",
     {"33;44", "NEWS.TXT"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: '33;44' is an attribute text and 'NEWS.TXT' is none: the order is FILE then "
     "ATTRIBUTES, as in huecoat NEWS.TXT " +
         typed("33;44") + "\n" + kTryHelp},
    {"-h", {"-h"}, 0, {}, CommandLineCase::Out::kUsage, ""},
    {"--help among other words",
     {"NEWS.TXT", "--help", "31"},
     0,
     {},
     CommandLineCase::Out::kUsage,
     ""},
    {"-V", {"-V"}, 0, {}, CommandLineCase::Out::kVersion, ""},
    {"an unknown option",
     {"--colour=31", "NEWS.TXT"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: unknown option '--colour'\n" + kTryHelp},
    {"-a without its value",
     {"NEWS.TXT", "-a"},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: option '-a' needs ATTRIBUTES, as in -a 31\n" + kTryHelp},
    {"no words",
     {},
     2,
     {},
     CommandLineCase::Out::kEmpty,
     "huecoat: no FILE and ATTRIBUTES given\n" + kTryHelp},
    // Together.
    {"-qa and --",
     {"-qa", "1;31", "--", "-C.TXT", "A.TXT"},
     0,
     {{"-C.TXT", coloured_text("1;31")}, {"A.TXT", coloured_text("1;31")}},
     CommandLineCase::Out::kEmpty,
     ""},
    {"--recolour -q -a, several files",
     {"--recolour", "-q", "-a", "36", "COLOURED.TXT", "NEWS.TXT"},
     0,
     {{"COLOURED.TXT", coloured_text("36")}, {"NEWS.TXT", coloured_text("36")}},
     CommandLineCase::Out::kEmpty,
     ""},
    {"an option after the files",
     {"A.TXT", "38:5:208", "-q"},
     0,
     {{"A.TXT", coloured_text("38:5:208")}},
     CommandLineCase::Out::kEmpty,
     ""},
};

}  // namespace expected
