#include "support/run_capture.h"

#include <csetjmp>

namespace huecoat::testing {

namespace {
std::jmp_buf* current = nullptr;
}

int run_until_end(FakeDos& dos, const std::function<void()>& body) {
  std::jmp_buf here;
  std::jmp_buf* outer = current;
  current = &here;
  use_dos_services(&dos);
  // The core holds nothing that needs unwinding: leaving by longjmp is
  // what the end of a process amounts to.
  if (setjmp(here) == 0) body();
  current = outer;
  return dos.exit_code;
}

void leave_run() {
  std::longjmp(*current, 1);
}

}  // namespace huecoat::testing
