// SPDX-License-Identifier: MIT
// The segment:offset that an error report names, on a host.
#pragma once
#include <stdint.h>

namespace huecoat {

// `code` as segment:offset: offsets count from `load_base`, where the
// program is loaded, so a call site keeps its offset from run to run; the
// segment tells where the load was (and the 64 KiB piece past it).
inline void host_code_address(uintptr_t load_base, const void* code, uint16_t* segment,
                              uint16_t* offset) {
  uintptr_t relative = reinterpret_cast<uintptr_t>(code) - load_base;
  *offset = uint16_t(relative & 0xFFFF);
  *segment = uint16_t((load_base >> 12) + ((relative >> 16) << 12));
}

}  // namespace huecoat
