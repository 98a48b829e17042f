// The one place where DOS error codes become run-time errors.
#pragma once
#include <stdint.h>

#include "platform/dos_error.h"

namespace huecoat {

// Whether the last failure was a sharing or lock violation (DOS 3.0 and
// later tell it through 59h).
bool sharing_or_lock_violation();
// Access denied, and 59h tells a lock violation (another holds a lock on
// the file) or a sharing violation (another has it open or wrote it).
bool lock_violation(DosError error);
bool sharing_violation(DosError error);
// Access denied: 70 for a sharing or lock violation (DOS 3.0 and later), else 75.
uint8_t access_denied_error();
// A failed read, write or close.
uint8_t read_write_error(bool character_device);
// A failed commit or close of an output file: 61 when the disk is full.
uint8_t flush_error(DosError error, bool character_device);
uint8_t open_input_error(DosError error);
uint8_t open_output_error(DosError error);
uint8_t create_error(DosError error);
uint8_t rename_error(DosError error);
// A failed one-step replacement: never "File already exists" unless DOS
// says a file exists; what has no DOS name is a device I/O error.
uint8_t replace_error(DosError error);
uint8_t delete_error(DosError error);
// A file that cannot be bound: 67 when no descriptor is left for it.
uint8_t bind_error(DosError error);

}  // namespace huecoat
