// The raw echo, which passes the screen layer by.
#pragma once
#include "runtime/byte_string.h"

namespace huecoat {

// Every byte of the text to direct console output, 0xFF sent as a blank.
void echo_raw(const Text& text);
// Its quick part (see at_end_quick).
bool echo_raw_quick(const Text& text);

}  // namespace huecoat
