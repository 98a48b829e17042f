// Byte strings to and from the tests' std::string.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "runtime/byte_string.h"

namespace huecoat::testing {

// A view of the string's bytes; the string must outlive it.
inline ByteString bs(const std::string& s) {
  return ByteString{reinterpret_cast<const uint8_t*>(s.data()), uint16_t(s.size())};
}

inline std::string str(ByteString s) {
  return std::string(reinterpret_cast<const char*>(s.data), s.length);
}

inline std::vector<uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

}  // namespace huecoat::testing
