// The run's signals on POSIX: the arithmetic faults become the run's error
// stop, a closed pipe and the file size limit are failed writes, and every
// signal that ends a process by default ends the run cleanly.
#pragma once
#include <termios.h>

namespace huecoat {

// What an ending signal does before it ends the process: leaves the
// terminal usable and removes the scratch file. Safe in a signal handler.
using CleanUp = void (*)();

// Takes the signals over for the run; `clean_up` is called before an
// ending signal ends the process as it would have without us (status 128
// + its number). Some of them the run holds back, and they end it at its
// next step that changes a file, or at its end (see end_by_held_signal).
void take_run_signals(CleanUp clean_up);
// When the run looks for a held signal.
enum class HeldCheck {
  kOnTheWay,    // every few MiB of a long copy
  kLastStep,    // before the step that changes a file for good
  kProcessEnd,  // as the process ends, unless the last step was checked:
                // after it the run only reports what it did
};
// A held signal that has come ends the run now, `clean_up` first; nothing
// otherwise.
void end_by_held_signal(HeldCheck when);
// The terminal's modes to put back when a signal ends the run while the
// key read has changed them; null once they are back.
void note_terminal_modes(const struct termios* modes);
// The arithmetic faults given back to the system. The ending signals stay
// taken: the process ends right after, and a signal that comes meanwhile
// still finds the terminal put right.
void give_back_run_signals();
// Ends the process as `number` ends it by default (SIGPIPE for an output
// whose reader has gone), whatever the run made of that signal.
[[noreturn]] void end_by_signal(int number);

// A stop from the terminal (Ctrl-Z, SIGTSTP) has `suspend` leave the
// terminal to the shell first, or, when it says the process may not stop
// yet, waits for stop_now; on continuing (SIGCONT, or at once where
// nothing stops the process) `resume` sets the terminal again as the run
// had it. Both are safe in a signal handler. A SIGTSTP ignored by whoever
// started us stays ignored.
using Suspend = bool (*)();
void take_stop_signals(Suspend suspend, CleanUp resume);
// The stop that `suspend` put off, now.
void stop_now();

// Ctrl-C around the runs of several files: it reaches the file's run, which
// ends cleanly by it, while the command waits for that end; each run
// starts with Ctrl-C as the command found it; at the end the command is
// given it back, and ends by it when a run did.
void ignore_interrupt_for_runs();
void give_interrupt_to_run();
void end_runs(bool interrupted);
// The end of each file's run, with its status, for the command to see: a
// SIGCHLD that whoever started us ignores would have the system take each
// run's status away before the command reads it.
void see_run_ends();

}  // namespace huecoat
