// SPDX-License-Identifier: MIT
// A write that goes on until everything is out.
#pragma once
#include <errno.h>
#include <stddef.h>
#include <unistd.h>

namespace huecoat {

// All `count` bytes to `fd`, through interrupted and partial writes; false
// when the descriptor stops taking them (closed, full, broken). Safe in a
// signal handler.
inline bool write_all(int fd, const void* bytes, size_t count) {
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t n = ::write(fd, at, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    count -= size_t(n);
  }
  return true;
}

}  // namespace huecoat
