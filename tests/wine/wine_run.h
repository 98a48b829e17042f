// SPDX-License-Identifier: MIT
// Runs huecoat.exe and its test helpers under wine, on the persistent
// server that the test fixture started for a prefix of its own.
#pragma once
#include <string>
#include <vector>

namespace wine {

struct Result {
  int status = -1;
  std::string out;  // standard output
};

// The prefix that the fixture made; the tests skip when there is none.
const std::string& prefix();

// Runs huecoat.exe in `directory` with these words after the program name
// (Windows's command line: the words, one blank between each), standard
// input from /dev/null unless `input` names a file.
Result run(const std::string& directory, const std::vector<std::string>& words,
           const std::vector<std::string>& environment = {},
           const std::string& input = "/dev/null");

// Runs huecoat.exe with exactly this command tail (through a batch file of
// cmd: the tail must hold none of cmd's own characters).
Result run_tail(const std::string& directory, const std::string& tail);

// Runs `command` (a cmd command line) through cmd /c in a console of
// `rows` by `columns` on a pseudo-terminal; returns cmd's exit status.
int run_in_console(const std::string& directory, const std::string& command, int rows, int columns);

// A run of the test build that waits at a pause point (HUECOAT_PAUSE_AT),
// started in the background.
struct Started {
  int pid = -1;
  std::string out;  // where its standard output goes
};
Started start_paused(const std::string& directory, const std::vector<std::string>& words,
                     const std::string& pause_at);
// Waits (a minute at most) until the run stands at its pause point; false
// when it ended or never got there.
bool wait_for_pause(const std::string& directory);
// Lets the paused run go on, and waits for its end.
Result resume(const std::string& directory, const Started& run);

// Starts a Windows program in the background, with these arguments.
Started start_program(const std::string& directory, const std::vector<std::string>& args);
// Waits for a program started so; its exit status.
int wait_program(const Started& run);

// Runs cmd command lines (a batch file) in `directory`; cmd's exit status.
int run_batch(const std::string& directory, const std::string& lines);

// The Windows name of a host path under drive Z:.
std::string windows_name(const std::string& host_path);

// Maps drive `letter` (a to y) to a host directory, or removes it.
void map_drive(char letter, const std::string& host_directory);
void unmap_drive(char letter);

// The short name that Windows gives a host file, as GetShortPathNameW says.
std::string short_name(const std::string& host_path);

}  // namespace wine
