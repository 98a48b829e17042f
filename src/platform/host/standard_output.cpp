/*
 * Keeps output in order while holding it back in one buffer. Lent bytes are only pointed at and
 * come after the buffer's contents, so anything new must first flush them. The lender must keep
 * them valid until then.
 */
#include "platform/host/standard_output.h"

#include <string.h>

namespace huecoat {

void StandardOutput::flush() {
  if (count_ != 0) send(buffer_, count_);
  // Emptied before send_lent, which may reuse the buffer as scratch space.
  count_ = 0;
  if (lent_ != nullptr) send_lent();
}

// The lent bytes as they are, or, where they hold a 0xFF, through the
// (empty) buffer with blanks in its place.
void StandardOutput::send_lent() {
  const uint8_t* p = lent_;
  size_t left = size_t(lent_end_ - lent_);
  lent_ = lent_end_ = nullptr;
  if (memchr(p, 0xFF, left) == nullptr) return send(p, left);
  while (left > 0) {
    size_t n = left < kCapacity ? left : kCapacity;
    memcpy(buffer_, p, n);
    for (size_t i = 0; i < n; ++i)
      if (buffer_[i] == 0xFF) buffer_[i] = ' ';
    send(buffer_, n);
    p += n;
    left -= n;
  }
}

void StandardOutput::lend_apart(const uint8_t* bytes, size_t count) {
  if (lent_ != nullptr) flush();
  lent_ = bytes;
  lent_end_ = bytes + count;
}

uint8_t* StandardOutput::room_after_flush(size_t count) {
  flush();
  // Even when null is returned, everything held has already gone out.
  if (count > kCapacity) return nullptr;
  count_ = count;
  return buffer_;
}

void StandardOutput::gather(const uint8_t* bytes, size_t count) {
  if (lent_ != nullptr) flush();
  if (count > kCapacity - count_) {
    flush();
    // A piece that would fill the whole buffer goes out directly, uncopied.
    if (count >= kCapacity) {
      send(bytes, count);
      return;
    }
  }
  memcpy(buffer_ + count_, bytes, count);
  count_ += count;
}

}  // namespace huecoat
