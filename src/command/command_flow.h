// The command flow: the whole run, after the start-up checks.
#pragma once
#include "platform/run_options.h"

namespace huecoat {

[[noreturn]] void run_command_flow(const RunOptions& options);

}  // namespace huecoat
