// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>

#include "platform/core_entry.h"
#include "platform/host/command_line.h"
#include "platform/win32/win32_command_line.h"
#include "platform/win32/win32_run.h"
#include "platform/win32/win32_several_files.h"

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
  // cmd leaves wildcards to the program.
  huecoat::expand_wildcards(&request);
  huecoat::check_each_file(&request, huecoat::names_regular_file);
  switch (request.action) {
    case Action::kHelp:
      answer(huecoat::kUsageText);
    case Action::kVersion:
      answer(huecoat::kVersionText);
    case Action::kRefused:
      huecoat::write_error(request.refusal);
      ExitProcess(huecoat::kRefusedStatus);
    case Action::kEachFile:
      ExitProcess(UINT(huecoat::colour_each_file(request)));
    case Action::kRun:
      break;
  }
  static huecoat::Win32Run services(request);
  services.put_in_use();
  huecoat::start_program(request.options);
}
