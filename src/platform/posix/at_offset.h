// SPDX-License-Identifier: MIT
// Reads and writes at a given offset of a file, the descriptor's own
// offset left as it was; shaped as RandomAccess (sauce.h) and the other
// readers at an offset take them, the descriptor passed as a pointer to
// its int.
#pragma once
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <unistd.h>

namespace huecoat {

// Up to `size` bytes of the file at descriptor *`fd` from `offset`, through
// interrupted reads: their count (0 at the end), or -1 with errno.
inline long long read_at_offset(void* fd, uint64_t offset, void* buffer, size_t size) {
  for (;;) {
    ssize_t n = pread(*static_cast<int*>(fd), buffer, size, off_t(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

// All `size` bytes to the file at descriptor *`fd` from `offset`, through
// interrupted and partial writes; false with errno when it takes no more
// (a write of nothing is told as EIO, so that errno is never stale).
inline bool write_at_offset(void* fd, uint64_t offset, const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t n = pwrite(*static_cast<int*>(fd), at, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    at += n;
    offset += uint64_t(n);
    size -= size_t(n);
  }
  return true;
}

}  // namespace huecoat
