// SPDX-License-Identifier: MIT
#include "platform/host/command_line.h"

namespace huecoat {

namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace

RunRequest read_command_line(const std::vector<std::string>& words, const std::string* typed) {
  RunRequest request;
  // Only a command line of exactly one of these options is answered; every
  // other one is the run's, whatever it looks like.
  if (words.size() == 1 && words[0] == "--help") {
    request.action = RunRequest::Action::kHelp;
    return request;
  }
  if (words.size() == 1 && words[0] == "--version") {
    request.action = RunRequest::Action::kVersion;
    return request;
  }
  // One or two words are the command tail, as DOS would take it. Three or
  // more can never be one attribute text (an SGR parameter list holds no
  // blank): every word but the last is then a file.
  request.tail = typed != nullptr ? *typed : joined(words);
  if (words.size() >= 3) {
    request.action = RunRequest::Action::kEachFile;
    request.files.assign(words.begin(), words.end() - 1);
    request.attributes = words.back();
  }
  return request;
}

RunRequest file_request(const RunRequest& each, const std::string& file) {
  return read_command_line({file, each.attributes});
}

const char kUsageText[] =
    "Usage: huecoat FILE ATTRIBUTES\n"
    "  or:  huecoat FILE... ATTRIBUTES\n"
    "Colour every line of the text file FILE for ANSI terminals, in place.\n"
    "\n"
    "Each line of FILE becomes ESC \"[1;\" ATTRIBUTES \"m\", the line, ESC \"[0m\".\n"
    "The coloured lines go to the scratch file \"temp\" in the current directory\n"
    "and to the screen; when all of FILE is copied, temp takes FILE's place.\n"
    "A temp that exists already is never overwritten: the run stops instead.\n"
    "When a run stops with an error, FILE is left as it was and temp is\n"
    "removed again.\n"
    "\n"
    "ATTRIBUTES are SGR parameters separated by ';'; bold (1) is always put first.\n"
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
    "coloured by a run of its own, just as alone, one after the other, and a\n"
    "failure stops only its own file. The failed files are named at the end.\n"
    "\n"
    "FILE is a DOS name: 8.3 parts, no case distinction, '\\' or '/' between\n"
    "directories. A DOS line ends with CR LF: convert a Unix file (unix2dos).\n"
    "Exit status: 0 after a normal run, else the error number (of the first\n"
    "failed file). A failed run names the file and line on standard error.\n"
    "\n"
    "  huecoat --help      show this text\n"
    "  huecoat --version   show the version\n"
    "See huecoat(1) for the messages and the names it can reach.\n";

const char kVersionText[] = "huecoat " HUECOAT_VERSION "\n";

}  // namespace huecoat
