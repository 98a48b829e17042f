// The core's entry, which a platform's main calls once its services are in
// use (use_dos_services): the start-up checks, then the command flow.
#pragma once
#include "platform/run_options.h"

namespace huecoat {

[[noreturn]] void start_program(const RunOptions& options);

}  // namespace huecoat
