// A UTF-8 bulletin made PC text: every glyph the screen shows comes back as
// its byte, and the first character without one stops it, named by place.
#include "platform/host/utf8_to_cp437.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host/cp437.h"

namespace huecoat {
namespace {

struct Converted {
  std::string text;
  Utf8Stop stop;
};

Converted converted(const std::string& utf8, size_t piece = 4096) {
  Utf8ToCp437 converter;
  std::string out(utf8.size(), '\0');
  size_t n = 0;
  for (size_t at = 0; at < utf8.size() && !converter.stopped(); at += piece)
    n += converter.take(reinterpret_cast<const uint8_t*>(utf8.data()) + at,
                        std::min(piece, utf8.size() - at), reinterpret_cast<uint8_t*>(&out[n]));
  converter.finish();
  out.resize(n);
  return {out, converter.stop()};
}

// The screen's table read backwards gives every byte but 00h (a blank on
// the PC, which comes back as the blank it shows) and the glyphs of the
// bytes a text file takes for controls: a tab, a line end, the end mark
// and ESC would change the text's lines.
TEST(Utf8ToCp437, EveryGlyphGivesItsByte) {
  for (int b = 0x01; b < 0x100; ++b) {
    uint8_t utf8[kMaxGlyphUtf8];
    size_t n = cp437_utf8(uint8_t(b), utf8);
    std::string glyph(reinterpret_cast<char*>(utf8), n);
    bool control = b == 0x09 || b == 0x0A || b == 0x0D || b == 0x1A || b == 0x1B;
    Converted c = converted(glyph);
    EXPECT_EQ(c.text, control ? "" : std::string(1, char(b))) << "byte " << b;
    EXPECT_EQ(c.stop.code_point, control ? cp437_glyph(uint8_t(b)) : 0u) << "byte " << b;
  }
  // Controls stay controls: the line ends, the tab, ESC.
  EXPECT_EQ(converted("a\tb\x1b[0m\r\n").text, "a\tb\x1b[0m\r\n");
}

TEST(Utf8ToCp437, ABulletinFromAUtf8Editor) {
  std::string in =
      "\xef\xbb\xbf"                                                       // byte order mark
      "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 Caf\xc3\xa9 \xe2\x98\xba\r\n"  // ╔═╗ Café ☺
      "\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\xe2\x96\x88 \xe2\x86\x91\n";   // ░▒▓█ ↑
  Converted c = converted(in, 1);
  EXPECT_EQ(c.text, "\xc9\xcd\xbb Caf\x82 \x01\r\n\xb0\xb1\xb2\xdb \x18\n");
  EXPECT_EQ(c.stop.line, 0u);
  // The text ends at its end mark: a SAUCE record after it passes as it is.
  std::string tail = std::string("\x1aSAUCE00\xff\x80\0", 11);
  EXPECT_EQ(converted("caf\xc3\xa9\r\n" + tail, 2).text, "caf\x82\r\n" + tail);
}

TEST(Utf8ToCp437, StopsAtTheFirstCharacterWithoutAPcForm) {
  struct Row {
    std::string in;
    uint32_t line, column, code_point;
    bool not_utf8;
  };
  const Row rows[] = {
      {"ab\r\ncd \xe2\x82\xac!\r\n", 2, 4, 0x20AC, false},  // the euro sign
      {"\xf0\x9f\x98\x80", 1, 1, 0x1F600, false},           // an emoji
      {"a \xe2\x86\x92", 1, 3, 0x2192, false},              // the end mark's glyph
      {"x\n\xc9\xcd\xbb", 2, 1, 0, true},                   // PC text already
      {"\xc0\xaf", 1, 1, 0, true},                          // overlong
      {"\xed\xa0\x80", 1, 1, 0, true},                      // a surrogate
      {"abc\xe2\x95", 1, 4, 0, true},                       // cut off at the end
  };
  for (const Row& r : rows) {
    for (size_t piece : {size_t(1), size_t(4096)}) {
      Converted c = converted(r.in, piece);
      EXPECT_EQ(c.stop.line, r.line) << r.in;
      EXPECT_EQ(c.stop.column, r.column) << r.in;
      EXPECT_EQ(c.stop.code_point, r.code_point) << r.in;
      EXPECT_EQ(c.stop.not_utf8, r.not_utf8) << r.in;
    }
  }
}

}  // namespace
}  // namespace huecoat
