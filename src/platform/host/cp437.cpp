#include "platform/host/cp437.h"

#include "platform/host/cp437_glyphs.h"

namespace huecoat {

uint16_t cp437_glyph(uint8_t byte) {
  return kCp437Glyphs[byte];
}

size_t cp437_utf8(uint8_t byte, uint8_t* out) {
  uint16_t c = kCp437Glyphs[byte];
  if (c < 0x80) {
    out[0] = uint8_t(c);
    return 1;
  }
  // U+00E9 becomes C3 A9.
  if (c < 0x800) {
    out[0] = uint8_t(0xC0 | (c >> 6));
    out[1] = uint8_t(0x80 | (c & 0x3F));
    return 2;
  }
  // U+2588 becomes E2 96 88; no glyph needs a fourth byte.
  out[0] = uint8_t(0xE0 | (c >> 12));
  out[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
  out[2] = uint8_t(0x80 | (c & 0x3F));
  return 3;
}

size_t terminal_glyph(uint8_t byte, GlyphEncoding encoding, uint8_t* out) {
  if (encoding == GlyphEncoding::kUtf8) return cp437_utf8(byte, out);
  if (byte == 0x00)
    out[0] = ' ';
  else if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0))
    out[0] = '?';
  else
    out[0] = byte;
  return 1;
}

}  // namespace huecoat
