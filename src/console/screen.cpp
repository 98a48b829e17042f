#include "console/screen.h"

#include "platform/console_services.h"
#include "platform/display_services.h"
#include "platform/file_services.h"
#include "runtime/byte_scan.h"
#include "runtime/config.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

namespace huecoat {

namespace {

constexpr uint8_t kTextAttribute = 7;

struct ScreenState {
  int width = 80;
  int height = 25;
  int row = 1;
  int column = 1;
  uint16_t start_shape = 0;
  bool used = false;
  bool cursor_hidden = false;
  bool output_is_console = true;
};

ScreenState screen;

int last_text_row() {
  return screen.height - 1;
}

// Puts the display cursor at the screen cursor, hiding it the first time.
void place_display_cursor() {
  screen.used = true;
  if (!screen.cursor_hidden) {
    dos_display().set_cursor_shape(kCursorHidden);
    screen.cursor_hidden = true;
  }
  dos_display().set_cursor(uint8_t(screen.row), uint8_t(screen.column));
}

void line_break() {
  if (screen.row >= last_text_row()) {
    dos_display().scroll_up(1, uint8_t(last_text_row()), 1, kTextAttribute);
    screen.row = last_text_row();
  } else {
    ++screen.row;
  }
  screen.column = 1;
  place_display_cursor();
}

void blank_bottom_row() {
  dos_display().write_repeated(uint8_t(screen.height), 1, ' ', size_t(screen.width),
                               kTextAttribute);
}

constexpr uint8_t kLineEnd[2] = {13, 10};

// A text and its line break to standard output, one byte a call.
[[gnu::noinline]] void write_bytewise(ByteString text) {
  size_t done;
  // Failures are not reported: the run goes on without the copy.
  for (uint16_t i = 0; i < text.length; ++i)
    dos_files().write(kStandardOutput, text.data + i, 1, &done);
  for (uint8_t b : kLineEnd) dos_files().write(kStandardOutput, &b, 1, &done);
}

// A text and its line break to standard output: straight into the buffer
// that a host lends for it, or one byte a call.
[[gnu::noinline]] void write_standard_output_line(ByteString text) {
  uint8_t* room = dos_console().standard_output_room(size_t(text.length) + 2);
  if (room == nullptr) return write_bytewise(text);
  copy_run(room, text.data, text.length);
  room[text.length] = kLineEnd[0];
  room[text.length + 1] = kLineEnd[1];
}

// print_text_line on the display. This and write_bytewise are kept apart so
// that a line put straight into a host's buffer, as every line of the copy
// goes, pays nothing for them.
[[gnu::noinline]] void show_text_line(ByteString text) {
  // The line break after an echoed line, once a line.
  if (text.length == 0) return line_break();
  int room = screen.width - screen.column + 1;
  if (screen.column != 1 && text.length > room) {
    line_break();
    room = screen.width;
  }
  if (text.length > 0 && text.length <= room) {
    dos_display().write_cells(uint8_t(screen.row), uint8_t(screen.column), text.data, text.length,
                              kTextAttribute);
    screen.column += text.length;
    screen.used = true;
  } else {
    for (uint16_t i = 0; i < text.length; ++i) {
      if (screen.column == screen.width + 1) line_break();
      dos_display().write_cells(uint8_t(screen.row), uint8_t(screen.column), text.data + i, 1,
                                kTextAttribute);
      ++screen.column;
      screen.used = true;
    }
  }
  line_break();
}

// The ending of the run reaches the screen layer through these.
constexpr ScreenHooks kScreenHooks = {advance_screen_cursor, standard_output_is_console,
                                      restore_screen};

}  // namespace

bool standard_output_is_console() {
  return screen.output_is_console;
}

void start_screen() {
  DisplayInfo info = dos_display().display_info();
  screen = ScreenState{};
  if (info.width > 0) screen.width = info.width;
  if (info.height > 1) screen.height = info.height;
  screen.row = info.cursor_row > 0 ? info.cursor_row : 1;
  screen.column = info.cursor_column > 0 ? info.cursor_column : 1;
  screen.start_shape = info.cursor_shape;
  uint16_t device = 0;
  screen.output_is_console = dos_files().device_info(kStandardOutput, &device) == DosError::kNone &&
                             is_console_device(device);
  use_screen_hooks(&kScreenHooks);
}

void clear_screen() {
  send_block_echo();
  dos_display().scroll_up(1, uint8_t(last_text_row()), 0, kTextAttribute);
  blank_bottom_row();
  screen.row = 1;
  screen.column = 1;
  place_display_cursor();
}

void locate(int row, int column) {
  send_block_echo();
  if (row < 1 || row > screen.height || column < 1 || column > screen.width)
    raise_error(kIllegalFunctionCall);
  screen.row = row;
  screen.column = column;
  place_display_cursor();
}

HUECOAT_KEPT_APART void print_text_line(ByteString text) {
  send_block_echo();
  if (screen.output_is_console) return show_text_line(text);
  write_standard_output_line(text);
}

bool print_text_line_quick(ByteString text) {
  // Redirected, the line break after an echoed line stays beside the line
  // in the scratch file's block (the same two bytes that print_text_line
  // would write after it).
  return text.length == 0 && !screen.output_is_console && line_end_from_block();
}

void advance_screen_cursor() {
  screen.column = 1;
  screen.row = screen.row >= last_text_row() ? last_text_row() : screen.row + 1;
}

void restore_screen() {
  send_block_echo();
  if (!screen.used) return;
  blank_bottom_row();
  int column = screen.column <= screen.width ? screen.column : screen.width;
  dos_display().set_cursor(uint8_t(screen.row), uint8_t(column));
  dos_display().set_cursor_shape(screen.start_shape);
}

}  // namespace huecoat
