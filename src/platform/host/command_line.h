// SPDX-License-Identifier: MIT
// The host program's command line, read by one parser for every host: what
// the user asked for, before anything of a run is set up.
#pragma once
#include <string>
#include <vector>

namespace huecoat {

struct RunRequest {
  enum class Action {
    kRun,       // one run on `tail`
    kEachFile,  // a run of its own for each of `files`, all with `attributes`
    kHelp,      // the usage text on standard output, nothing else
    kVersion,   // the version line on standard output, nothing else
  };
  Action action = Action::kRun;
  // The command tail of a run, as DOS holds it but without its CR: what
  // follows the program name.
  std::string tail;
  std::vector<std::string> files;
  std::string attributes;
};

// The request of the words after the program name. `typed` is the text
// after the program name as the user typed it, on a host whose command
// line is one text (a run gets it as typed); without it a run's tail is
// the words with one blank between each.
RunRequest read_command_line(const std::vector<std::string>& words,
                             const std::string* typed = nullptr);

// The request of one file's run in a kEachFile request.
RunRequest file_request(const RunRequest& each, const std::string& file);

// The answers to --help and --version, lines ended by "\n".
extern const char kUsageText[];
extern const char kVersionText[];

}  // namespace huecoat
