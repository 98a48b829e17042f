// SPDX-License-Identifier: MIT
// Runs huecoat.exe and its test helpers under wine, on the persistent
// server that the test fixture started for a prefix of its own. Every
// Windows program is started by the project's launcher with exactly the
// command line given here: no cmd and no shell stand in between.
#pragma once
#include <string>
#include <vector>

namespace wine {

struct Result {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error: the launcher's word when a start failed
};

// The prefix that the fixture made; the tests skip when there is none.
const std::string& prefix();

// Runs huecoat.exe in `directory` with these words after the program name
// (the command tail: a blank before each word), standard input from
// /dev/null unless `input` names a file.
Result run(const std::string& directory, const std::vector<std::string>& words,
           const std::vector<std::string>& environment = {},
           const std::string& input = "/dev/null");

// Whether runs can be traced: strace is there.
bool can_trace();
// Runs huecoat.exe with these words under `strace -f` with these options
// (a fault injected at a chosen call, which strace counts per process).
Result run_traced(const std::string& directory, const std::vector<std::string>& words,
                  const std::vector<std::string>& strace_options);

// Runs huecoat.exe with these words, its standard output a pipe whose
// reader has gone.
Result run_into_closed_pipe(const std::string& directory, const std::vector<std::string>& words);

// Runs huecoat.exe with exactly this command tail, byte for byte.
Result run_tail(const std::string& directory, const std::string& tail);

// Runs huecoat.exe with these words, in UTF-8: a command line that holds
// characters outside the OEM code page.
Result run_utf8(const std::string& directory, const std::vector<std::string>& words);

// Runs a Windows program (a host path) with this command tail.
Result run_program(const std::string& directory, const std::string& program,
                   const std::string& tail);

// One program that the launcher starts in a console.
struct Step {
  enum Mode : char {
    kWait = 'w',         // waited for
    kFromNul = 'n',      // waited for, standard input from NUL
    kBackground = 'b',   // started; waited for once the other steps are done
    kWaitUtf8 = 'u',     // waited for, its tail in UTF-8 rather than the OEM code page
    kCtrlCPaused = 'c',  // Ctrl-C to the whole console at its pause point
  };
  Mode mode;
  std::string program;  // host path
  std::string tail;     // exactly what follows the program's name
};

// The steps one after the other in one console of `rows` by `columns`, on
// a pseudo-terminal of its own; the exit status of the first waited step.
int run_in_console(const std::string& directory, const std::vector<Step>& steps, int rows,
                   int columns, const std::vector<std::string>& environment = {});

// A run of the test build that waits at a pause point (HUECOAT_PAUSE_AT),
// started in the background.
struct Started {
  int pid = -1;
  std::string out;  // where its standard output goes
};
Started start_paused(const std::string& directory, const std::vector<std::string>& words,
                     const std::string& pause_at);
// Waits until the file `name` is in `directory`, told by the directory's
// change notifications; false when the program `by` ended first or hung.
bool wait_for_file(const std::string& directory, const std::string& name, const Started& by);
// Waits until the run stands at its pause point; false when it ended or
// hung first.
bool wait_for_pause(const std::string& directory, const Started& run);
// Lets the paused run go on, and waits for its end.
Result resume(const std::string& directory, const Started& run);

// A run of the test build that is sent Ctrl-C once it stands at the pause
// point `pause_at`, in a console as run_in_console makes it; the
// launcher's status is the run's.
Result run_interrupted(const std::string& directory, const std::vector<std::string>& words,
                       const std::string& pause_at);

// Starts a Windows program (a host path) in the background, with this tail.
Started start_program(const std::string& directory, const std::string& program,
                      const std::string& tail);
// Waits for a program started so; its exit status.
int wait_program(const Started& run);

// The Windows name of a host path under drive Z:.
std::string windows_name(const std::string& host_path);

// Maps drive `letter` (a to y) to a host directory, or removes it.
void map_drive(char letter, const std::string& host_directory);
void unmap_drive(char letter);

// The name of the run's scratch file in `directory` ("" when there is none).
std::string scratch_entry(const std::string& directory);

// The short name that Windows gives a host file, as GetShortPathNameW says.
std::string short_name(const std::string& host_path);

}  // namespace wine
