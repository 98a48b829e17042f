#include "platform/host/standard_output.h"

#include <string.h>

namespace huecoat {

void StandardOutput::flush() {
  if (count_ == 0) return;
  send(buffer_, count_);
  count_ = 0;
}

uint8_t* StandardOutput::room_after_flush(size_t count) {
  flush();
  if (count > kCapacity) return nullptr;
  count_ = count;
  return buffer_;
}

void StandardOutput::gather(const uint8_t* bytes, size_t count) {
  if (count > kCapacity - count_) {
    flush();
    if (count >= kCapacity) {
      send(bytes, count);
      return;
    }
  }
  memcpy(buffer_ + count_, bytes, count);
  count_ += count;
}

}  // namespace huecoat
