// SPDX-License-Identifier: MIT
// The host program's action on its command line, for every host: the
// answer to --help and --version, the refusal, one run, or a run for each
// of several files.
#pragma once
#include "platform/host/command_line.h"
#include "platform/host/host_system.h"

namespace huecoat {

// Does what `request` asks and ends the process; never returns.
[[noreturn]] void host_program(const HostSystem& system, RunRequest request);

}  // namespace huecoat
