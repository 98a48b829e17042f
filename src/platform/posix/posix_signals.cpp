// The run's signals on POSIX, from one table of the signals that end a
// process by default.
#include "platform/posix/posix_signals.h"

#include <errno.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <termios.h>
#include <unistd.h>

#include "platform/fault_reports.h"
#include "platform/file_services.h"

namespace huecoat {

namespace {

// How the run takes a signal whose default action ends the process.
enum class Taken : uint8_t {
  // A handler ends the run where it is: the terminal is put right, the
  // scratch file is removed by identity, then the signal ends the process
  // as it would have without us. What a terminal, a shell or a shutdown
  // sends; Ctrl-C too, which a Linux user expects to stop a command
  // (status 130).
  kAtOnce,
  // The processor's faults, the same way, so that even a crash leaves no
  // scratch file; the sanitizers keep those for their own reports.
  kFault,
  // Blocked from the start: what another program, a timer or a limit
  // sends. It ends the run as cleanly at the run's next step that changes
  // a file for good, within a few MiB of a long copy, or at the end
  // (end_by_held_signal), and costs the run no call of its own to take.
  kHeld,
};

struct EndingSignal {
  int number;
  Taken taken;
};

// SIGKILL and SIGSTOP cannot be caught; SIGFPE, SIGPIPE and SIGXFSZ have
// handling of their own (take_run_signals). After these, every real-time
// signal that the C library leaves to programs is held.
constexpr EndingSignal kEndingSignals[] = {
    {SIGHUP, Taken::kAtOnce},  {SIGINT, Taken::kAtOnce},  {SIGQUIT, Taken::kAtOnce},
    {SIGILL, Taken::kFault},   {SIGTRAP, Taken::kFault},  {SIGABRT, Taken::kFault},
    {SIGBUS, Taken::kFault},   {SIGUSR1, Taken::kHeld},   {SIGSEGV, Taken::kFault},
    {SIGUSR2, Taken::kHeld},   {SIGALRM, Taken::kHeld},   {SIGTERM, Taken::kAtOnce},
#ifdef SIGSTKFLT
    {SIGSTKFLT, Taken::kHeld},
#endif
    {SIGXCPU, Taken::kHeld},   {SIGVTALRM, Taken::kHeld}, {SIGPROF, Taken::kHeld},
    {SIGPOLL, Taken::kHeld},
#ifdef SIGPWR
    {SIGPWR, Taken::kHeld},
#endif
    {SIGSYS, Taken::kAtOnce},
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool kFaultsTaken = false;
#else
constexpr bool kFaultsTaken = true;
#endif

CleanUp cleaning_up = nullptr;
sigset_t held;
struct termios noted_modes;
volatile sig_atomic_t modes_noted = 0;
// A stack for the handler, so that a stack that overflowed still has its
// scratch file removed.
alignas(16) char handler_stack[64 * 1024];

volatile sig_atomic_t faults_given_back = 0;

void on_ending_signal(int number);

void on_arithmetic_fault(int number, siginfo_t* info, void*) {
  // One sent by another program (kill, sigqueue) is no fault of the run's:
  // it ends the run as any other ending signal does.
  if (info->si_code <= 0) {
    signal(number, SIG_DFL);
    on_ending_signal(number);
    return;
  }
  // Given back: the instruction faults again, now to the default.
  if (faults_given_back) {
    signal(number, SIG_DFL);
    return;
  }
  processor_fault(info->si_code == FPE_INTOVF ? ProcessorFault::kOverflow
                                              : ProcessorFault::kDivideError);
}

// The terminal as the run found it, and no scratch file. Safe in a signal
// handler.
void end_cleanly() {
  int saved_errno = errno;
  // A run ended from outside leaves no scratch file behind.
  if (cleaning_up != nullptr) cleaning_up();
  // Only while a key is awaited do the terminal's modes differ from the
  // start; then the process is in the foreground and may set them.
  if (modes_noted) tcsetattr(kStandardInput, TCSANOW, &noted_modes);
  errno = saved_errno;
}

void on_ending_signal(int number) {
  end_cleanly();
  // The handler was reset on entry: once this returns, the signal ends the
  // process (a fault comes again, now to its default).
  raise(number);
}

bool taken_here(const EndingSignal& s) {
  return s.taken == Taken::kAtOnce || (s.taken == Taken::kFault && kFaultsTaken);
}

}  // namespace

void take_run_signals(CleanUp clean_up) {
  cleaning_up = clean_up;
  stack_t stack{};
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  sigaltstack(&stack, nullptr);
  sigemptyset(&held);
  for (const EndingSignal& s : kEndingSignals)
    if (s.taken == Taken::kHeld) sigaddset(&held, s.number);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) sigaddset(&held, number);
  // While the handlers are set, every signal waits: one that whoever
  // started us ignores (nohup) is set back to be ignored before it could
  // reach our handler, and is dropped then.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  struct sigaction ending {};
  ending.sa_handler = on_ending_signal;
  ending.sa_flags = SA_RESETHAND | SA_ONSTACK;
  // One ending at a time: a second signal waits until the first has ended
  // the process.
  sigfillset(&ending.sa_mask);
  for (const EndingSignal& s : kEndingSignals) {
    if (!taken_here(s)) continue;
    struct sigaction old {};
    if (sigaction(s.number, &ending, &old) == 0 && old.sa_handler == SIG_IGN)
      sigaction(s.number, &old, nullptr);
  }
  struct sigaction fault {};
  fault.sa_sigaction = on_arithmetic_fault;
  fault.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigaction(SIGFPE, &fault, nullptr);
  for (int number = 1; number <= SIGRTMAX; ++number)
    if (sigismember(&held, number) == 1) sigaddset(&before, number);
  // Blocked, as good as ignored and with no call of their own: a closed
  // standard output is not the run's concern (the write fails), and a file
  // that reaches the size limit is a full disk (a short write, 61), not the
  // end of the process.
  sigaddset(&before, SIGPIPE);
  sigaddset(&before, SIGXFSZ);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void end_by_held_signal(HeldCheck when) {
  static bool last_step_checked = false;
  if (when == HeldCheck::kProcessEnd && last_step_checked) return;
  if (when == HeldCheck::kLastStep) last_step_checked = true;
  sigset_t pending;
  if (cleaning_up == nullptr || sigpending(&pending) != 0) return;
  for (int number = 1; number <= SIGRTMAX; ++number) {
    if (sigismember(&held, number) != 1 || sigismember(&pending, number) != 1) continue;
    // Its disposition is still the one the run was started with. A blocked
    // signal waits even where it is ignored (nohup): let through, it is
    // dropped, and stays ignored from then on.
    struct sigaction now {};
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, number);
    if (sigaction(number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) {
      sigprocmask(SIG_UNBLOCK, &one, nullptr);
      continue;
    }
    // Its default ends the process as it is let through.
    end_cleanly();
    end_by_signal(number);
  }
}

void note_terminal_modes(const struct termios* modes) {
  modes_noted = 0;
  if (modes == nullptr) return;
  noted_modes = *modes;
  modes_noted = 1;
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
  faults_given_back = 1;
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

void see_run_ends() {
  signal(SIGCHLD, SIG_DFL);
}

}  // namespace huecoat
