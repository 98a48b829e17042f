// What a host gives the terminal display: its own calls on the terminal.
// One file per host implements them (posix/posix_terminal.cpp).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/host/cp437.h"

namespace huecoat {

// The process's own terminal opened for the display; -1 without one.
intptr_t open_native_terminal();
// The terminal's size in columns and rows; false when it cannot be told.
bool native_terminal_size(intptr_t terminal, unsigned* columns, unsigned* rows);
// All of the bytes to the terminal, as far as it takes them; a terminal that
// went away draws nothing more. Safe in a signal handler.
void write_native_terminal(intptr_t terminal, const char* bytes, size_t count);
// Whether this process is in the terminal's foreground (may draw on it
// after a stop). Safe in a signal handler.
bool native_terminal_in_foreground(intptr_t terminal);
// Whether the file behind `handle` (a DOS handle: standard output, say) is
// this same terminal.
bool native_terminal_is(intptr_t terminal, int handle);
// Whether the file behind `handle` is a terminal at all.
bool native_handle_is_terminal(int handle);
// The character set of the user's terminals, for the PC's glyphs. Found
// at the first call and kept: a run that shows nothing on a terminal or on
// standard error never asks (on POSIX the answer reads the locale).
GlyphEncoding terminal_glyph_encoding();

}  // namespace huecoat
