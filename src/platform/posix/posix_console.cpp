// Standard output, the echo and the key read on POSIX.
#include "platform/posix/posix_console.h"

#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/write_all.h"
#include "platform/terminal/native_terminal.h"

namespace huecoat {

void write_native_standard_output(const uint8_t* bytes, size_t count) {
  write_all(kStandardOutput, bytes, count);
}

PosixConsole::PosixConsole(bool quiet) {
  if (!quiet) screen_.open(terminal_addresses_cursor());
  screen_.defer_stops_to(stop_now);
}

void PosixConsole::console_output(const uint8_t* bytes, size_t count) {
  screen_.console_output(bytes, count);
}

uint8_t PosixConsole::read_key() {
  flush_output();
  bool raw = tcgetattr(kStandardInput, &line_modes_) == 0;
  if (raw) {
    key_modes_ = line_modes_;
    key_modes_.c_lflag &= tcflag_t(~(ICANON | ECHO | ISIG));
    key_modes_.c_cc[VMIN] = 1;
    key_modes_.c_cc[VTIME] = 0;
    reading_key_ = true;
    note_terminal_modes(&line_modes_);
    tcsetattr(kStandardInput, TCSANOW, &key_modes_);
    tcflush(kStandardInput, TCIFLUSH);
  }
  uint8_t key = 0;
  ssize_t n;
  do n = ::read(kStandardInput, &key, 1);
  while (n < 0 && errno == EINTR);
  if (raw) {
    // No longer the stop's to set: a stop from here on finds the modes
    // this run leaves.
    reading_key_ = false;
    tcsetattr(kStandardInput, TCSANOW, &line_modes_);
    note_terminal_modes(nullptr);
  }
  return key;
}

// The shell gets its line modes back for the stop; the key read's come
// back with the run.
bool PosixConsole::suspend() {
  if (!screen_.suspend_display()) return false;
  if (reading_key_) tcsetattr(kStandardInput, TCSANOW, &line_modes_);
  return true;
}

void PosixConsole::resume() {
  if (reading_key_ && native_terminal_in_foreground(kStandardInput))
    tcsetattr(kStandardInput, TCSANOW, &key_modes_);
  screen_.resume_display();
}

}  // namespace huecoat
