#include "console/screen.h"
#include "platform/dos_services.h"

namespace huecoat {

namespace {

// Direct console output takes 0xFF as a request to read a key, so that
// byte goes out as a blank; the text itself is left as it is.
void echo_piece(const uint8_t* bytes, size_t count) {
  static const uint8_t kBlank = ' ';
  size_t run = 0;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != 0xFF) continue;
    if (i > run) dos().console_output(bytes + run, i - run);
    dos().console_output(&kBlank, 1);
    run = i + 1;
  }
  if (count > run) dos().console_output(bytes + run, count - run);
}

}  // namespace

void echo_raw(const Text& text) {
  echo_piece(text.head.data, text.head.length);
  echo_piece(text.body.data, text.body.length);
  for (uint16_t left = text.blanks; left > 0;) {
    uint16_t n = left < sizeof kBlanks ? left : uint16_t(sizeof kBlanks);
    echo_piece(kBlanks, n);
    left = uint16_t(left - n);
  }
  echo_piece(text.tail.data, text.tail.length);
}

}  // namespace huecoat
