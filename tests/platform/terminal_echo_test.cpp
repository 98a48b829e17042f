// The echo in a terminal's words: the PC's glyphs, the console's sequences
// and nothing else.
#include "platform/terminal/terminal_echo.h"

#include <gtest/gtest.h>

#include <string>

namespace huecoat {
namespace {

void gather(void* context, const uint8_t* bytes, size_t count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

std::string sent(TerminalEcho& echo, const std::string& bytes) {
  std::string out;
  echo.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &gather, &out);
  return out;
}

std::string sent(GlyphEncoding encoding, const std::string& bytes) {
  TerminalEcho echo(encoding);
  return sent(echo, bytes);
}

const std::string kBox = "\x1b[1;33m\xc9\xcd\xbb \x01\x02 \xb0\xb1\xb2\x1b[0m\r\n";

TEST(TerminalEcho, GlyphsInUtf8) {
  EXPECT_EQ(sent(GlyphEncoding::kUtf8, kBox),
            "\x1b[1;33m\u2554\u2550\u2557 \u263A\u263B \u2591\u2592\u2593\x1b[0m\r\n");
  EXPECT_EQ(sent(GlyphEncoding::kUtf8, std::string("\x00\x7f\x80\x9b\xff", 5)),
            " \u2302\u00C7\u00A2\u00A0");
}

// A terminal in another character set gets the bytes, but none it would
// take for a control.
TEST(TerminalEcho, RawBytesOtherwise) {
  EXPECT_EQ(sent(GlyphEncoding::kRaw, kBox), "\x1b[1;33m\xc9\xcd\xbb ?? \xb0\xb1\xb2\x1b[0m\r\n");
  EXPECT_EQ(sent(GlyphEncoding::kRaw, std::string("\x00\x0e\x7f\x80\x9b\x9f\xa0\xff", 8)),
            " ?????\xa0\xff");
}

TEST(TerminalEcho, TheConsolesSequencesOnly) {
  std::string in =
      "\x1b]0;owned\a\x1b]52;c;SGVsbG8=\x1b\\\x1bP$qm\x1b\\\x1b"
      "c" +
      std::string("\x1b[0;68;\"dir\";13p\x1b[6n\x1b[?1000h\x1b[31mA\x1b[5;9H\x1b[K");
  EXPECT_EQ(sent(GlyphEncoding::kUtf8, in), "\x1b[31mA\x1b[5;9H\x1b[K");
}

// Clearing homes the cursor, as on the PC; of the modes, the wrap.
TEST(TerminalEcho, WhereATerminalDiffers) {
  EXPECT_EQ(sent(GlyphEncoding::kUtf8, "\x1b[2J\x1b[J"), "\x1b[2J\x1b[H\x1b[J");
  EXPECT_EQ(sent(GlyphEncoding::kUtf8, "\x1b[=7l\x1b[?7h\x1b[=3h\x1b[?1h\x1b[=h"),
            "\x1b[?7l\x1b[?7h");
}

TEST(TerminalEcho, ASequenceCutBetweenWrites) {
  TerminalEcho echo(GlyphEncoding::kUtf8);
  EXPECT_EQ(sent(echo, "A\x1b[1;"), "A");
  EXPECT_EQ(sent(echo, "31mB\x1b]0;ti"), "\x1b[1;31mB");
  EXPECT_EQ(sent(echo, "tle\aC"), "C");
}

// Known plain only after an SGR of zeros that nothing has undone since: a
// terminal's restore of the saved cursor brings back the colours saved
// with it (the console's restores the place alone).
TEST(TerminalEcho, RenditionPlainOnlyAfterAResetThatStands) {
  struct Case {
    const char* bytes;
    bool plain;
  };
  for (Case c : {Case{"A", false}, Case{"\x1b[1;31mA\x1b[0m", true}, Case{"\x1b[31m\x1b[m", true},
                 Case{"\x1b[0;31m", false}, Case{"\x1b[44m\x1b[s\x1b[0m\x1b[u", false},
                 Case{"\x1b[s\x1b[u\x1b[0m", true}}) {
    SCOPED_TRACE(c.bytes);
    TerminalEcho echo(GlyphEncoding::kUtf8);
    sent(echo, c.bytes);
    EXPECT_EQ(echo.rendition_plain(), c.plain);
  }
}

// A long run of glyphs goes out whole, in pieces.
TEST(TerminalEcho, LongText) {
  std::string in(1000, '\xdb');
  std::string want;
  for (int i = 0; i < 1000; ++i) want += "\u2588";
  EXPECT_EQ(sent(GlyphEncoding::kUtf8, in), want);
}

}  // namespace
}  // namespace huecoat
