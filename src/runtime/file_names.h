// DOS file-name rules: the run time's own devices, and full names.
#pragma once
#include <stdint.h>

#include "runtime/byte_string.h"

namespace huecoat {

constexpr uint8_t kMaxFullName = 129;

// In the order of kRunTimeDevices, after kNone.
enum class Device : uint8_t {
  kNone,
  kKybd,
  kScrn,
  kCons,
  kCom1,
  kCom2,
  kLpt1,
  kLpt2,
  kLpt3,
  kPipe
};

// Drive, colon, path from the root, name, in capitals; NUL-ended for DOS.
struct FullName {
  char text[kMaxFullName + 1];
  uint8_t length;
  bool wildcard;  // the last component holds "*" or "?"
};

Device match_device_name(ByteString name);

// Raises 64 (bad name) or 68 (no current directory for the drive).
void normalize_name(ByteString name, FullName* full);

// Full names that DOS takes for the same file: equal but for blanks at the
// end of a base name or an extension, and a dot with no extension after it.
bool same_full_name(const FullName& a, const FullName& b);

}  // namespace huecoat
