// The colour sequences and the decoration of each line.
#pragma once
#include "runtime/byte_string.h"
#include "runtime/text_files.h"

namespace huecoat {

ByteString colour_prefix(ByteString attribute_text);
ByteString colour_reset();

// Prefix, line, blanks up to 80 columns when the prefix is longer than 7
// bytes, reset. The result refers to its arguments' bytes.
Text decorate_line(ByteString line, ByteString prefix, ByteString reset);
// Its quick part (see at_end_quick).
bool decorate_line_quick(ByteString line, ByteString prefix, ByteString reset, Text* decorated);
// The same rules for the host's whole-line copy (copy_line_quick), with a
// line that begins with ESC left to the steps when `escape_apart`, and the
// echo taken from the scratch file's block when `echo_from_block`.
QuickDecoration quick_decoration(ByteString prefix, ByteString reset, bool escape_apart,
                                 bool echo_from_block);

// A line that this program coloured: its prefix (any attribute text of
// digits, ';' and ':'), the text, its reset. Gives the text, without the
// blanks of a padding to 80 columns.
bool own_colour_text(ByteString line, ByteString* text);

}  // namespace huecoat
