/*
 * Maps a host failure to its critical error, storing the extended error first because
 * critical_error does not return; a read-only medium is reported as a disk whatever `on_disk`
 * says.
 */
#include "platform/host/critical_errors.h"

#include "platform/fault_reports.h"

namespace huecoat {

void host_critical_error(HostFailure failure, bool on_disk, uint16_t* extended) {
  if (failure == HostFailure::kReadOnlyMedium) {
    *extended = extended_error_of(CriticalError::kWriteProtected);
    critical_error(CriticalError::kWriteProtected, true);
  }
  *extended = extended_error_of(CriticalError::kGeneralFailure);
  critical_error(CriticalError::kGeneralFailure, on_disk);
}

}  // namespace huecoat
