// SPDX-License-Identifier: MIT
// A bulletin written in a UTF-8 editor made the PC's text (code page 437),
// by the table the screen shows the PC's bytes with, read the other way.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/dos_error.h"

namespace huecoat {

// The PC's byte for a character, or -1 when it has none. 00h-7Fh are
// themselves (controls stay controls); the PC's glyphs of 01h-1Fh and 7Fh
// (a smiley, a house) give those bytes, but for those of the bytes a text
// file's rules take for a control (09h, 0Ah, 0Dh, 1Ah, 1Bh), which have none.
int cp437_byte(uint32_t code_point);

// Where a conversion stopped: the line and column (each from 1, the column
// counting characters) of a character with no PC form, or of bytes that are
// no UTF-8.
struct Utf8Stop {
  uint32_t line = 0;  // 0: none
  uint32_t column = 0;
  uint32_t code_point = 0;  // the character, when it is one
  bool not_utf8 = false;
};

// Converts piece by piece; a byte order mark at the start goes. The text
// ends at its end-of-text mark (1Ah): the mark and every byte after it (a
// SAUCE record) pass unchanged.
class Utf8ToCp437 {
 public:
  // Puts the PC's bytes of `count` bytes at `out` (room for `count`: no
  // character gets longer) and returns how many; stops at the first fault,
  // after which `stop()` says where.
  size_t take(const uint8_t* bytes, size_t count, uint8_t* out);
  // After the last piece: a character cut off at the end is a fault.
  void finish();
  bool stopped() const { return stop_.line != 0; }
  const Utf8Stop& stop() const { return stop_; }

 private:
  void fault(bool not_utf8, uint32_t code_point);

  Utf8Stop stop_;
  uint32_t line_ = 1, column_ = 1;
  uint32_t code_point_ = 0;
  uint8_t continuations_ = 0;
  uint32_t lowest_ = 0;  // the least code point the sequence may give
  bool started_ = false;
  bool text_ended_ = false;
};

// A read of the file through the converter, for a host's read service:
// `read_raw(buffer, count, &got)` reads the file's next bytes; what is
// given back is their PC form, more read until some comes or the file ends
// (a read of none is its end). kAccessDenied when the bytes are no text
// the converter takes: the file changed since it was looked at.
template <typename ReadRaw>
DosError read_converted(Utf8ToCp437& converter, void* buffer, size_t count, size_t* done,
                        ReadRaw read_raw) {
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  for (;;) {
    size_t got = 0;
    DosError error = read_raw(bytes, count, &got);
    if (error != DosError::kNone) return error;
    // In place: no character gets longer.
    *done = converter.take(bytes, got, bytes);
    if (got == 0) converter.finish();
    if (converter.stopped()) return DosError::kAccessDenied;
    if (*done != 0 || got == 0) return DosError::kNone;
  }
}

}  // namespace huecoat
