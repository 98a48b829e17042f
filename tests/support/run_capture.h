// Runs a piece of the core until the run ends, as it always does through
// end_process, and comes back to the test.
#pragma once
#include <functional>

#include "support/fake_dos.h"

namespace huecoat::testing {

// Installs `dos` as the services, calls `body`, and returns the exit code
// when the run ends (-1 when `body` simply returned).
int run_until_end(FakeDos& dos, const std::function<void()>& body);

// The fake's way back out of a run that has ended.
[[noreturn]] void leave_run();

}  // namespace huecoat::testing
