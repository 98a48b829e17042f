// SPDX-License-Identifier: MIT
// The display on a Win32 console: the visible window of the console's
// screen buffer, drawn through the console API in PC attributes (the
// console's attribute bits are the PC's). The echo is drawn here too, as an
// ANSI console driver would show it: consoles differ in whether they
// interpret escape sequences (wine's stores them as text), so none reaches
// the console.
#pragma once
#include <windows.h>

#include "platform/dos_services.h"
#include "platform/host/ansi_console.h"
#include "platform/host/standard_output.h"

namespace huecoat {

// It is the display concern itself: each operation draws after everything
// written to standard output so far (StandardOutput::before_display).
class ConsoleScreen final : public DisplayServices {
 public:
  // A screen that draws after what goes to `output` (none: a screen only
  // asked about the console).
  explicit ConsoleScreen(StandardOutput* output = nullptr) : output_(output) {}
  // Opens the console's screen buffer; without a console (or not opened)
  // every operation does nothing.
  void open();
  bool present() const { return out_ != INVALID_HANDLE_VALUE; }
  // Whether `handle` writes to this console.
  bool is_this_console(HANDLE handle) const;
  DisplayInfo display_info() override;
  void set_cursor(uint8_t row, uint8_t column) override;
  void set_cursor_shape(uint16_t shape) override;
  void scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t attribute) override;
  void write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                   uint8_t attribute) override;
  void write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count,
                      uint8_t attribute) override;
  // Bytes written to the console as a DOS console device with an ANSI
  // driver shows them, from the display cursor on.
  void echo(const uint8_t* bytes, size_t count);
  // A sequence the echo left open is dropped.
  void end_echo() { interpreter_.reset(); }
  // The cursor shown as it was found.
  void leave();

 private:
  void before_drawing() {
    if (output_ != nullptr) output_->before_display();
  }
  void text(const uint8_t* bytes, size_t count);
  void control(uint8_t byte);
  void apply(const ConsoleOp& op);
  void put_run(const uint8_t* bytes, size_t count);
  void put_cells(int row, int column, const uint8_t* chars, size_t count, uint8_t attribute);
  void new_line();
  void scroll_window(SHORT top, SHORT bottom, SHORT lines, WORD attribute);
  void fill(SHORT row, SHORT column, DWORD count, WCHAR ch, WORD attribute);
  void place_cursor();
  SHORT buffer_row(int row) const { return SHORT(top_ + row - 1); }

  StandardOutput* output_;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  SHORT left_ = 0, top_ = 0;  // the window's place in the screen buffer
  int width_ = 80, height_ = 25;
  // The display cursor, counted from 1; the echo moves it on.
  int row_ = 1, column_ = 1;
  int saved_row_ = 1, saved_column_ = 1;
  // The echo's rendition: a PC attribute built from SGR parameters.
  uint8_t echo_attribute_ = 7;
  bool wrap_ = true;  // the console wraps at the right edge (mode 7)
  CONSOLE_CURSOR_INFO start_cursor_{};
  bool cursor_known_ = false;
  AnsiConsole interpreter_;
};

}  // namespace huecoat
