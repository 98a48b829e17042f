// SPDX-License-Identifier: MIT
// The quick look over a block that a run's reads of its file get: the few
// bytes worth a closer look found sixteen at a time where the processor has
// SSE2 (every x86-64), a byte at a time elsewhere.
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

// The first byte in [p, end) of a kind in `sought`, or `end`. `before` is
// the byte before `p` (for a LF, whether a CR came right before it); 0
// when there is none.
const uint8_t* find_notable(const uint8_t* p, const uint8_t* end, uint8_t before,
                            const NotableBytes& sought);

// How many bytes in [p, end) are `byte`.
size_t count_byte(const uint8_t* p, const uint8_t* end, uint8_t byte);

}  // namespace huecoat
