// The critical errors of a host: the failures that DOS meets as INT 24h (a
// read-only medium, a device that fails) become the critical error and the
// extended error (59h) that DOS would give, on every host alike.
#pragma once
#include <stdint.h>

namespace huecoat {

enum class HostFailure : uint8_t {
  kReadOnlyMedium,  // a write to a medium that takes none
  kDeviceFailure,   // the disk or device failed the transfer
};

// Sets the extended error that the core then asks for, and reports the
// critical error; never returns.
[[noreturn]] void host_critical_error(HostFailure failure, bool on_disk, uint16_t* extended);

}  // namespace huecoat
