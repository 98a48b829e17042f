#include "console/echo.h"

#include "console/screen.h"
#include "platform/console_services.h"
#include "runtime/byte_scan.h"
#include "runtime/config.h"
#include "runtime/text_files.h"

namespace huecoat {

namespace {

// The echo is gathered and handed to direct console output in pieces of a
// line or more (which DOS then takes one call a byte).
uint8_t echo_buffer[kEchoBuffer];
size_t echo_count = 0;

void send_echo() {
  if (echo_count == 0) return;
  dos_console().console_output(echo_buffer, echo_count);
  echo_count = 0;
}

// The text's bytes side by side at `to`, 0xFF as a blank (see echo_piece).
void gather_text(uint8_t* to, const Text& text) {
  uint8_t* start = to;
  bool high = false;
  for_each_piece(text, [&to, &high](const uint8_t* bytes, size_t count) {
    high |= copy_run_seeing_high(to, bytes, count);
    to += count;
  });
  if (high) replace_ff(start, size_t(to - start), ' ');
}

// Direct console output takes 0xFF as a request to read a key, so that
// byte goes out as a blank; the text itself is left as it is.
void echo_piece(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    if (echo_count == kEchoBuffer) send_echo();
    size_t room = kEchoBuffer - echo_count;
    size_t n = count < room ? count : room;
    uint8_t* to = echo_buffer + echo_count;
    if (copy_run_seeing_high(to, bytes, n)) replace_ff(to, n, ' ');
    echo_count += n;
    bytes += n;
    count -= n;
  }
}

}  // namespace

HUECOAT_KEPT_APART void echo_raw(const Text& text) {
  uint32_t total = text.length();
  if (total == 0) return;
  // Redirected, direct console output is standard output byte for byte: a
  // host that gathers it has the echo written straight into its buffer (or
  // takes it from the scratch file's block: see echo_raw_quick). Any other
  // output comes after the echo left in a block.
  if (!standard_output_is_console()) {
    send_block_echo();
    if (uint8_t* room = dos_console().standard_output_room(total)) return gather_text(room, text);
  }
  send_block_echo();
  if (total <= kEchoBuffer - echo_count) {
    // The whole text in one piece, as most lines go.
    gather_text(echo_buffer + echo_count, text);
    echo_count += total;
    send_echo();
    return;
  }
  for_each_piece(text, echo_piece);
  send_echo();
}

bool echo_raw_quick(const Text& text) {
  // Nothing to echo; or, redirected to a host that takes lent bytes, the
  // line where the scratch file's block holds it: the same bytes as
  // echo_raw would write, in the same order.
  uint32_t total = text.length();
  return total == 0 || (!standard_output_is_console() && echo_from_block(text, total));
}

}  // namespace huecoat
