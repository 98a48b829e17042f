// The process side of the DOS services on POSIX: version, command tail,
// environment, Ctrl-Break, handlers, end of process.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <new>

#include "platform/command_words.h"
#include "platform/fault_reports.h"
#include "platform/host/code_address.h"
#include "platform/host/diagnostic.h"
#include "platform/posix/posix_dos.h"
#include "platform/posix/system_specific.h"
#include "platform/posix/write_all.h"
#include "platform/run_time_errors.h"

extern char** environ;

namespace huecoat {

namespace {

PosixDos* running = nullptr;

void on_arithmetic_fault(int, siginfo_t* info, void*) {
  processor_fault(info->si_code == FPE_INTOVF ? ProcessorFault::kOverflow
                                              : ProcessorFault::kDivideError);
}

// Every signal whose default action ends the process ends the run as
// SIGTERM does: the terminal is put right, the scratch file is removed by
// identity, then the signal ends the process as it would have without us
// (status 128 + its number). Ctrl-C is one of them: a Linux user expects it
// to stop a command (status 130). The processor's faults take the same way
// out, so that even a crash leaves no scratch file; the sanitizers keep
// those for their own reports.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool kFaultsTaken = false;
#else
constexpr bool kFaultsTaken = true;
#endif

bool is_fault(int number) {
  return number == SIGILL || number == SIGTRAP || number == SIGABRT || number == SIGBUS ||
         number == SIGSEGV;
}

// Whether the run takes `number` as an ending signal: every standard signal
// whose default ends the process, and every real-time one the C library
// leaves to programs. SIGKILL cannot be caught; SIGFPE, SIGPIPE and SIGXFSZ
// have handling of their own.
bool ends_the_run(int number) {
  switch (number) {
    case SIGKILL:
    case SIGSTOP:
    case SIGCHLD:
    case SIGCONT:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGURG:
    case SIGWINCH:
    case SIGFPE:
    case SIGPIPE:
    case SIGXFSZ:
      return false;
    default:
      break;
  }
  if (is_fault(number)) return kFaultsTaken;
  return number < 32 || (number >= SIGRTMIN && number <= SIGRTMAX);
}

constexpr int kSignalSlots = 65;
struct sigaction saved_ending[kSignalSlots];
bool ending_taken[kSignalSlots] = {};
struct termios start_modes;
bool start_modes_known = false;
// A stack for the handler, so that a stack that overflowed still has its
// scratch file removed.
alignas(16) char handler_stack[64 * 1024];

void on_ending_signal(int number) {
  int saved_errno = errno;
  if (running != nullptr) {
    running->leave_display();
    // A run ended from outside leaves no scratch file behind.
    running->remove_bound_scratch();
  }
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
  for (int s = 1; s < kSignalSlots && s <= SIGRTMAX; ++s) {
    if (!ends_the_run(s)) continue;
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) != 0) continue;
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    sigaction(s, &ending, &saved_ending[s]);
    ending_taken[s] = true;
  }
}

void give_back_ending_signals() {
  for (int s = 1; s < kSignalSlots; ++s) {
    if (!ending_taken[s]) continue;
    sigaction(s, &saved_ending[s], nullptr);
    ending_taken[s] = false;
  }
}

// Memory that really runs out ends the run with its report, not an abort.
// While the command line is still being read the run has no screen to
// report on, and nothing has been touched: the status says it.
void on_out_of_memory() {
  if (console_services_in_use == nullptr) {
    static const char kText[] = "huecoat: Out of memory\n";
    ssize_t ignored = ::write(STDERR_FILENO, kText, sizeof kText - 1);
    (void)ignored;
    _exit(kOutOfMemory);
  }
  out_of_memory();
}

// A standard handle closed at start is opened on /dev/null, so that no
// file of the run is ever opened as one of them.
void fill_standard_handles() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF &&
        ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) < 0)
      _exit(1);
}

}  // namespace

void report_memory_failures() {
  std::set_new_handler(on_out_of_memory);
}

PosixDos::PosixDos(const RunRequest& request) {
  fill_standard_handles();
  facts_.no_words = leading_blanks(request.tail.data(), request.tail.size()) == request.tail.size();
  std::string tail = request.tail;
  if (request.names_file) {
    // The host finds the file; the run is given its name in the DOS view.
    facts_.file = tail.substr(request.file_at, request.file_length);
    name_ = resolve_file_word(facts_.file);
    facts_.name_reason = name_.reason;
    if (name_.verdict != NameVerdict::kAsTyped)
      tail.replace(request.file_at, request.file_length, alias_for(name_.verdict));
  }
  // The tail as DOS holds it: ended by a carriage return.
  tail_.assign(tail.begin(), tail.end());
  tail_.push_back(0x0D);
  running = this;
  output_ = request.output;
  if (output_ == "-") output_stream_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (!request.quiet) {
    screen_.open(terminal_addresses_cursor());
    return;
  }
  // Quiet: no screen (the terminal is never opened), and standard output,
  // which would get the credit, the echo and the report, goes nowhere;
  // with it, no key is awaited. Standard error still gets the diagnostic.
  int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere >= 0 && nowhere != STDOUT_FILENO) {
    dup2(nowhere, STDOUT_FILENO);
    ::close(nowhere);
  }
}

DosVersion PosixDos::version() {
  return DosVersion{5, 0};
}

const uint8_t* PosixDos::command_tail(size_t* length) {
  *length = tail_.size();
  return tail_.data();
}

bool PosixDos::environment(size_t index, const uint8_t** text, size_t* length) {
  for (size_t i = 0; i <= index; ++i)
    if (environ[i] == nullptr) return false;
  *text = reinterpret_cast<const uint8_t*>(environ[index]);
  *length = strlen(environ[index]);
  return true;
}

bool PosixDos::break_checking() {
  return true;
}

// Ctrl-C is not DOS's Ctrl-Break here: it is one of the signals that end
// the run (take_over_handlers), whatever the checking state.
void PosixDos::set_break_checking(bool) {}

void PosixDos::take_over_handlers() {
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

void PosixDos::restore_handlers() {
  signal(SIGFPE, SIG_DFL);
  give_back_ending_signals();
}

void PosixDos::end_process(uint8_t exit_code, const RunOutcome& outcome) {
  screen_.end();
  // After the whole ending: what failed, where, and what to do, on
  // standard error, which the run itself never writes.
  if (outcome.error != 0 || outcome.converted_line_ends || outcome.already_coloured) {
    RunFacts facts = facts_;
    if (outcome.error != refusal_error(name_.verdict)) facts.name_reason.clear();
    std::string text = diagnostic(outcome, facts, terminal_glyph_encoding());
    write_all(STDERR_FILENO, text.data(), text.size());
  }
  _exit(exit_code);
}

void PosixDos::end_process_dos1() {
  screen_.end();
  _exit(0);
}

void PosixDos::code_address(const void* code, uint16_t* segment, uint16_t* offset) {
  host_code_address(program_load_base(), code, segment, offset);
}

}  // namespace huecoat
