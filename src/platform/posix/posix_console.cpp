// Standard output, the echo and the key read on POSIX.
#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/posix_dos.h"
#include "platform/posix/write_all.h"

namespace huecoat {

void write_native_standard_output(const uint8_t* bytes, size_t count) {
  write_all(kStandardOutput, bytes, count);
}

void PosixDos::console_output(const uint8_t* bytes, size_t count) {
  screen_.console_output(bytes, count);
}

uint8_t PosixDos::read_key() {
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

DisplayInfo PosixDos::display_info() {
  return screen_.display_info();
}

void PosixDos::set_cursor(uint8_t row, uint8_t column) {
  screen_.set_cursor(row, column);
}

void PosixDos::set_cursor_shape(uint16_t shape) {
  screen_.set_cursor_shape(shape);
}

void PosixDos::scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t attribute) {
  screen_.scroll_up(top, bottom, lines, attribute);
}

void PosixDos::write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                           uint8_t attribute) {
  screen_.write_cells(row, column, chars, count, attribute);
}

void PosixDos::write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count,
                              uint8_t attribute) {
  screen_.write_repeated(row, column, ch, count, attribute);
}

}  // namespace huecoat
