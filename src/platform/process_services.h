// The seam, process part: start-up and end of the process, the command
// tail, the environment, Ctrl-Break and the fault handlers. None of these
// calls fails: a platform that cannot do one does the nearest it can.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/run_outcome.h"

namespace huecoat {

struct DosVersion {
  uint8_t major;
  uint8_t minor;
};

class ProcessServices {
 public:
  // 30h: the DOS version; a host reports the one it behaves like.
  virtual DosVersion version() = 0;
  // The command tail area: the bytes from PSP offset 81h on, as DOS stores
  // them (a host builds its own), ended by a CR.
  virtual const uint8_t* command_tail(size_t* length) = 0;
  // The environment block's strings one by one; false past the last.
  virtual bool environment(size_t index, const uint8_t** text, size_t* length) = 0;
  // 33h subfunctions 00h and 01h: the Ctrl-Break checking state.
  virtual bool break_checking() = 0;
  virtual void set_break_checking(bool on) = 0;
  // 35h and 25h: the divide-error, overflow and critical-error handlers
  // taken over for the run (they report through fault_reports.h), and put
  // back.
  virtual void take_over_handlers() = 0;
  virtual void restore_handlers() = 0;
  // 4Ch: end of process with an exit code; everything held goes out first.
  // `outcome` is what the core knows of how the run ended, for a platform
  // that can tell more of a failure than the report does.
  [[noreturn]] virtual void end_process(uint8_t exit_code, const RunOutcome& outcome) = 0;
  // INT 20h: the end under DOS 1.
  [[noreturn]] virtual void end_process_dos1() = 0;
  // Segment and offset of a code address, for the error report.
  virtual void code_address(const void* code, uint16_t* segment, uint16_t* offset) = 0;

 protected:
  ~ProcessServices() = default;
};

// The process services the core runs on; set once by the platform's start
// (use_dos_services sets all four concerns at once).
extern ProcessServices* process_services_in_use;
inline ProcessServices& dos_process() {
  return *process_services_in_use;
}
void use_process_services(ProcessServices* services);

}  // namespace huecoat
