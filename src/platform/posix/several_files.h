// SPDX-License-Identifier: MIT
// Several files in one command: `huecoat FILE... ATTRIBUTES`.
#pragma once
#include "platform/host/command_line.h"

namespace huecoat {

// One whole run of the program on `request`; it never returns.
using WholeRun = void (*)(const RunRequest& request);

// Colours each of `each.files` with `each.attributes`, each file by a whole
// run of its own in a child process, one after the other. Gives the exit
// status of the first failed file (0 when all went well) and names the
// failed files on standard error.
int colour_each_file(const RunRequest& each, WholeRun run);

}  // namespace huecoat
