/*
 * Watches one forked child through a pidfd, so that its end can be polled for together with
 * another descriptor and a deadline. The deadline runs from construction; wait() reports what came
 * first, and reap() builds on it, killing at the limit before it collects the status.
 */
#include "support/child_watch.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace huecoat::testing {

WatchedChild::WatchedChild(pid_t pid, std::string what)
    : pid_(pid),
      what_(std::move(what)),
      pidfd_(pidfd_open(pid, 0)),
      deadline_(std::chrono::steady_clock::now() + kRunLimit) {
  // Without a descriptor to wait on, the wait has no limit.
  if (pidfd_ < 0) ADD_FAILURE() << "cannot watch " << what_ << ": " << strerror(errno);
}

// Closes the descriptor only: a child that was not passed through reap() is neither killed nor
// collected.
WatchedChild::~WatchedChild() {
  if (pidfd_ >= 0) close(pidfd_);
}

WatchedChild::Event WatchedChild::wait(int other, short events) const {
  if (pidfd_ < 0 && other < 0) return Event::kEnded;  // then reaped without a limit
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    // poll() skips negative descriptors, so -1 for either entry needs no special case.
    struct pollfd fds[2] = {{pidfd_, POLLIN, 0}, {other, events, 0}};
    int ready = poll(fds, 2, pidfd_ < 0 ? -1 : int(std::max<long long>(left.count(), 0)));
    if (ready < 0 && errno != EINTR) return Event::kEnded;
    if (ready < 0) continue;
    if (fds[0].revents != 0) return Event::kEnded;
    if (fds[1].revents != 0) return Event::kReadable;
    // Asked after the poll, so a child that has ended by the deadline still counts as ended.
    if (left.count() <= 0) return Event::kLimit;
  }
}

Ended WatchedChild::reap() {
  Ended ended;
  if (wait() == Event::kLimit) {
    ended.hung = true;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);  // in case it had not made its group yet
    ADD_FAILURE() << what_ << " was still going after " << kRunLimit.count()
                  << " s: killed with its process group";
  }
  while (waitpid(pid_, &ended.status, 0) < 0 && errno == EINTR) {
  }
  return ended;
}

}  // namespace huecoat::testing
