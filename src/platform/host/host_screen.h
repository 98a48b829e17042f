// Standard output and the display of a host, in one order: whatever was
// written to standard output goes out before the display draws, and at the
// end; when standard output is the display's own terminal, the display's
// sequences join it in one buffer instead, and a line goes out in one write.
// A host's services forward their console and display calls here.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/display_services.h"
#include "platform/host/standard_output.h"
#include "platform/host/terminal_display.h"

namespace huecoat {

class HostScreen {
 public:
  // Opens the terminal; joins the two when standard output is that terminal.
  void open();

  // Standard output (handle 1) and direct console output, gathered.
  void write_standard_output(const uint8_t* bytes, size_t count) { output_.write(bytes, count); }
  // Everything still held for standard output goes out.
  void flush() { output_.flush(); }
  // Everything held goes out and the terminal is left usable.
  void end() {
    output_.flush();
    display_.leave();
  }
  // The terminal left usable; safe in a signal handler.
  void leave_display() { display_.leave(); }

  DisplayInfo display_info() { return display_.info(); }
  void set_cursor(uint8_t row, uint8_t column);
  void set_cursor_shape(uint16_t shape);
  void scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t attribute);
  void write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                   uint8_t attribute);
  void write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count, uint8_t attribute);

 private:
  static void display_sink(void* self, const char* bytes, size_t count) {
    static_cast<HostScreen*>(self)->output_.gather(reinterpret_cast<const uint8_t*>(bytes), count);
  }
  // Standard output goes out before the display draws, unless the two are
  // one terminal and go out together.
  void before_display() {
    if (!joined_) output_.flush();
  }

  StandardOutput output_;
  bool joined_ = false;  // the display draws through output_
  TerminalDisplay display_;
};

}  // namespace huecoat
