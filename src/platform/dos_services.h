// The one seam between the portable core and the machine it runs on, in DOS
// terms (handles, DOS error codes, video cells), by concern: the process,
// the files, the console and the display. Each platform implements the four
// once, below the core; tests wrap or fake them. What a platform reports
// back out of line is in fault_reports.h; the core's entry in core_entry.h.
#pragma once
#include "platform/console_services.h"
#include "platform/display_services.h"
#include "platform/dos_error.h"
#include "platform/file_services.h"
#include "platform/process_services.h"

namespace huecoat {

class DosServices : public ProcessServices,
                    public FileServices,
                    public ConsoleServices,
                    public DisplayServices {
 protected:
  ~DosServices() = default;
};

// The one call by which a platform that implements all four concerns puts
// them in use; the core reaches each through its own accessor (dos_process,
// dos_files, dos_console, dos_display).
void use_dos_services(DosServices* services);

}  // namespace huecoat
