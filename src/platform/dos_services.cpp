/*
 * Holds one pointer per concern, which the setters replace singly or all together from one object.
 */
#include "platform/dos_services.h"

namespace huecoat {

// Null until set; dos_files() dereferences its pointer unchecked, so setting comes first.
ProcessServices* process_services_in_use = nullptr;
FileServices* file_services_in_use = nullptr;
ConsoleServices* console_services_in_use = nullptr;
DisplayServices* display_services_in_use = nullptr;

void use_process_services(ProcessServices* services) {
  process_services_in_use = services;
}

void use_file_services(FileServices* services) {
  file_services_in_use = services;
}

void use_console_services(ConsoleServices* services) {
  console_services_in_use = services;
}

void use_display_services(DisplayServices* services) {
  display_services_in_use = services;
}

// Each call converts to another base; only pointers are kept, so the object must outlive their
// use.
void use_dos_services(DosServices* services) {
  use_process_services(services);
  use_file_services(services);
  use_console_services(services);
  use_display_services(services);
}

}  // namespace huecoat
