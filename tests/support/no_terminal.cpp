// Linked into every test program: before any test runs, the test process
// gives up the controlling terminal it was started with, so that nothing it
// starts (the program, strace, DOSBox, wine) inherits the terminal of
// whoever typed the test command. A run that a test means to give a
// terminal gets a pseudo-terminal of its own; every other run has none, as
// in CI, and so opens no /dev/tty, takes no descriptor for it and draws
// nothing on the user's screen.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

void give_up_controlling_terminal() {
  // A session leader that gave it up would hang up its whole session;
  // one started so (setsid, a terminal's own first program) is left alone.
  if (getsid(0) == getpid()) return;
  int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return;  // none to give up
  // For a process that leads no session this detaches it alone: the rest
  // of the session keeps the terminal.
  ioctl(terminal, TIOCNOTTY);
  close(terminal);
}

[[maybe_unused]] const bool detached = (give_up_controlling_terminal(), true);

}  // namespace
