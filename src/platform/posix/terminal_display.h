// The display on a POSIX system: the controlling terminal, driven with
// plain ECMA-48 sequences.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/dos_services.h"

namespace huecoat {

class TerminalDisplay {
 public:
  // Opens the controlling terminal; without one every operation does nothing.
  void open();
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

 private:
  bool start_cells(uint8_t row, uint8_t column, size_t* count);
  void place(unsigned row, unsigned column);
  void csi(unsigned first, unsigned second, char final);
  void send();

  int fd_ = -1;
  uint8_t width_ = 80;
  uint8_t height_ = 25;
  std::string out_;  // the sequences of one primitive, sent in one write
};

}  // namespace huecoat
