// Run-time errors: numbers, their messages, and the error stop.
#pragma once
#include <stdint.h>

#include "platform/dos_error.h"
#include "platform/run_outcome.h"
#include "platform/run_time_errors.h"
#include "runtime/byte_string.h"

namespace huecoat {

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
