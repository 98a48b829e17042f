// SPDX-License-Identifier: MIT
// What a sysop needs to find the failure in a loop over many bulletins: the
// file as typed, the line, and what to do about it.
#include "platform/host/diagnostic.h"

namespace huecoat {

namespace {

// The file name as the command line gives it: up to the first blank, after
// the leading ones (the rule the run splits the tail by).
std::string file_as_given(const std::string& command_line) {
  size_t start = command_line.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  size_t blank = command_line.find(' ', start);
  if (blank == std::string::npos) return "";
  return command_line.substr(start, blank - start);
}

std::string in_directory(const std::string& directory, const char* name) {
  if (directory.empty()) return name;
  return directory + (directory.back() == '/' ? "" : "/") + name;
}

// What to do, or where things are, beyond the message itself.
std::string advice(const RunOutcome& outcome, const std::string& command_line,
                   const std::string& directory) {
  switch (outcome.cause) {
    case FailureCause::kLineTooWide:
      return "the line is longer than 80 characters, the most that padding to 80 columns "
             "allows (ATTRIBUTES of 3 or more characters)";
    case FailureCause::kLineTooLong:
      return "the line, with its colour sequences, is longer than 32767 bytes";
    case FailureCause::kNoFileName:
      return command_line.find_first_not_of(' ') == std::string::npos
                 ? "no FILE and ATTRIBUTES given"
                 : "FILE and ATTRIBUTES are both needed, with a blank between them";
    case FailureCause::kScratchExists:
      return "a scratch file named temp (in any case) exists already in " +
             (directory.empty() ? std::string("the current directory") : shown_name(directory)) +
             "; move it away and run again";
    case FailureCause::kTargetIsScratch:
      return "the file is the scratch file temp itself";
    case FailureCause::kOtherFileSystem:
      return "the file is on another file system than " +
             shown_name(in_directory(directory, "temp")) +
             ", which cannot take its place: run huecoat in the file's own directory";
    case FailureCause::kTargetInUse:
      return "another program wrote to the file (or holds it) while it was coloured; nothing "
             "was replaced: run again when that program is done";
    case FailureCause::kTargetLocked:
      return "another huecoat run is colouring the file; nothing was changed: run again when "
             "it is done";
    case FailureCause::kNone:
      break;
  }
  return "";
}

}  // namespace

std::string shown_name(const std::string& name) {
  std::string shown = name;
  for (char& c : shown)
    if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) c = '?';
  return shown;
}

std::string diagnostic(const RunOutcome& outcome, const std::string& command_line,
                       const std::string& directory) {
  if (outcome.error == 0) return "";
  std::string line = "huecoat: ";
  std::string file = shown_name(file_as_given(command_line));
  if (!file.empty()) line += file + ": ";
  if (outcome.line != 0) line += "line " + std::to_string(outcome.line) + ": ";
  line.append(reinterpret_cast<const char*>(outcome.message), outcome.message_length);
  std::string more = advice(outcome, command_line, directory);
  if (!more.empty()) line += ": " + more;
  if (outcome.line_has_lf)
    line +=
        "; the file has Unix line ends (LF), and DOS lines end with CR LF: convert it "
        "first, e.g. with unix2dos";
  line += "\n";
  if (outcome.cause == FailureCause::kNoFileName) line += "Try 'huecoat --help'.\n";
  return line;
}

}  // namespace huecoat
