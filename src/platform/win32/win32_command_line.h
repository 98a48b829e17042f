// SPDX-License-Identifier: MIT
// The Windows command line, one text, read as the request of the run.
#pragma once
#include "platform/host/command_line.h"

namespace huecoat {

// The request of this process's command line, in the console's code page
// (the OEM one), as DOS would hold it.
RunRequest windows_request();

}  // namespace huecoat
