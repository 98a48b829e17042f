// Counted strings of 8-bit characters, and the few byte helpers the core
// needs without a C library.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/dos_characters.h"

namespace huecoat {

constexpr uint16_t kMaxStringLength = 32767;

// A view of bytes held elsewhere; any byte value may occur.
struct ByteString {
  const uint8_t* data = nullptr;
  uint16_t length = 0;
};

template <size_t N>
inline ByteString literal(const char (&text)[N]) {
  return ByteString{reinterpret_cast<const uint8_t*>(text), static_cast<uint16_t>(N - 1)};
}

// A text made of up to three pieces and a run of blanks, in the order
// head, body, blanks, tail. A decorated line is one of these, so that the
// line itself is never copied to decorate it.
struct Text {
  ByteString head;
  ByteString body;
  uint16_t blanks = 0;
  ByteString tail;

  Text() = default;
  Text(ByteString only) : body(only) {}  // NOLINT: a string is a one-piece text
  Text(ByteString head_text, ByteString body_text, uint16_t blank_count, ByteString tail_text)
      : head(head_text), body(body_text), blanks(blank_count), tail(tail_text) {}
  uint32_t length() const { return uint32_t(head.length) + body.length + blanks + tail.length; }
};

inline void copy_bytes(uint8_t* to, const uint8_t* from, size_t count) {
  for (size_t i = 0; i < count; ++i) to[i] = from[i];
}

inline bool equal_bytes(const uint8_t* a, const uint8_t* b, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The blanks of a padded line come from here.
extern const uint8_t kBlanks[80];

// Hands each piece of a text to `visit(bytes, count)` in order, its blanks
// in runs taken from kBlanks.
template <typename Visit>
inline void for_each_piece(const Text& text, Visit visit) {
  visit(text.head.data, size_t(text.head.length));
  visit(text.body.data, size_t(text.body.length));
  for (uint16_t left = text.blanks; left > 0;) {
    uint16_t n = left < sizeof kBlanks ? left : uint16_t(sizeof kBlanks);
    visit(kBlanks, size_t(n));
    left = uint16_t(left - n);
  }
  visit(text.tail.data, size_t(text.tail.length));
}

}  // namespace huecoat
