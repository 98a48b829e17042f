// The PC's character set (code page 437): the glyph that the text screen
// shows for each byte, as Unicode, and its UTF-8 for a terminal.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace huecoat {

// The glyph of a byte: 01h-1Fh and 7Fh as the PC draws them (a smiley, a
// house, ...), 00h a blank. Every glyph lies in the Basic Multilingual Plane.
uint16_t cp437_glyph(uint8_t byte);

// The longest UTF-8 of a glyph.
constexpr size_t kMaxGlyphUtf8 = 3;
// Puts the UTF-8 of the glyph of `byte` at `out`; returns its length (1 to 3).
size_t cp437_utf8(uint8_t byte, uint8_t* out);

// How a terminal is sent the PC's glyphs: in UTF-8, or as the bytes
// themselves (a terminal in another character set), where those that the
// terminal would take for controls (00h-1Fh, 7Fh-9Fh) show as '?'; 00h,
// a blank cell on the PC, as a blank.
enum class GlyphEncoding : uint8_t { kUtf8, kRaw };

// The terminal's bytes for one screen cell holding `byte`, at `out`
// (kMaxGlyphUtf8 at most); returns their count.
size_t terminal_glyph(uint8_t byte, GlyphEncoding encoding, uint8_t* out);

}  // namespace huecoat
