// The PC's character set, for cells that show a byte as the PC would.
#pragma once
#include <stdint.h>

namespace huecoat {

extern const uint16_t kCp437Glyphs[256];

}  // namespace huecoat
