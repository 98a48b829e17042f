// SPDX-License-Identifier: MIT
#include "platform/host/command_line.h"

#include "platform/command_words.h"
#include "platform/host/diagnostic.h"
#include "platform/host/option_words.h"
#include "platform/host/refusal_text.h"
#include "platform/host/request_shape.h"

namespace huecoat {

// Tests the characters one at a time, not their order: "33;44" passes, and so does a text of
// separators alone such as ";;".
bool valid_attributes(const std::string& text) {
  // The loop finds nothing to object to in an empty text, so without this test "" would count as
  // valid.
  if (text.empty()) return false;
  for (char c : text)
    if (!is_attribute_character(c)) return false;
  return true;
}

// Two steps: sort_words goes over the words, and shape_request makes the request from what it
// returns. `shown` is handed on as a function, not called here, so the locale is not read by this
// step.
RunRequest read_command_line(const std::vector<std::string>& words, GlyphsShown shown,
                             Quoting quoting) {
  return shape_request(sort_words(words, shown), shown, quoting);
}

// Starts from a default request and copies field by field, so a new option in RunRequest reaches
// the runs of a many-file request only when a line for it is added here. Fields not copied keep
// their defaults, among them the action kRun. `i` must be a valid index into both `files` and
// `file_words`.
RunRequest file_request(const RunRequest& each, size_t i) {
  const std::string& file = each.files[i];
  RunRequest request;
  request.shown = each.shown;
  request.quoting = each.quoting;
  // The file word opens the tail, so file_at can keep its default 0. File "MY NEWS.TXT" with
  // attributes "31" gives "MY NEWS.TXT 31" and a file_length of 11, which keeps the blank inside
  // the name from ending it.
  request.tail = file + " " + each.attributes;
  request.files = {file};
  // The index still counts in the whole command line's words, not in the one-element `files`, so
  // it must not be reset to 0.
  request.file_words = {each.file_words[i]};
  request.file_word = each.file_words[i];
  request.attributes = each.attributes;
  request.file_length = file.size();
  request.names_file = true;
  request.options = each.options;
  request.quiet = each.quiet;
  request.force = each.force;
  request.dry_run = each.dry_run;
  request.from_utf8 = each.from_utf8;
  request.backup = each.backup;
  return request;
}

// Gathers the faults instead of stopping at the first: a line for each file word that `is_file`
// rejects, then one for the attributes. Requests with another action pass untouched.
void check_each_file(RunRequest* request, bool (*is_file)(const FileWord& word)) {
  if (request->action != RunRequest::Action::kEachFile) return;
  const std::vector<std::string>& files = request->files;
  bool attributes_ok = request->options.strip || valid_attributes(request->attributes);
  // The colour numbers among the last file words, which a forgotten ';'
  // split from the attributes (NEWS.TXT 33 44).
  size_t numbers = files.size();
  // Steps back from the end over words that are no file but would pass as attributes. For NEWS.TXT
  // 33 44, `files` is {NEWS.TXT, 33} and the attributes are 44: `numbers` goes from 2 to 1 and
  // stops at NEWS.TXT. A file really named 33 ends the walk. The test numbers > 0 must stay ahead
  // of the index numbers - 1.
  while (attributes_ok && !request->attributes_first && numbers > 0 &&
         !is_file(file_word(*request, numbers - 1)) && valid_attributes(files[numbers - 1]))
    --numbers;
  for (size_t i = 0; i < files.size(); ++i) {
    if (is_file(file_word(*request, i))) continue;
    std::string line = shown_name(files[i], request->shown()) + " is no file";
    // Each split-off number gets the same advice. In the example the count is 2 - 1 + 1 = 2, the
    // added 1 being the attributes word, which is not in `files`; "33;" and "44" join to "33;44",
    // quoted for the user's shell.
    if (i >= numbers) {
      std::string together;
      for (size_t n = numbers; n < files.size(); ++n) together += files[n] + ";";
      line += "; to give " + in_words(files.size() - numbers + 1) + " colour numbers write " +
              command_word(together + request->attributes, request->shown(), request->quoting);
    }
    refuse(request, line);
  }
  // Invalid attributes keep `numbers` at files.size(), so no line above carried the advice on
  // split colours when this one is added.
  if (!attributes_ok) {
    std::string line = attributes_fault(request->attributes, request->shown(), request->quoting);
    // In huecoat 31 NEWS.TXT ADS.TXT the last word is taken for the attributes; that it names a
    // file hints that the colour came first. The request holds no index for that word, hence
    // kNoTypedWord.
    if (is_file({request->attributes, kNoTypedWord}))
      line += "; with the colour first, every word is a file: huecoat -a 31 FILE...";
    refuse(request, line);
  }
  // The action was kEachFile on entry and is not assigned in this function, so the test relies on
  // refuse() to change it; the closing text comes once, after every fault.
  if (request->action == RunRequest::Action::kRefused) {
    end_refusal_of_files(request);
  }
}

// Adjacent literals are joined, so each line needs its own "\n". Status 2 and the suffix ~ are
// written out, not taken from kRefusedStatus and kDefaultBackupSuffix: a change there must be made
// here too.
const char kUsageText[] =
    "Usage: huecoat [OPTION]... FILE ATTRIBUTES\n"
    "  or:  huecoat [OPTION]... FILE... ATTRIBUTES\n"
    "  or:  huecoat [OPTION]... -a ATTRIBUTES FILE...\n"
    "  or:  huecoat --check FILE...\n"
    "  or:  huecoat [OPTION]... --strip FILE...\n"
    "Colour every line of the text file FILE for ANSI terminals, in place.\n"
    "\n"
    "Each line of FILE becomes ESC \"[1;\" ATTRIBUTES \"m\", the line, ESC \"[0m\".\n"
    "The coloured lines go to a scratch file beside FILE (the DOS program's\n"
    "\"temp\", here under a hidden name of its own) and to the screen; when all\n"
    "of FILE is copied, the scratch file takes FILE's place. When a run stops\n"
    "with an error, FILE is left as it was and the scratch file is removed.\n"
    "\n"
    "ATTRIBUTES are SGR parameters: digits, separated by ';' (or ':' within one\n"
    "parameter, as in 38:5:208); bold (1) is always put first.\n"
    "  30-37  foreground   last digit: 0 black  1 red      2 green  3 yellow\n"
    "  40-47  background               4 blue   5 magenta  6 cyan   7 white\n"
    "  5      blink\n"
    "  7      reverse\n"
    "A POSIX shell ends a command at ';': quote it, as in  huecoat NEWS.TXT '33;44'\n"
    "PowerShell ends a command at ';' too; cmd does not:  huecoat NEWS.TXT 33;44\n"
    "\n"
    "When ATTRIBUTES has 3 or more characters, every line is padded with blanks\n"
    "to 80 columns, so that a background colour fills the whole row; a line\n"
    "longer than 80 characters then stops the run.\n"
    "\n"
    "With three or more words, every word but the last is a FILE: each one is\n"
    "coloured by a run of its own, just as alone, one after the other, once\n"
    "every FILE is found to be a file and ATTRIBUTES to be valid. The failed\n"
    "files are named at the end.\n"
    "\n"
    "Options:\n"
    "  -a, --attributes=ATTRIBUTES  the colour, first: every other word is a FILE\n"
    "                               (find . -name '*.TXT' -exec huecoat -a 31 {} +)\n"
    "  -q, --quiet       no screen, no echo, no key prompt: the file and standard\n"
    "                    error only (huecoat -q NEWS.TXT 31, for scripts and cron)\n"
    "  -o, --output=OUT  the coloured text goes to the file OUT, replaced as FILE\n"
    "                    would be; FILE is only read; '-' is standard output,\n"
    "                    with no screen (huecoat -o NEWS.ANS NEWS.TXT 31,\n"
    "                    huecoat -o - NEWS.TXT 31 | less -R). OUT that is FILE\n"
    "                    itself colours FILE in place\n"
    "  -b, --backup[=SUFFIX]  keep the replaced file beside it as its name and\n"
    "                    SUFFIX (~ unless given), made in the same step as the\n"
    "                    replacement (huecoat -b NEWS.TXT 31 keeps NEWS.TXT~)\n"
    "      --strip       take huecoat's colour out again: a line that is exactly its\n"
    "                    colour around a text becomes the text (the padding's\n"
    "                    blanks go too); every other line stays, and standard\n"
    "                    error says how many (huecoat --strip NEWS.TXT)\n"
    "      --recolour    a line that already carries huecoat's colour is coloured\n"
    "                    anew from its text (huecoat --recolour NEWS.TXT 32)\n"
    "      --check       read each FILE and list what a run would meet or a caller\n"
    "                    would see, a line each as FILE:LINE: message; nothing is\n"
    "                    written (huecoat --check *.TXT); status 1 when a FILE has\n"
    "                    a problem\n"
    "  -n, --dry-run     the whole run (screen, echo, checks, diagnostics, status)\n"
    "                    but FILE (or OUT) is left as it was and no scratch file\n"
    "                    is left (huecoat -n NEWS.TXT 31)\n"
    "      --from-utf8   FILE is UTF-8 (from an editor of today): its box drawing,\n"
    "                    blocks, accents, smileys and arrows become the PC's code\n"
    "                    page 437 before they are coloured; a character without a\n"
    "                    PC form stops the run before anything is written\n"
    "      --force       colour a FILE that is plainly not text (a NUL byte, or the\n"
    "                    first bytes of an executable, archive or picture), which\n"
    "                    is otherwise refused (75) and left as it was\n"
    "  -h, --help        show this text\n"
    "  -V, --version     show the version, copyright and licence\n"
    "  --                the words after it are no options (huecoat -- -NEWS.TXT 31)\n"
    "A long option may be shortened to a prefix that begins no other (--attr).\n"
    "\n"
    "FILE is any name of the system's own (any length, any depth); the exact\n"
    "spelling comes first, then the one entry that differs in case only; '\\'\n"
    "separates directories. A longer name than DOS's 8.3 is never cut to reach\n"
    "another file. DOS device names (CON, NUL, ...) are refused. A file whose\n"
    "lines end with LF alone (a Unix file) is coloured line by line, each line\n"
    "then ended by CR LF, and standard error says so. The bytes after a Ctrl-Z\n"
    "(a SAUCE record) are kept after the coloured text; a SAUCE record's\n"
    "FileSize becomes the new text's. At its end a run says on standard error\n"
    "what a caller will see otherwise than meant, each with its first line: a\n"
    "tab, UTF-8 text, a LF alone inside CR LF text, an escape code that resets\n"
    "the colour (huecoat --check lists them before a run).\n"
    "Exit status: 0 after a normal run, 2 when the command line is refused\n"
    "(nothing touched), else the error number (of the first failed file). A\n"
    "failed run names the file and line on standard error.\n"
    "See huecoat(1) for the messages and the names it can reach.\n";

// HUECOAT_VERSION must be a macro for a string literal, as it is joined with its neighbours at
// compile time. Without the blank before it, C++ would read the name as a literal's suffix.
const char kVersionText[] = "huecoat " HUECOAT_VERSION
                            "\n"
                            "Copyright (C) 2026 the HUECOAT authors.\n"
                            "License MIT: <https://opensource.org/licenses/MIT>.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace huecoat
