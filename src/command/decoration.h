// The colour sequences and the decoration of each line.
#pragma once
#include "runtime/byte_string.h"

namespace huecoat {

ByteString colour_prefix(ByteString attribute_text);
ByteString colour_reset();

// Prefix, line, blanks up to 80 columns when the prefix is longer than 7
// bytes, reset. The result refers to its arguments' bytes.
Text decorate_line(ByteString line, ByteString prefix, ByteString reset);
// Its quick part (see at_end_quick).
bool decorate_line_quick(ByteString line, ByteString prefix, ByteString reset, Text* decorated);

// A line that this program coloured: its prefix (any attribute text of
// digits, ';' and ':'), the text, its reset. Gives the text, without the
// blanks of a padding to 80 columns.
bool own_colour_text(ByteString line, ByteString* text);

}  // namespace huecoat
