// The screen layer: a text screen of character cells with a cursor of its
// own.
#pragma once
#include <stdint.h>

#include "runtime/byte_string.h"

namespace huecoat {

void start_screen();
void clear_screen();
// Raises 5 unless 1 <= row <= R and 1 <= column <= W.
void locate(int row, int column);
void print_text_line(ByteString text);
// Its quick part (see at_end_quick).
bool print_text_line_quick(ByteString text);
// Follows a line break written through direct console output.
void advance_screen_cursor();
void restore_screen();

// What start_screen found out about standard output.
bool standard_output_is_console();

}  // namespace huecoat
