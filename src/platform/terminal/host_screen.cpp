/*
 * Brings console output and direct drawing together on one terminal. Opening chooses whether
 * standard output joins the display, goes through a filter to a terminal of its own, or gets no
 * sink. Each drawing call first lets the output side prepare, then draws, under a Busy guard that
 * puts off a stop.
 */
#include "platform/terminal/host_screen.h"

#include "platform/file_services.h"

namespace huecoat {

void HostScreen::open(bool addressable) {
  display_.open();
  display_.set_addressable(addressable);
  if (is_display(kStandardOutput)) {
    display_.send_through(&HostScreen::display_sink, this);
    output_.join_display();
    echo_ = TerminalEcho(terminal_glyph_encoding());
  } else if (native_handle_is_terminal(kStandardOutput)) {
    output_.send_through(&HostScreen::filter_sink, this);
    filtered_ = true;
    echo_ = TerminalEcho(terminal_glyph_encoding());
  }
}

void HostScreen::end() {
  Busy busy(this);
  ended_ = true;
  output_.flush();
  display_.leave();
  if (filtered_) {
    // A sequence a file left open ends, and no colour of it stays on.
    static const uint8_t kLeave[] = "\x18\x1b[0m\x1b[?7h";
    // Ten bytes go out: cancel, plain rendition, line wrap on; the subtraction drops the literal's
    // closing 0.
    write_native_standard_output(kLeave, sizeof kLeave - 1);
  }
}

void HostScreen::console_output(const uint8_t* bytes, size_t count) {
  display_.forget_cursor();
  if (!joined()) return output_.write(bytes, count);
  Busy busy(this);
  echo_.write(bytes, count, &HostScreen::echo_sink, this);
  // An empty write has no last byte, and count - 1 would index far outside the buffer.
  if (count > 0) display_.echoed(bytes[count - 1]);
  display_.set_rendition_plain(echo_.rendition_plain());
}

bool HostScreen::suspend_display() {
  // A stop in the middle of an operation could split a sequence, so it is only noted, and false
  // makes the caller wait.
  if (busy_ != 0) {
    stop_asked_ = true;
    return false;
  }
  if (ended_) return true;
  if (joined()) output_.flush();
  display_.suspend();
  return true;
}

void HostScreen::stop_at_rest() {
  // Cleared before the call, so that a request arriving during the stop is not wiped out.
  stop_asked_ = false;
  if (stop_ != nullptr) stop_();
}

// On a joined terminal everything goes out when the buffer is full, before
// a key is awaited and at the end, not after every line.
void HostScreen::set_cursor(uint8_t row, uint8_t column) {
  Busy busy(this);
  output_.before_display();
  display_.set_cursor(row, column);
}

void HostScreen::set_cursor_shape(uint16_t shape) {
  Busy busy(this);
  output_.before_display();
  display_.set_cursor_shape(shape);
}

void HostScreen::scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t attribute) {
  // The guard comes first, to cover before_display() as well.
  Busy busy(this);
  output_.before_display();
  display_.scroll_up(top, bottom, lines, attribute);
}

void HostScreen::write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                             uint8_t attribute) {
  Busy busy(this);
  output_.before_display();
  display_.write_cells(row, column, chars, count, attribute);
}

void HostScreen::write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count,
                                uint8_t attribute) {
  Busy busy(this);
  output_.before_display();
  display_.write_repeated(row, column, ch, count, attribute);
}

}  // namespace huecoat
