// SPDX-License-Identifier: MIT
// One file's run of several is a child process that starts from the
// program's fresh state and ends through the error stop or the normal end
// as a run alone does, so that nothing of one file's run, not even a
// crash, reaches the next.
#include "platform/posix/posix_host.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core_entry.h"
#include "platform/posix/host_names.h"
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
}

bool ended_by_interrupt(int status) {
  return status == 128 + SIGINT;
}

void runs_end(int status) {
  end_runs(ended_by_interrupt(status));
}

// A run that a signal ended counts as the shell counts it.
int run_file(const RunRequest& request, std::string* said) {
  int ends[2] = {-1, -1};
  int from_run = -1, to_parent = -1;
  if (pipe(ends) == 0) {
    // Out of the way of the standard handles, which a run may fill.
    from_run = fcntl(ends[0], F_DUPFD_CLOEXEC, 3);
    to_parent = fcntl(ends[1], F_DUPFD_CLOEXEC, 3);
    close(ends[0]);
    close(ends[1]);
  }
  pid_t child = fork();
  if (child < 0) {
    if (from_run >= 0) close(from_run);
    if (to_parent >= 0) close(to_parent);
    return -1;
  }
  if (child == 0) {
    give_interrupt_to_run();
    if (from_run >= 0 && to_parent >= 0) {
      close(from_run);
      dup2(to_parent, STDERR_FILENO);
      close(to_parent);
    }
    whole_run(request);
    _exit(kInternalStatus);  // a whole run never returns
  }
  if (to_parent >= 0) close(to_parent);
  if (from_run >= 0) {
    char buffer[4096];
    for (;;) {
      ssize_t n = read(from_run, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      write_all(STDERR_FILENO, buffer, size_t(n));
      said->append(buffer, size_t(n));
    }
    close(from_run);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

bool names_regular_file(const std::string& word) {
  HostName found = resolve_file_word(word);
  struct stat st;
  return found.verdict == NameVerdict::kFound && stat(found.path.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

// The file a word names, opened to be read or told apart: no terminal
// taken, no wait on a FIFO put in its place; with `regular`, a regular
// file only.
HeldFile open_found(const std::string& word, bool regular) {
  HeldFile file;
  HostName found = resolve_file_word(word);
  if (found.verdict != NameVerdict::kFound) return file;
  int fd = ::open(found.path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0) return file;
  if (fstat(fd, &st) != 0 || (regular && !S_ISREG(st.st_mode))) {
    ::close(fd);
    return file;
  }
  file.handle = fd;
  file.parts[0] = uint64_t(st.st_dev);
  file.parts[1] = uint64_t(st.st_ino);
  return file;
}

HeldFile hold(const std::string& word) {
  return open_found(word, false);
}

HeldFile open_to_read(const std::string& word) {
  return open_found(word, true);
}

void release(HeldFile* file) {
  if (file->held()) ::close(int(file->handle));
  file->handle = -1;
}

long long read_at(const HeldFile& file, uint64_t offset, void* buffer, size_t size) {
  for (;;) {
    ssize_t n = pread(int(file.handle), buffer, size, off_t(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

// The display's own answer; its terminal stays open until this process
// ends, which is soon.
bool output_is_display() {
  static TerminalDisplay display;
  display.open();
  return display.is_this_terminal(STDOUT_FILENO);
}

const HostSystem kPosixHost = {
    write_output,
    write_error,
    write_error,
    end_process,
    whole_run,
    run_file,
    names_regular_file,
    hold,
    release,
    open_to_read,
    read_at,
    output_is_display,
    runs_begin,
    ended_by_interrupt,
    runs_end,
};

}  // namespace

const HostSystem& posix_host() {
  return kPosixHost;
}

}  // namespace huecoat
