#include "platform/posix/terminal_display.h"

namespace huecoat {

// Provisional: no display yet; the run goes on without one.
void TerminalDisplay::open() {}
DisplayInfo TerminalDisplay::info() {
  return DisplayInfo{false, 80, 25, 0, 1, 1, 0x0607};
}
void TerminalDisplay::set_cursor(uint8_t, uint8_t) {}
void TerminalDisplay::set_cursor_shape(uint16_t) {}
void TerminalDisplay::scroll_up(uint8_t, uint8_t, uint8_t, uint8_t) {}
void TerminalDisplay::write_cells(uint8_t, uint8_t, const uint8_t*, size_t, uint8_t) {}
void TerminalDisplay::write_repeated(uint8_t, uint8_t, uint8_t, size_t, uint8_t) {}
void TerminalDisplay::leave() {}

}  // namespace huecoat
