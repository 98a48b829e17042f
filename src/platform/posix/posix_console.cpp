// Standard output, the echo and the key read on POSIX.
#include "platform/posix/posix_console.h"

#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/write_all.h"

namespace huecoat {

void write_native_standard_output(const uint8_t* bytes, size_t count) {
  write_all(kStandardOutput, bytes, count);
}

PosixConsole::PosixConsole(bool quiet) {
  if (!quiet) screen_.open(terminal_addresses_cursor());
}

void PosixConsole::console_output(const uint8_t* bytes, size_t count) {
  screen_.console_output(bytes, count);
}

uint8_t PosixConsole::read_key() {
  flush_output();
  struct termios saved;
  bool raw = tcgetattr(kStandardInput, &saved) == 0;
  if (raw) {
    struct termios keys = saved;
    keys.c_lflag &= tcflag_t(~(ICANON | ECHO | ISIG));
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    tcsetattr(kStandardInput, TCSANOW, &keys);
    tcflush(kStandardInput, TCIFLUSH);
  }
  uint8_t key = 0;
  ssize_t n;
  do n = ::read(kStandardInput, &key, 1);
  while (n < 0 && errno == EINTR);
  if (raw) tcsetattr(kStandardInput, TCSANOW, &saved);
  return key;
}

}  // namespace huecoat
