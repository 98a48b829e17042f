#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/core_entry.h"
#include "platform/host/command_line.h"
#include "platform/posix/posix_run.h"
#include "platform/posix/several_files.h"
#include "platform/posix/write_all.h"

namespace {

// Answers an option and ends before anything of the run is set up.
[[noreturn]] void answer(const char* text) {
  _exit(huecoat::write_all(STDOUT_FILENO, text, strlen(text)) ? 0 : 1);
}

// The program's whole run on one request.
void whole_run(const huecoat::RunRequest& request) {
  static huecoat::PosixRun services(request);
  services.put_in_use();
  huecoat::start_program(request.options);
}

}  // namespace

int main(int argc, char** argv) {
  using Action = huecoat::RunRequest::Action;
  huecoat::report_memory_failures();
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
  huecoat::RunRequest request =
      huecoat::read_command_line(words, nullptr, huecoat::terminal_glyph_encoding);
  huecoat::check_each_file(&request, huecoat::names_regular_file);
  switch (request.action) {
    case Action::kHelp:
      answer(huecoat::kUsageText);
    case Action::kVersion:
      answer(huecoat::kVersionText);
    case Action::kRefused:
      huecoat::write_all(STDERR_FILENO, request.refusal.data(), request.refusal.size());
      _exit(huecoat::kRefusedStatus);
    case Action::kEachFile:
      return huecoat::colour_each_file(request, whole_run);
    case Action::kRun:
      break;
  }
  whole_run(request);
}
