// SPDX-License-Identifier: MIT
// The console room on Win32: standard output, direct console output and the
// key read; the display is the console's screen buffer.
#pragma once
#include <windows.h>

#include "platform/console_services.h"
#include "platform/host/standard_output.h"
#include "platform/win32/win32_console_screen.h"

namespace huecoat {

class Win32Console : public ConsoleServices {
 public:
  // Quiet: no screen (the console is never opened).
  explicit Win32Console(bool quiet);

  void console_output(const uint8_t* bytes, size_t count) override;
  uint8_t read_key() override;
  // Standard output's own buffer, where it is not the console.
  uint8_t* standard_output_room(size_t count) override {
    return output_is_console_ ? nullptr : output_.room(count);
  }
  bool standard_output_lend(const uint8_t* bytes, size_t count) override {
    if (output_is_console_) return false;
    if (count > 0) output_.lend(bytes, count);
    return true;
  }
  void release_lent_bytes() override { output_.release_lent(); }
  void end_echo() override { screen_.end_echo(); }

  // The display concern: the console screen.
  DisplayServices& display() { return screen_; }
  // Standard output on the console is drawn; anywhere else it is gathered
  // and goes out before the display draws and at the end.
  void write_standard_output(const uint8_t* bytes, size_t count);
  bool output_is_console() const { return output_is_console_; }
  // Whether `handle` writes to the display's own console.
  bool is_this_console(HANDLE handle) const { return screen_.is_this_console(handle); }
  // Everything still held for standard output goes out.
  void flush_output();
  // The console as a shell expects it: its cursor as it was found.
  void leave() { screen_.leave(); }

 private:
  HANDLE input_;
  bool output_is_console_ = false;
  StandardOutput output_;
  ConsoleScreen screen_{&output_};
};

}  // namespace huecoat
