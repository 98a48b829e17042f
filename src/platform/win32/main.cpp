// SPDX-License-Identifier: MIT
#include "platform/host/host_program.h"
#include "platform/win32/win32_command_line.h"
#include "platform/win32/win32_host.h"
#include "platform/win32/win32_wildcards.h"

int wmain() {
  huecoat::RunRequest request = huecoat::windows_request();
  // cmd leaves wildcards to the program.
  huecoat::expand_wildcards(&request);
  huecoat::host_program(huecoat::windows_host(), request);
}
