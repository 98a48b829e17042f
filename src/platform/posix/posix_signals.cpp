// The run's signals on POSIX, from one table of the signals that end a
// process by default.
#include "platform/posix/posix_signals.h"

#include <errno.h>
#include <signal.h>
#include <stddef.h>
#include <termios.h>
#include <unistd.h>

#include "platform/fault_reports.h"
#include "platform/file_services.h"

namespace huecoat {

namespace {

// Every standard signal whose default action ends the process ends the run
// as SIGTERM does: the terminal is put right, the scratch file is removed
// by identity, then the signal ends the process as it would have without
// us. Ctrl-C is one of them: a Linux user expects it to stop a command
// (status 130). SIGKILL cannot be caught; SIGFPE, SIGPIPE and SIGXFSZ have
// handling of their own. Every real-time signal the C library leaves to
// programs ends the run too (after these, see take_ending_signals).
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,
    SIGBUS,    SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGTERM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGXCPU,   SIGVTALRM, SIGPROF, SIGPOLL,
#ifdef SIGPWR
    SIGPWR,
#endif
    SIGSYS,
};

// The processor's faults take the same way out, so that even a crash
// leaves no scratch file; the sanitizers keep those for their own reports.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool kFaultsTaken = false;
#else
constexpr bool kFaultsTaken = true;
#endif

bool is_fault(int number) {
  return number == SIGILL || number == SIGTRAP || number == SIGABRT || number == SIGBUS ||
         number == SIGSEGV;
}

constexpr int kSignalSlots = 65;
struct sigaction saved_ending[kSignalSlots];
bool ending_taken[kSignalSlots] = {};
CleanUp cleaning_up = nullptr;
struct termios start_modes;
bool start_modes_known = false;
// A stack for the handler, so that a stack that overflowed still has its
// scratch file removed.
alignas(16) char handler_stack[64 * 1024];

void on_ending_signal(int number);

void on_arithmetic_fault(int number, siginfo_t* info, void*) {
  // One sent by another program (kill, sigqueue) is no fault of the run's:
  // it ends the run as any other ending signal does.
  if (info->si_code <= 0) {
    signal(number, SIG_DFL);
    on_ending_signal(number);
    return;
  }
  processor_fault(info->si_code == FPE_INTOVF ? ProcessorFault::kOverflow
                                              : ProcessorFault::kDivideError);
}

void on_ending_signal(int number) {
  int saved_errno = errno;
  // A run ended from outside leaves no scratch file behind.
  if (cleaning_up != nullptr) cleaning_up();
  // Only while a key is awaited do the terminal's modes differ from the
  // start; then the process is in the foreground and may set them.
  struct termios now;
  if (start_modes_known && tcgetattr(kStandardInput, &now) == 0 &&
      now.c_lflag != start_modes.c_lflag)
    tcsetattr(kStandardInput, TCSANOW, &start_modes);
  errno = saved_errno;
  // The handler was reset on entry: once this returns, the signal ends the
  // process (a fault comes again, now to its default).
  raise(number);
}

void take_ending(int number, const struct sigaction& ending) {
  if (number >= kSignalSlots) return;
  if (is_fault(number) && !kFaultsTaken) return;
  struct sigaction old {};
  if (sigaction(number, nullptr, &old) != 0) return;
  // A signal ignored by whoever started us (nohup) stays ignored.
  if (old.sa_handler == SIG_IGN) return;
  sigaction(number, &ending, &saved_ending[number]);
  ending_taken[number] = true;
}

void take_ending_signals() {
  start_modes_known = tcgetattr(kStandardInput, &start_modes) == 0;
  stack_t stack{};
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction ending {};
  ending.sa_handler = on_ending_signal;
  ending.sa_flags = SA_RESETHAND | SA_ONSTACK;
  // One ending at a time: a second signal waits until the first has ended
  // the process.
  sigfillset(&ending.sa_mask);
  for (int number : kEndingSignals) take_ending(number, ending);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) take_ending(number, ending);
}

void give_back_ending_signals() {
  for (int s = 1; s < kSignalSlots; ++s) {
    if (!ending_taken[s]) continue;
    sigaction(s, &saved_ending[s], nullptr);
    ending_taken[s] = false;
  }
}

}  // namespace

void take_run_signals(CleanUp clean_up) {
  cleaning_up = clean_up;
  struct sigaction fault {};
  fault.sa_sigaction = on_arithmetic_fault;
  fault.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigaction(SIGFPE, &fault, nullptr);
  // A closed standard output is not the run's concern.
  signal(SIGPIPE, SIG_IGN);
  // A file that reaches the size limit is a full disk (a short write, 61),
  // not the end of the process.
  signal(SIGXFSZ, SIG_IGN);
  take_ending_signals();
}

void end_by_signal(int number) {
  signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  _exit(128 + number);
}

void give_back_run_signals() {
  signal(SIGFPE, SIG_DFL);
  give_back_ending_signals();
}

namespace {

Suspend suspending = nullptr;
CleanUp resuming = nullptr;
struct sigaction stop_action {};

// Ctrl-Z: the terminal is left to the shell, then the process stops as
// the signal's default would have stopped it.
void on_stop(int) {
  int saved_errno = errno;
  if (!suspending()) {
    errno = saved_errno;
    return;
  }
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Here again once continued, or at once: a process group that no shell
  // controls (orphaned) is not stopped from its terminal.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  sigaction(SIGTSTP, &stop_action, nullptr);
  resuming();
  errno = saved_errno;
}

void on_continue(int) {
  int saved_errno = errno;
  resuming();
  errno = saved_errno;
}

// What the job-control signals do during a run.
struct JobSignal {
  int number;
  void (*handler)(int);
};
constexpr JobSignal kJobSignals[] = {{SIGTSTP, on_stop}, {SIGCONT, on_continue}};

}  // namespace

void stop_now() {
  raise(SIGTSTP);
}

void take_stop_signals(Suspend suspend, CleanUp resume) {
  suspending = suspend;
  resuming = resume;
  for (const JobSignal& s : kJobSignals) {
    struct sigaction taken {};
    taken.sa_handler = s.handler;
    taken.sa_flags = SA_RESTART | SA_ONSTACK;
    sigemptyset(&taken.sa_mask);
    struct sigaction old {};
    if (sigaction(s.number, &taken, &old) != 0) continue;
    if (old.sa_handler == SIG_IGN) sigaction(s.number, &old, nullptr);
    if (s.number == SIGTSTP) stop_action = taken;
  }
}

namespace {

// What Ctrl-C did before the files' runs began.
struct sigaction start_int {};

}  // namespace

void ignore_interrupt_for_runs() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &start_int);
}

void give_interrupt_to_run() {
  sigaction(SIGINT, &start_int, nullptr);
}

void end_runs(bool interrupted) {
  sigaction(SIGINT, &start_int, nullptr);
  if (interrupted && start_int.sa_handler == SIG_DFL) raise(SIGINT);
}

}  // namespace huecoat
