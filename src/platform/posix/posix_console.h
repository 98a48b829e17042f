// The console room on POSIX: the screen (standard output and the display
// in one order), direct console output and the key read.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <termios.h>

#include "platform/console_services.h"
#include "platform/terminal/host_screen.h"

namespace huecoat {

// Whether TERM lets the terminal's cursor be placed.
bool terminal_addresses_cursor();

class PosixConsole : public ConsoleServices {
 public:
  // Quiet: no screen (the terminal is never opened).
  explicit PosixConsole(bool quiet);

  void console_output(const uint8_t* bytes, size_t count) override;
  uint8_t read_key() override;
  uint8_t* standard_output_room(size_t count) override {
    return screen_.standard_output_room(count);
  }
  bool standard_output_lend(const uint8_t* bytes, size_t count) override {
    return screen_.standard_output_lend(bytes, count);
  }
  void release_lent_bytes() override { screen_.release_lent_bytes(); }
  void end_echo() override { screen_.end_echo(); }

  // The display concern: the screen's own.
  DisplayServices& display() { return screen_; }
  // Standard output (handle 1), as the file services are given it.
  void write_standard_output(const uint8_t* bytes, size_t count) {
    screen_.write_standard_output(bytes, count);
  }
  // Everything still held for standard output goes out.
  void flush_output() { screen_.flush(); }
  // Whether `handle` is the display's terminal, the console.
  bool is_display(int handle) const { return screen_.is_display(handle); }
  // Everything held goes out and the terminals are left usable.
  void end() { screen_.end(); }
  // The terminal left usable; safe in a signal handler.
  void leave_display() { screen_.leave_display(); }
  // Around a stop of the process (Ctrl-Z): the terminal as the shell wants
  // it while the run is stopped, and as the run had it when it goes on
  // (the key read's modes too). Safe in a signal handler. `suspend` is
  // false when the screen is in the middle of an operation: the process
  // is stopped at its end instead.
  bool suspend();
  void resume();
  // Whether the console draws on a terminal: only then is there anything
  // to leave at a stop.
  bool draws() const { return screen_.draws(); }

 private:
  HostScreen screen_;
  // While a key is awaited: the line modes it found, and its own.
  struct termios line_modes_ {};
  struct termios key_modes_ {};
  volatile bool reading_key_ = false;
};

}  // namespace huecoat
