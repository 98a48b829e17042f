#include "platform/host/sauce.h"

#include <string.h>

namespace huecoat {

bool is_sauce_record(const uint8_t* record) {
  return memcmp(record, "SAUCE00", 7) == 0;
}

uint32_t sauce_file_size(const uint8_t* record) {
  const uint8_t* f = record + kSauceFileSizeAt;
  return uint32_t(f[0]) | uint32_t(f[1]) << 8 | uint32_t(f[2]) << 16 | uint32_t(f[3]) << 24;
}

bool set_sauce_file_size(uint8_t* record, uint64_t text_length) {
  if (text_length > 0xFFFFFFFFu) return false;
  uint8_t* f = record + kSauceFileSizeAt;
  for (int i = 0; i < 4; ++i) f[i] = uint8_t(text_length >> (8 * i));
  return true;
}

}  // namespace huecoat
