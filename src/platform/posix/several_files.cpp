// SPDX-License-Identifier: MIT
// Each file gets the very run that `huecoat FILE ATTRIBUTES` would give it:
// a child process starts from the program's fresh state, ends through the
// error stop or the normal end as a run alone does (its report, its key
// prompt, its exit status), and nothing of one file's run, not even a
// crash, reaches the next.
#include "platform/posix/several_files.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/diagnostic.h"
#include "platform/posix/host_names.h"
#include "platform/posix/write_all.h"
#include "platform/run_time_errors.h"
#include "platform/terminal/native_terminal.h"

namespace huecoat {

namespace {

void write_error(const std::string& text) {
  write_all(STDERR_FILENO, text.data(), text.size());
}

// What Ctrl-C did before the files' runs began: each run starts with it.
struct sigaction start_int {};

// What each file's run tells this process, through a pipe that the runs
// inherit: the identities of the files it bound, or that its target is a
// file an earlier run bound.
struct BoundRecord {
  char kind;  // 'B' bound, 'R' a repeat
  dev_t device;
  ino_t inode;
};
int told_read = -1, told_write = -1;

struct Known {
  dev_t device;
  ino_t inode;
  size_t file;  // the index of the file word whose run bound it
};
std::vector<Known> known;

const Known* known_as(dev_t device, ino_t inode) {
  for (const Known& k : known)
    if (k.device == device && k.inode == inode) return &k;
  return nullptr;
}

void tell(const BoundRecord& record) {
  if (told_write >= 0) write_all(told_write, &record, sizeof record);
}

// The exit status of one file's run; a run that a signal ended counts as
// the shell counts it. What the run writes to standard error goes there as
// it comes, and into `said`.
int run_in_child(const RunRequest& request, WholeRun run, std::string* said) {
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
    sigaction(SIGINT, &start_int, nullptr);
    if (from_run >= 0 && to_parent >= 0) {
      close(from_run);
      dup2(to_parent, STDERR_FILENO);
      close(to_parent);
    }
    run(request);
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

}  // namespace

bool bound_by_earlier_file(dev_t device, ino_t inode) {
  return known_as(device, inode) != nullptr;
}

void tell_bound_files(dev_t target_device, ino_t target_inode, dev_t scratch_device,
                      ino_t scratch_inode) {
  tell(BoundRecord{'B', target_device, target_inode});
  tell(BoundRecord{'B', scratch_device, scratch_inode});
}

void tell_repeat(dev_t device, ino_t inode) {
  tell(BoundRecord{'R', device, inode});
}

bool names_regular_file(const std::string& word) {
  // Found as a run finds its file.
  HostName found = resolve_file_word(word);
  struct stat st;
  return found.verdict == NameVerdict::kFound && stat(found.path.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

int colour_each_file(const RunRequest& each, WholeRun run) {
  // Ctrl-C reaches the file's run, which ends cleanly by it; the runs of
  // the files after it are then not started, and this process ends by
  // Ctrl-C too, as its caller expects.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &start_int);

  // Out of the way of the standard handles, which a run may fill.
  int ends[2];
  if (pipe(ends) == 0) {
    told_read = fcntl(ends[0], F_DUPFD_CLOEXEC, 3);
    told_write = fcntl(ends[1], F_DUPFD_CLOEXEC, 3);
    close(ends[0]);
    close(ends[1]);
    fcntl(told_read, F_SETFL, O_NONBLOCK);
  }

  // The names go to standard error as the user's terminal shows them.
  int first_failure = 0;
  int failed = 0;
  std::string names;
  // The failed runs' diagnostics, said again at the end: on a terminal the
  // next file's run clears the screen they were shown on.
  std::string again;
  for (size_t i = 0; i < each.files.size(); ++i) {
    const std::string& file = each.files[i];
    std::string said;
    int status = run_in_child(file_request(each, file), run, &said);
    bool repeat = false;
    BoundRecord record;
    while (told_read >= 0 && read(told_read, &record, sizeof record) == ssize_t(sizeof record)) {
      const Known* earlier = known_as(record.device, record.inode);
      if (record.kind == 'R' && earlier != nullptr) {
        write_error("huecoat: " + shown_name(file, each.shown()) + ": the same file as " +
                    shown_name(each.files[earlier->file], each.shown()) +
                    ", which is coloured once only\n");
        repeat = true;
      } else if (record.kind == 'B' && earlier == nullptr) {
        known.push_back(Known{record.device, record.inode, i});
      }
    }
    if (repeat) continue;
    if (status < 0) {
      write_error("huecoat: " + shown_name(file, each.shown()) + ": cannot start its run\n");
      status = kCannotStartStatus;
    }
    if (status == 0) continue;
    again += said;
    if (first_failure == 0) first_failure = status;
    ++failed;
    names += std::string(names.empty() ? "" : " ") + shown_name(file, each.shown());
    if (status == 128 + SIGINT) {
      // The files not yet started are not coloured either.
      for (size_t rest = i + 1; rest < each.files.size(); ++rest, ++failed)
        names += " " + shown_name(each.files[rest], each.shown());
      break;
    }
  }
  if (failed > 0 && !again.empty() && native_terminal_is(-1, STDOUT_FILENO)) write_error(again);
  if (failed > 0)
    write_error("huecoat: " + std::to_string(failed) + " of " + std::to_string(each.files.size()) +
                " files failed: " + names + "\n");
  sigaction(SIGINT, &start_int, nullptr);
  if (first_failure == 128 + SIGINT && start_int.sa_handler == SIG_DFL) raise(SIGINT);
  return first_failure;
}

}  // namespace huecoat
