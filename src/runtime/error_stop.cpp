// The error stop and the normal end of the run.
#include "platform/console_services.h"
#include "platform/process_services.h"
#include "runtime/config.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

namespace huecoat {

namespace {

struct EndingState {
  uint8_t pending_error = 0;
  FailureCause cause = FailureCause::kNone;
  bool prompted = false;
  bool input_is_console = false;
  bool break_checking = false;
  bool started = false;
  LineFacts line;  // of the failure about a line, taken before the closing
  bool converted_line_ends = false;
  bool already_coloured = false;
  bool stripped = false;
  uint32_t lines_left_alone = 0;
};

EndingState ending;

// Until the screen layer registers its own, the ending behaves as if there
// were a console screen that nothing has drawn on yet.
void no_line_break() {}
bool console_screen() {
  return true;
}
void nothing_to_restore() {}
constexpr ScreenHooks kNoScreen = {no_line_break, console_screen, nothing_to_restore};
const ScreenHooks* screen_hooks = &kNoScreen;

bool is_about_a_line(FailureCause cause) {
  return cause == FailureCause::kLineTooWide || cause == FailureCause::kLineTooLong;
}

void console_text(ByteString text) {
  dos_console().console_output(text.data, text.length);
}

void console_line_break() {
  console_text(literal("\r\n"));
  screen_hooks->advance_cursor();
}

void write_hex(uint16_t value) {
  uint8_t digits[4];
  for (int i = 3; i >= 0; --i) {
    digits[i] = uint8_t("0123456789ABCDEF"[value & 0xF]);
    value = uint16_t(value >> 4);
  }
  dos_console().console_output(digits, 4);
}

void write_report(RunTimeError number) {
  // The echo of the lines before the failure goes out first.
  send_block_echo();
  dos_console().end_echo();
  console_line_break();
  console_text(error_message(number));
  console_text(literal(" in "));
  console_text(literal("module "));
  console_text(literal("HUECOAT "));
  console_text(literal(" at address "));
  uint16_t segment = 0, offset = 0;
  dos_process().code_address(step_call_site, &segment, &offset);
  write_hex(segment);
  console_text(literal(":"));
  write_hex(offset);
  console_line_break();
}

void key_prompt() {
  dos_console().end_echo();
  console_line_break();
  console_text(literal("Hit any key to return to system"));
  // A short pause before the wait, as long as the machine takes to count.
  for (volatile int round = 0; round < 200; ++round)
    for (volatile int step = 0; step < 1000; ++step) {
    }
  dos_console().read_key();
  console_line_break();
}

[[noreturn]] void finish_run() {
  close_all_channels();
  // A failed run leaves no scratch file to block the next one.
  if (ending.pending_error != 0) discard_scratch_file();
  if (ending.pending_error != 0 && !ending.prompted && ending.input_is_console &&
      screen_hooks->output_is_console()) {
    ending.prompted = true;
    key_prompt();
  }
  screen_hooks->restore();
  if (ending.started) {
    dos_process().set_break_checking(ending.break_checking);
    dos_process().restore_handlers();
  }
  // A failed run says so in its exit status: the number of the last error;
  // the platform learns what the core knows of it.
  RunOutcome outcome;
  outcome.error = ending.pending_error;
  outcome.cause = ending.cause;
  if (ending.pending_error != 0) {
    ByteString message = error_message(ending.pending_error);
    outcome.message = message.data;
    outcome.message_length = message.length;
  }
  if (is_about_a_line(ending.cause)) {
    outcome.line = ending.line.number;
    outcome.line_has_lf = ending.line.has_lf;
  }
  if (kHostBuild) {
    outcome.converted_line_ends = ending.converted_line_ends;
    outcome.already_coloured = ending.already_coloured;
    outcome.stripped = ending.stripped;
    outcome.lines_left_alone = ending.lines_left_alone;
  }
  dos_process().end_process(ending.pending_error, outcome);
  __builtin_unreachable();
}

}  // namespace

const void* step_call_site = nullptr;

void use_screen_hooks(const ScreenHooks* hooks) {
  screen_hooks = hooks;
}

void raise_error(RunTimeError number) {
  raise_error(number, FailureCause::kNone);
}

void raise_error(RunTimeError number, FailureCause cause) {
  ending.pending_error = number;
  ending.cause = cause;
  if (is_about_a_line(cause)) ending.line = input_line_facts();
  write_report(number);
  finish_run();
}

void end_program() {
  ending.pending_error = 0;
  ending.cause = FailureCause::kNone;
  finish_run();
}

void note_run(RunNote note) {
  if (note == RunNote::kConvertedLineEnds) ending.converted_line_ends = true;
  if (note == RunNote::kAlreadyColoured) ending.already_coloured = true;
}

void note_stripped(uint32_t left_alone) {
  ending.stripped = true;
  ending.lines_left_alone = left_alone;
}

void forget_run_note(RunNote note) {
  if (note == RunNote::kConvertedLineEnds) ending.converted_line_ends = false;
  if (note == RunNote::kAlreadyColoured) ending.already_coloured = false;
}

void record_start_state(bool input_is_console, bool break_checking) {
  ending = EndingState{};
  step_call_site = nullptr;
  ending.input_is_console = input_is_console;
  ending.break_checking = break_checking;
  ending.started = true;
}

}  // namespace huecoat
