// Run-time errors: numbers, their messages, and the error stop.
#pragma once
#include <stdint.h>

#include "platform/dos_error.h"
#include "platform/run_outcome.h"
#include "runtime/byte_string.h"

namespace huecoat {

// A run-time error number, 1 to 255.
using RunTimeError = uint8_t;

constexpr RunTimeError kIllegalFunctionCall = 5;
constexpr RunTimeError kOverflow = 6;
constexpr RunTimeError kOutOfMemory = 7;
constexpr RunTimeError kDivisionByZero = 11;
constexpr RunTimeError kOutOfStringSpace = 14;
constexpr RunTimeError kDeviceTimeout = 24;
constexpr RunTimeError kDeviceFault = 25;
constexpr RunTimeError kOutOfPaper = 27;
constexpr RunTimeError kInternalError = 51;
constexpr RunTimeError kBadFileNameOrNumber = 52;
constexpr RunTimeError kFileNotFound = 53;
constexpr RunTimeError kBadFileMode = 54;
constexpr RunTimeError kFileAlreadyOpen = 55;
constexpr RunTimeError kDeviceIoError = 57;
constexpr RunTimeError kFileAlreadyExists = 58;
constexpr RunTimeError kDiskFull = 61;
constexpr RunTimeError kInputPastEndOfFile = 62;
constexpr RunTimeError kBadFileName = 64;
constexpr RunTimeError kTooManyFiles = 67;
constexpr RunTimeError kDeviceUnavailable = 68;
constexpr RunTimeError kPermissionDenied = 70;
constexpr RunTimeError kDiskNotReady = 71;
constexpr RunTimeError kDiskMediaError = 72;
constexpr RunTimeError kRenameAcrossDisks = 74;
constexpr RunTimeError kPathFileAccessError = 75;
constexpr RunTimeError kPathNotFound = 76;
constexpr RunTimeError kUnprintableError = 255;

// The message of an error number; "Unprintable error" for numbers without one.
ByteString error_message(RunTimeError number);

// Reports the error and ends the run; never returns.
[[noreturn]] void raise_error(RunTimeError number);
// The same, for a failure about the line being read or decorated, or one
// that the ending can say more of: the platform learns the cause.
[[noreturn]] void raise_error(RunTimeError number, FailureCause cause);

// The normal end of the run.
[[noreturn]] void end_program();

// The call site that an error report names: the command flow notes, as
// each of its steps begins, the point in the flow that the step returns to.
extern const void* step_call_site;
inline void note_step(const void* site) {
  step_call_site = site;
}

}  // namespace huecoat
