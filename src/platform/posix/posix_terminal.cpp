// The terminal's native calls on POSIX: the controlling terminal.
#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/native_terminal.h"

namespace huecoat {

intptr_t open_native_terminal() {
  return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

bool native_terminal_size(intptr_t terminal, unsigned* columns, unsigned* rows) {
  struct winsize size {};
  if (ioctl(int(terminal), TIOCGWINSZ, &size) != 0) return false;
  *columns = size.ws_col;
  *rows = size.ws_row;
  return true;
}

void write_native_terminal(intptr_t terminal, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = ::write(int(terminal), bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    count -= size_t(n);
  }
}

// The display is the controlling terminal; standard output is that terminal
// when it is the controlling terminal of this process's session.
bool native_terminal_is_standard_output(intptr_t) {
  if (!isatty(STDOUT_FILENO)) return false;
  pid_t session = tcgetsid(STDOUT_FILENO);
  return session != pid_t(-1) && session == getsid(0);
}

}  // namespace huecoat
