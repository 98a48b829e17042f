// What the fuzz targets share: a run of core code on the in-memory DOS, and
// a way to say that a property does not hold.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/byte_string.h"
#include "support/fake_dos.h"
#include "support/run_capture.h"

namespace huecoat::fuzzing {

// A broken property is a crash, so that libFuzzer keeps the input.
#define PROPERTY(condition)                                                              \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "property does not hold: %s (%s:%d)\n", #condition, __FILE__, \
                   __LINE__);                                                            \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

inline std::string text(ByteString s) {
  return std::string(reinterpret_cast<const char*>(s.data), s.length);
}

inline ByteString bytes_of(const std::string& s) {
  return ByteString{reinterpret_cast<const uint8_t*>(s.data()), uint16_t(s.size())};
}

}  // namespace huecoat::fuzzing
