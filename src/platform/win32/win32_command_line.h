// SPDX-License-Identifier: MIT
// The Windows command line, one text, read as the request of the run.
#pragma once
#include <string>

#include "platform/host/command_line.h"

namespace huecoat {

// The request of this process's command line, in the console's code page
// (the OEM one), as DOS would hold it.
RunRequest windows_request();

// The file word of `request`, read from this process's command line, in
// UTF-16 (every character, not only the console's code page); "" when the
// request names no file.
std::wstring windows_file_word(const RunRequest& request);

}  // namespace huecoat
