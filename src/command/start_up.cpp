// The checks and settings made before the command flow begins.
#include "command/command_flow.h"
#include "console/screen.h"
#include "platform/console_services.h"
#include "platform/core_entry.h"
#include "platform/file_services.h"
#include "platform/process_services.h"
#include "runtime/program_end.h"

namespace huecoat {

namespace {

// The value of NO87, after leading blanks, goes to standard output.
void echo_no87() {
  static const uint8_t kName[5] = {'N', 'O', '8', '7', '='};
  const uint8_t* text;
  size_t length;
  for (size_t i = 0; dos_process().environment(i, &text, &length); ++i) {
    if (length < 5 || !equal_bytes(text, kName, 5)) continue;
    size_t p = 5;
    while (p < length && text[p] == ' ') ++p;
    if (p == length) return;
    size_t done;
    dos_files().write(kStandardOutput, text + p, length - p, &done);
    dos_files().write(kStandardOutput, "\r\n", 2, &done);
    return;
  }
}

}  // namespace

void start_program(const RunOptions& options) {
  DosVersion version = dos_process().version();
  if (version.major < 2) dos_process().end_process_dos1();
  echo_no87();
  if (version.major == 2 && version.minor < 10) {
    dos_console().console_output(reinterpret_cast<const uint8_t*>("\r\nRequires DOS 2.10 or later"),
                                 28);
    // A program that cannot run says so in its exit status too.
    dos_process().end_process(1, RunOutcome{});
  }
  dos_process().take_over_handlers();
  // Standard output's kind is the screen layer's to find out (start_screen).
  uint16_t input_info = 0;
  bool input_is_console = dos_files().device_info(kStandardInput, &input_info) == DosError::kNone &&
                          is_console_device(input_info);
  bool break_checking = dos_process().break_checking();
  dos_process().set_break_checking(false);
  record_start_state(input_is_console, break_checking);
  start_screen();
  run_command_flow(options);
}

}  // namespace huecoat
