// Waiting on a run without waiting for ever. A run still going at its
// limit is taken for hung: it is ended with its whole process group
// (strace or wine, the program and whatever they started) and the test
// fails saying so. An alarm inside the run could not do this: strace
// keeps SIGALRM for its own timers, and a stopped program acts on none.
#pragma once
#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <string>

namespace huecoat::testing {

// Far beyond what any run takes, on a machine however busy.
constexpr std::chrono::seconds kRunLimit{60};

struct Ended {
  int status = 0;     // the wait status
  bool hung = false;  // killed at its limit
};

// A child that leads a process group of its own (it calls setsid), from
// its fork on; `what` names it in the failure when it hangs.
class WatchedChild {
 public:
  WatchedChild(pid_t pid, std::string what);
  ~WatchedChild();
  WatchedChild(const WatchedChild&) = delete;
  WatchedChild& operator=(const WatchedChild&) = delete;

  enum class Event { kEnded, kReadable, kLimit };
  // Until the child ends, `other` (a descriptor, or -1) has one of
  // `events` or the limit comes, whichever is first.
  Event wait(int other = -1, short events = POLLIN) const;
  // The child's end, once it has ended or at its limit; a child that is
  // still going then is killed with its process group first.
  Ended reap();
  // Readable once the child has ended.
  int descriptor() const { return pidfd_; }
  std::chrono::steady_clock::time_point deadline() const { return deadline_; }

 private:
  pid_t pid_;
  std::string what_;
  int pidfd_;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace huecoat::testing
