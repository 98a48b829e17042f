/*
 * Registers the run's own members by address, so the PosixRun must outlive their use.
 */
#include "platform/posix/posix_run.h"

#include "platform/dos_services.h"

namespace huecoat {

void PosixRun::put_in_use() {
  use_process_services(&process_);
  use_file_services(&files_);
  use_console_services(&console_);
  use_display_services(&console_.display());
}

}  // namespace huecoat
