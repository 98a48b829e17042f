// The DOS rules for single characters of a name or of the command tail,
// which the core and the hosts share.
#pragma once
#include <stdint.h>

namespace huecoat {

// Between the directories of a path: '\' or '/'; in the run's bytes, a
// host's char or Windows' UTF-16 alike.
template <typename Char>
constexpr bool is_separator(Char c) {
  return c == Char('\\') || c == Char('/');
}

// The letters a to z in capitals; every other byte stays as it is.
constexpr uint8_t dos_capital(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? uint8_t(c - 0x20) : c;
}

}  // namespace huecoat
