#include "platform/dos_services.h"

namespace huecoat {

DosServices* dos_services_in_use = nullptr;

void use_dos_services(DosServices* services) {
  dos_services_in_use = services;
}

}  // namespace huecoat
