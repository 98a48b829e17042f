// SPDX-License-Identifier: MIT
// The host program's command line, read by one parser for every host: what
// the user asked for, before anything of a run is set up.
#pragma once
#include <string>
#include <vector>

#include "platform/host/cp437.h"
#include "platform/run_options.h"
#include "platform/run_time_errors.h"

namespace huecoat {

// How the user's terminal shows the words that a refusal quotes: asked
// only when a word is quoted (on POSIX the answer reads the locale).
using GlyphsShown = GlyphEncoding (*)();
inline GlyphEncoding raw_glyphs() {
  return GlyphEncoding::kRaw;
}

// How the user's shell takes a word that holds a blank or a ';': a command
// that a refusal shows for the user to type quotes its words so.
enum class Quoting {
  kPosixShell,  // 'MY NEWS.TXT', '33;44'
  kWindows,     // "MY NEWS.TXT", "33;44": cmd and PowerShell alike
};

// A word that names a file, as a host's calls are given it: its text in the
// request, and where the word as typed is among the host's own words (a
// host that holds them in another form too finds it there, as
// RunRequest::file_words says); kNoTypedWord for a text that is not a word
// of its own (an option's).
inline constexpr size_t kNoTypedWord = size_t(-1);
struct FileWord {
  const std::string& text;
  size_t typed;
};

struct RunRequest {
  enum class Action {
    kRun,       // one run on `tail`
    kEachFile,  // a run of its own for each of `files`, all with `attributes`
    kHelp,      // the usage text on standard output, nothing else
    kVersion,   // the version, copyright and licence on standard output, nothing else
    kRefused,   // `refusal` on standard error, status kRefusedStatus, nothing else
    kCheck,     // each of `files` read and its problems listed, nothing written
  };
  Action action = Action::kRun;
  // The command tail of a run, as DOS holds it but without its CR: what
  // follows the program name.
  std::string tail;
  // Where the file word lies in `tail`: the file word whole, blanks and
  // all, where the run's own split would end it at a blank.
  size_t file_at = 0;
  size_t file_length = 0;
  bool names_file = false;
  std::vector<std::string> files;
  // Where the file words are among the command line's words, for a host
  // that holds the words in another form too (Windows' UTF-16, and after
  // the words the names its wildcards matched): each of `files` is
  // words[file_words[i]]; the file word of a run that names a file is
  // words[file_word].
  std::vector<size_t> file_words;
  size_t file_word = 0;
  std::string attributes;
  bool attributes_first = false;  // given by -a, ahead of the files
  RunOptions options;
  // -q: no screen, no echo, no key prompt; the file and standard error only.
  bool quiet = false;
  // --check: the files' problems listed instead of a run.
  bool check = false;
  // --force: a file that is plainly not text is coloured all the same.
  bool force = false;
  // -n: the whole run up to its replacement, every check made, and then the
  // target left as it was and the scratch file removed.
  bool dry_run = false;
  // --from-utf8: the file's text is UTF-8, read as the PC's code page 437.
  bool from_utf8 = false;
  // -b, --backup[=SUFFIX]: the replaced file kept beside it under its name
  // and SUFFIX ("~" by default), made in the same step; empty: none.
  std::string backup;
  // -o: the coloured text goes to this file instead of FILE, which is only
  // read; "-" is standard output (and then the run is quiet). Empty: in place.
  std::string output;
  // What is wrong with the command line, lines ended by "\n"; the words in
  // it shown for a terminal of `shown()`.
  std::string refusal;
  GlyphsShown shown = raw_glyphs;
  Quoting quoting = Quoting::kPosixShell;
};

// The suffix of -b's backup, as GNU cp and mv have it.
inline constexpr char kDefaultBackupSuffix[] = "~";

// The exit status of a command line that is refused before anything is
// touched: the run-time error of a syntax error.
constexpr int kRefusedStatus = kSyntaxError;
// The statuses of the host's own failures, as sysexits counts them: a file's
// run that could not be started (a system error), and a run that came back
// although a run never returns (an internal one).
constexpr int kCannotStartStatus = 71;
constexpr int kInternalStatus = 70;

// An attribute text that makes a well-formed SGR sequence: not empty, only
// digits and the separators ';' and ':' (sub-parameters, as in 38:2:255:0:0).
bool valid_attributes(const std::string& text);

// The request of the words after the program name, as the host's own
// rules make them (each argv word on POSIX; the Windows command line split
// as the C run time's start-up splits it). A word is never split again at
// a blank: a file word may hold blanks. The run's tail is made of them.
RunRequest read_command_line(const std::vector<std::string>& words, GlyphsShown shown = raw_glyphs,
                             Quoting quoting = Quoting::kPosixShell);

// The file word `i` of a request's `files`, with where it was typed.
inline FileWord file_word(const RunRequest& request, size_t i) {
  return {request.files[i], request.file_words[i]};
}

// The request of one file's run in a kEachFile request: a kRun of its file
// `i` alone (its one word in `files`, blanks and all, and where it was
// typed) with `each`'s attributes.
RunRequest file_request(const RunRequest& each, size_t i);

// Refuses a kEachFile request, with a line for each word at fault, unless
// every file word names a regular file (as `is_file` finds it, by the
// host's rules for a name) and the attributes are valid.
void check_each_file(RunRequest* request, bool (*is_file)(const FileWord& word));

// The answers to --help and --version, lines ended by "\n".
extern const char kUsageText[];
extern const char kVersionText[];

}  // namespace huecoat
