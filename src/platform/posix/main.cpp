#include "platform/posix/posix_dos.h"
#include "runtime/program_end.h"

int main(int argc, char** argv) {
  static huecoat::PosixDos services(argc, argv);
  huecoat::use_dos_services(&services);
  huecoat::start_program();
}
