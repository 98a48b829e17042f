// What a platform reports to the core from out of line: a critical error
// from inside the DOS call that failed (INT 24h), a processor fault, a fault
// of the program itself. The core defines these; each ends the run with the
// error stop and never returns.
#pragma once
#include <stdint.h>

#include "platform/dos_error.h"

namespace huecoat {

// `on_disk`: the failing unit is a disk, not a character device.
[[noreturn]] void critical_error(CriticalError error, bool on_disk);

enum class ProcessorFault : uint8_t {
  kDivideError,  // INT 0
  kOverflow,     // INT 4
};
[[noreturn]] void processor_fault(ProcessorFault fault);

// The program broke its own rules (a pure virtual function called).
[[noreturn]] void internal_fault();

// The platform's own memory ran out (an allocation that cannot be met).
[[noreturn]] void out_of_memory();

}  // namespace huecoat
