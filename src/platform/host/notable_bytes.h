// SPDX-License-Identifier: MIT
// The quick look over a block that a run's reads of its file get: the few
// bytes worth a closer look found, and the line ends before them counted,
// in one pass, sixty-four bytes a step where the processor has SSE2 (every
// x86-64; in 32-byte vectors where it has AVX2), a byte at a time elsewhere.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace huecoat {

// Which bytes are sought.
struct NotableBytes {
  bool tab = true;      // 09h
  bool lone_lf = true;  // 0Ah not right after 0Dh
  bool escape = true;   // 1Bh
  bool high = true;     // 80h and up
};

// Whether `b`, after `before`, is of a kind in `sought`.
inline bool is_notable(uint8_t b, uint8_t before, const NotableBytes& sought) {
  return (b == 0x09 && sought.tab) || (b == 0x1B && sought.escape) || (b >= 0x80 && sought.high) ||
         (b == 0x0A && sought.lone_lf && before != 0x0D);
}

struct Candidate {
  const uint8_t* at;  // `end` when there is none
  size_t line_ends;   // the `line_end` bytes before it
};

// The first byte in [p, end) that may be notable: every byte of a kind in
// `sought` is one, other controls (the end-of-text mark among them) may be,
// `line_end` and a LF that ends a line never are; the caller tells them
// apart. `before` is the byte before `p` (0 when none). `line_end` (CR, or
// LF in a file without CR) is the byte whose count is wanted.
Candidate find_candidate(const uint8_t* p, const uint8_t* end, uint8_t before, uint8_t line_end,
                         const NotableBytes& sought);

// The same without 32-byte vectors, as on a processor without AVX2 (for
// the tests of both).
Candidate find_candidate_narrow(const uint8_t* p, const uint8_t* end, uint8_t before,
                                uint8_t line_end, const NotableBytes& sought);

// The first byte in [p, end) of a kind in `sought`, or `end`.
const uint8_t* find_notable(const uint8_t* p, const uint8_t* end, uint8_t before,
                            const NotableBytes& sought);

// How many bytes in [p, end) are `byte`.
size_t count_byte(const uint8_t* p, const uint8_t* end, uint8_t byte);

}  // namespace huecoat
