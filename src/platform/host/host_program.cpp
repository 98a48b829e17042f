// SPDX-License-Identifier: MIT
#include "platform/host/host_program.h"

#include "platform/host/check_files.h"
#include "platform/host/several_files.h"

namespace huecoat {

namespace {

[[noreturn]] void end(const HostSystem& system, int status) {
  system.end_process(status);
  __builtin_unreachable();
}

// Answers an option and ends before anything of the run is set up.
[[noreturn]] void answer(const HostSystem& system, const char* text) {
  end(system, system.write_output(text) ? 0 : 1);
}

}  // namespace

void host_program(const HostSystem& system, RunRequest request) {
  using Action = RunRequest::Action;
  check_each_file(&request, system.names_regular_file);
  switch (request.action) {
    case Action::kHelp:
      answer(system, kUsageText);
    case Action::kVersion:
      answer(system, kVersionText);
    case Action::kRefused:
      system.write_error(request.refusal);
      end(system, kRefusedStatus);
    case Action::kEachFile:
      end(system, colour_each_file(system, request));
    case Action::kCheck:
      end(system, check_files(system, request));
    case Action::kRun:
      break;
  }
  system.whole_run(request);
  end(system, kInternalStatus);  // a whole run never returns
}

}  // namespace huecoat
