// SPDX-License-Identifier: MIT
// One file's run of several is a child process that starts from the
// program's fresh state and ends through the error stop or the normal end
// as a run alone does, so that nothing of one file's run, not even a
// crash, reaches the next.
#include "platform/posix/posix_host.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core_entry.h"
#include "platform/host/diagnostic.h"
#include "platform/host/several_files.h"
#include "platform/posix/host_names.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_run.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/write_all.h"
#include "platform/terminal/terminal_display.h"

namespace huecoat {

namespace {

bool write_output(const std::string& text) {
  return write_all(STDOUT_FILENO, text.data(), text.size());
}

void write_error(const std::string& text) {
  write_all(STDERR_FILENO, text.data(), text.size());
}

[[noreturn]] void end_process(int status) {
  _exit(status);
}

void whole_run(const RunRequest& request) {
  static PosixRun services(request);
  services.put_in_use();
  start_program(request.options);
}

void runs_begin() {
  ignore_interrupt_for_runs();
  see_run_ends();
}

bool ended_by_interrupt(int status) {
  return status == 128 + SIGINT;
}

void runs_end(int status) {
  end_runs(ended_by_interrupt(status));
}

// A descriptor moved clear of the standard handles, which a run may fill;
// false when it could not be (and then it may still be open where it was).
bool clear_of_standard_handles(int* fd) {
  if (*fd > STDERR_FILENO) return true;
  int moved = fcntl(*fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return false;
  int old = *fd;
  *fd = moved;
  return ::close(old) == 0;
}

int reap(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

// The word that lets a file's run begin.
constexpr char kBegin = 'g';

// In the child: its run begins only when this process holds its own end of
// the channel alone, as its standard error, and the command has said so.
// The command says so only once it holds nothing of that end itself, for
// it passes the run's messages on until that end's last holder ends. A
// step that fails ends this process before its run, saying why.
void wait_for_the_word(const RunRequest& request, int command_end, int run_end) {
  char word = 0;
  ssize_t n = 0;
  bool set = ::close(command_end) == 0;
  while (set && (n = read(run_end, &word, 1)) < 0 && errno == EINTR) {
  }
  set = set && n == 1 && word == kBegin && dup2(run_end, STDERR_FILENO) == STDERR_FILENO &&
        ::close(run_end) == 0;
  if (set) return;
  std::string text = not_started_text(shown_name(request.files[0], request.shown()), kNoChannel);
  // Sent, never written: a command that has gone leaves no SIGPIPE here.
  ssize_t ignored = send(run_end, text.data(), text.size(), MSG_NOSIGNAL);
  (void)ignored;
  _exit(kCannotStartStatus);
}

// A run that a signal ended counts as the shell counts it. Its standard
// error comes back through a socket pair, which carries the word to begin
// the other way.
int run_file(const RunRequest& request, std::string* said, const char** why_not) {
  int ends[2] = {-1, -1};
  bool gathered = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0;
  if (gathered && !(clear_of_standard_handles(&ends[0]) && clear_of_standard_handles(&ends[1]))) {
    ::close(ends[0]);
    ::close(ends[1]);
    *why_not = kNoChannel;
    return -1;
  }
  int command_end = ends[0], run_end = ends[1];
  pid_t child = fork();
  if (child < 0) {
    if (gathered) {
      ::close(command_end);
      ::close(run_end);
    }
    *why_not = kNoProcess;
    return -1;
  }
  if (child == 0) {
    give_interrupt_to_run();
    if (gathered) wait_for_the_word(request, command_end, run_end);
    whole_run(request);
    _exit(kInternalStatus);  // a whole run never returns
  }
  bool begun = true;
  if (gathered) {
    // Still holding the run's end, this process would wait for ever for
    // the end of its messages: the run, not yet begun, is ended instead.
    if (::close(run_end) != 0) {
      kill(child, SIGKILL);
      ::close(command_end);
      reap(child);
      *why_not = kNoChannel;
      return -1;
    }
    begun = send(command_end, &kBegin, 1, MSG_NOSIGNAL) == 1;
    if (!begun) kill(child, SIGKILL);
    char buffer[4096];
    for (;;) {
      ssize_t n = read(command_end, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      write_all(STDERR_FILENO, buffer, size_t(n));
      said->append(buffer, size_t(n));
    }
    ::close(command_end);
  }
  int status = reap(child);
  // Killed here before it was told to begin (a run that said why it did
  // not begin ended by itself).
  if (status < 0 || (!begun && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
    *why_not = begun ? kNoProcess : kNoChannel;
    return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

bool names_regular_file(const FileWord& word) {
  HostName found = resolve_file_word(word.text);
  struct stat st;
  return found.verdict == NameVerdict::kFound && stat(found.path.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

// The regular file a word names, opened to be read or told apart: no
// terminal taken, no wait on a FIFO put in its place. A FIFO or a device
// is never opened only to be told apart: the open alone has effects of its
// own (a serial line hangs up at the close).
HeldFile open_found(const FileWord& word) {
  HeldFile file;
  HostName found = resolve_file_word(word.text);
  if (found.verdict != NameVerdict::kFound) return file;
  struct stat st;
  if (stat(found.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return file;
  int fd = ::open(found.path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return file;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return file;
  }
  file.handle = fd;
  file.parts[0] = uint64_t(st.st_dev);
  file.parts[1] = uint64_t(st.st_ino);
  return file;
}

void release(HeldFile* file) {
  if (file->held()) ::close(int(file->handle));
  file->handle = -1;
}

long long read_at(const HeldFile& file, uint64_t offset, void* buffer, size_t size) {
  int fd = int(file.handle);
  return read_at_offset(&fd, offset, buffer, size);
}

// The display's own answer; its terminal stays open until this process
// ends, which is soon.
bool output_is_display() {
  static TerminalDisplay display;
  display.open();
  return display.is_this_terminal(STDOUT_FILENO);
}

const HostSystem kPosixHost = {
    write_output,       write_error,        write_error, end_process, whole_run, run_file,
    names_regular_file, open_found,         release,     open_found,  read_at,   output_is_display,
    runs_begin,         ended_by_interrupt, runs_end,
};

}  // namespace

const HostSystem& posix_host() {
  return kPosixHost;
}

}  // namespace huecoat
