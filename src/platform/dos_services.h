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

// The services the core runs on; set once by the platform's start.
extern DosServices* dos_services_in_use;
inline DosServices& dos() {
  return *dos_services_in_use;
}
void use_dos_services(DosServices* services);

}  // namespace huecoat
