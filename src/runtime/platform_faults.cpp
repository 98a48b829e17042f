// The reports a platform makes from out of line, each turned into the
// run-time error that stops the run.
#include "platform/fault_reports.h"
#include "platform/file_services.h"
#include "runtime/dos_error_mapping.h"
#include "runtime/run_time_error.h"

namespace huecoat {

// Picks an error number for each failure and passes it to raise_error, which never returns, so no
// case needs a break. A sharing or lock violation is tested first and overrides the reported code.
void critical_error(CriticalError error, bool on_disk) {
  if (sharing_or_lock_violation()) raise_error(kPermissionDenied);
  switch (error) {
    case CriticalError::kWriteProtected:
      // The reset has to come first, since nothing after raise_error runs.
      dos_files().disk_reset();
      raise_error(kPermissionDenied);
    case CriticalError::kUnknownUnit:
      raise_error(kDeviceUnavailable);
    case CriticalError::kOutOfPaper:
      raise_error(kOutOfPaper);
    case CriticalError::kWriteFault:
      raise_error(kDeviceFault);
    case CriticalError::kNotReady:
      // The same code gives kDiskNotReady for a disk, kDeviceTimeout otherwise.
      raise_error(on_disk ? kDiskNotReady : kDeviceTimeout);
    case CriticalError::kUnknownMedia:
      if (on_disk) raise_error(kDiskMediaError);
      raise_error(kDeviceIoError);
    default:
      raise_error(kDeviceIoError);
  }
}

void processor_fault(ProcessorFault fault) {
  // Any fault but kOverflow is reported as kDivisionByZero.
  raise_error(fault == ProcessorFault::kOverflow ? kOverflow : kDivisionByZero);
}

void internal_fault() {
  raise_error(kInternalError);
}

void out_of_memory() {
  raise_error(kOutOfMemory);
}

}  // namespace huecoat
