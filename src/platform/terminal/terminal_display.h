// The display on a host's terminal, driven with plain ECMA-48 sequences;
// the host gives only the terminal's native calls (native_terminal.h).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/display_services.h"
#include "platform/terminal/native_terminal.h"
#include "platform/terminal/terminal_echo.h"

namespace huecoat {

class TerminalDisplay {
 public:
  // Opens the controlling terminal; without one every operation does nothing.
  void open();
  // A terminal that cannot place its cursor is no display: nothing is
  // drawn on it (it is still the terminal of `is_this_terminal`).
  void set_addressable(bool addressable) { addressable_ = addressable; }
  // The terminal's size, asked once: later operations keep to it.
  DisplayInfo info();
  void set_cursor(uint8_t row, uint8_t column);
  void set_cursor_shape(uint16_t shape);
  void scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t attribute);
  void write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                   uint8_t attribute);
  void write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count, uint8_t attribute);
  // Leaves the terminal usable: cursor shown, no scroll region, no colour.
  // Safe to call from a signal handler.
  void leave();
  // Around a stop of the process (Ctrl-Z): the terminal is left usable for
  // the shell, its cursor and rendition saved in the terminal itself; on
  // continuing they come back, with the cursor hidden again if the run hid
  // it and the wrap off if the echo switched it off. Safe in a signal
  // handler; `resume` does nothing unless `suspend` came first and the
  // process is the terminal's foreground again.
  void suspend();
  void resume(bool wrap_off);

  // Something other than the display wrote to the terminal (the echo):
  // where its cursor stands is no longer known.
  void forget_cursor() { cursor_known_ = false; }
  // The echo wrote to this terminal, ending with `last_byte`. A terminal
  // that cannot place its cursor still gets the line breaks of the run:
  // a line the echo left open is ended there with CR LF.
  void echoed(uint8_t last_byte) { line_open_ = last_byte != '\n'; }
  // Whether the terminal's rendition is known to be the default, so that a
  // scroll need not save and restore it (see scroll_up).
  void set_rendition_plain(bool plain) { rendition_plain_ = plain; }

  // Whether there is a terminal that the display draws on.
  bool draws() const { return drawable(); }
  // Whether `handle` (a DOS handle) is this display's terminal: the one
  // answer to whether it is the console.
  bool is_this_terminal(int handle) const;
  // From now on each primitive's sequences go to `sink` instead of being
  // written at once (to join another output to the same terminal in order).
  using Sink = void (*)(void* context, const char* bytes, size_t count);
  void send_through(Sink sink, void* context) {
    sink_ = sink;
    sink_context_ = context;
  }

 private:
  bool drawable() const { return terminal_ >= 0 && addressable_; }
  void end_open_line();
  bool start_cells(uint8_t row, uint8_t column, size_t* count);
  void add_glyph(uint8_t ch);
  void add(const char* bytes, size_t count);
  template <size_t N>
  void add(const char (&text)[N]) {
    add(text, N - 1);
  }
  void place(unsigned row, unsigned column);
  void csi(unsigned first, unsigned second, char final);
  void send();

  intptr_t terminal_ = -1;  // the host's handle of the terminal; -1: none
  bool addressable_ = true;
  bool cursor_hidden_ = false;
  volatile bool suspended_ = false;
  uint8_t width_ = 80;
  uint8_t height_ = 25;
  bool rendition_plain_ = false;
  bool cursor_known_ = false;  // the terminal's cursor stands at known_row_, known_column_
  uint8_t known_row_ = 0;
  uint8_t known_column_ = 0;
  bool line_open_ = false;  // the echo's last line on the terminal is not ended yet
  // The sequences of one primitive, sent in one write (a long one in
  // several).
  char out_[1024];
  size_t out_count_ = 0;
  Sink sink_ = nullptr;
  void* sink_context_ = nullptr;
};

}  // namespace huecoat
