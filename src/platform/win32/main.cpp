// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>

#include "platform/core_entry.h"
#include "platform/host/command_line.h"
#include "platform/win32/win32_command_line.h"
#include "platform/win32/win32_dos.h"

namespace {

// Answers an option and ends before anything of the run is set up: the
// text with the console's CR LF line ends.
[[noreturn]] void answer(const char* text) {
  std::string lines;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '\n') lines += '\r';
    lines += *p;
  }
  DWORD n;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), lines.data(), DWORD(lines.size()), &n, nullptr);
  ExitProcess(0);
}

}  // namespace

int wmain() {
  using Action = huecoat::RunRequest::Action;
  huecoat::RunRequest request = huecoat::windows_request();
  if (request.action == Action::kHelp) answer(huecoat::kUsageText);
  if (request.action == Action::kVersion) answer(huecoat::kVersionText);
  // Here every other command line is one run on the tail as typed, several
  // file words included.
  static huecoat::Win32Dos services(request);
  huecoat::use_dos_services(&services);
  huecoat::start_program();
}
