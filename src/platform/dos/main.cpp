// The .COM program: the start code calls com_main once memory is ready.
#include "platform/core_entry.h"
#include "platform/dos/real_dos.h"

extern "C" [[noreturn]] void com_main() {
  static huecoat::RealDos services;
  huecoat::use_dos_services(&services);
  huecoat::start_program(huecoat::RunOptions{});
}
