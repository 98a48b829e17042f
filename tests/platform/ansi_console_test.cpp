// The console driver's reading of a byte stream: what it acts on, what it
// takes off the stream, and that a cut anywhere changes nothing.
#include "platform/host/ansi_console.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/cp437.h"

namespace huecoat {
namespace {

// The labels that the expected strings in `kCases` are written with. The switch has no default, so
// a compiler that warns about unhandled enumerators can point out a kind added later; a value that
// is none of them falls through to "?".
const char* kind_name(ConsoleOp::Kind kind) {
  switch (kind) {
    case ConsoleOp::kText:
      return "T";
    case ConsoleOp::kControl:
      return "C";
    case ConsoleOp::kSelectRendition:
      return "SGR";
    case ConsoleOp::kCursorPosition:
      return "CUP";
    case ConsoleOp::kCursorUp:
      return "CUU";
    case ConsoleOp::kCursorDown:
      return "CUD";
    case ConsoleOp::kCursorForward:
      return "CUF";
    case ConsoleOp::kCursorBack:
      return "CUB";
    case ConsoleOp::kEraseDisplay:
      return "ED";
    case ConsoleOp::kEraseLine:
      return "EL";
    case ConsoleOp::kSaveCursor:
      return "SAVE";
    case ConsoleOp::kRestoreCursor:
      return "RESTORE";
    case ConsoleOp::kSetMode:
      return "SM";
    case ConsoleOp::kResetMode:
      return "RM";
  }
  return "?";
}

// Printable ASCII stays as it is and each other byte becomes a backslash, an x and two hex digits,
// so 0x0D shows as \x0d. The backslash is escaped too, as \x5c, or a literal one in the stream
// could not be told from an escape made here.
std::string shown(const uint8_t* bytes, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] >= 0x20 && bytes[i] < 0x7F && bytes[i] != '\\') {
      s += char(bytes[i]);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", bytes[i]);
      s += hex;
    }
  }
  return s;
}

// The operations of the stream fed in these pieces, one word each; text
// runs that a cut split are joined again. A control sequence's bytes are
// checked to be the sequence as it came.
std::string read(const std::vector<std::string>& pieces) {
  // The pieces joined again, to look up each control sequence in: a sequence that a cut split lies
  // whole in no single piece.
  std::string whole;
  for (const auto& p : pieces) whole += p;
  AnsiConsole console;
  std::string out, text;
  for (const auto& piece : pieces) {
    console.feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
    ConsoleOp op;
    // Drains the interpreter before the next piece is fed, so each operation is read while the
    // bytes behind it are still good.
    while (console.next(&op)) {
      // Text is only gathered here. "Hello" cut after "He" may come as two operations, and
      // printing each at once would give two words where the uncut stream gives one.
      if (op.kind == ConsoleOp::kText) {
        text.append(reinterpret_cast<const char*>(op.bytes), op.count);
        continue;
      }
      // The operation in hand ends the text run, so the run is written first to keep the order of
      // the stream.
      if (!text.empty()) {
        out += "T(" + shown(reinterpret_cast<const uint8_t*>(text.data()), text.size()) + ") ";
        text.clear();
      }
      out += kind_name(op.kind);
      // The marker goes between name and parenthesis: ESC [ ? 7 h reads as SM?(7) and ESC [ = 3 h
      // as SM=(3).
      if (op.marker != 0) out += char(op.marker);
      if (op.kind == ConsoleOp::kControl) {
        out += "(" + shown(op.bytes, 1) + ")";
      } else {
        // Parameters print as the interpreter counted them, so a sequence without any, "()", stays
        // distinct from one with an empty first parameter: ESC [ m gives SGR() and ESC [ ; 5 m
        // gives SGR(0,5).
        out += "(";
        for (int i = 0; i < op.parameter_count; ++i)
          out += (i > 0 ? "," : "") + std::to_string(op.parameters[i]);
        out += ")";
        std::string raw(reinterpret_cast<const char*>(op.bytes), op.count);
        EXPECT_NE(whole.find(raw), std::string::npos) << shown(op.bytes, op.count);
        EXPECT_EQ(raw.substr(0, 2), "\x1b[");
      }
      out += " ";
    }
  }
  // A run at the end of the stream has no later operation to flush it.
  if (!text.empty())
    out += "T(" + shown(reinterpret_cast<const uint8_t*>(text.data()), text.size()) + ") ";
  // Each word was written with a blank after it; the last one goes, so that expected strings need
  // none.
  if (!out.empty()) out.pop_back();
  return out;
}

// One row: `input` is the raw stream and `ops` what `read` must return for it. `name` also becomes
// part of the test's name through `case_name`, so two rows must still differ once their
// punctuation has turned into underscores.
struct Case {
  const char* name;
  std::string input;
  std::string ops;
};

// Shown by its name, not by its bytes (which hold pointers).
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// A string of its own, so that rows can join it with + and a following letter is not taken into
// the hex escape: "\x1bc" would be one escape, not ESC and c. It must stand above `kCases`, whose
// initialisers use it.
const std::string kEsc = "\x1b";

// The row of glyph bytes gives its length, 11, because it starts with a NUL that would otherwise
// end it. In the over-long rows the interpreter swallows `kMaxSequence` bytes and the rest comes
// out as text: ESC and [ take two of them, so `kMaxSequence` - 2 of the 200 digits vanish; the
// quote makes it three in the other row.
const Case kCases[] = {
    // Text and the controls the console acts on.
    {"plain text", "Hello, world", "T(Hello, world)"},
    {"every glyph byte is text", std::string("\x00\x01\x02\x1a\x7f\x80\x82\x9b\xb0\xc9\xff", 11),
     "T(\\x00\\x01\\x02\\x1a\\x7f\\x80\\x82\\x9b\\xb0\\xc9\\xff)"},
    {"the five controls", "a\rb\nc\bd\te\af",
     "T(a) C(\\x0d) T(b) C(\\x0a) T(c) C(\\x08) T(d) C(\\x09) T(e) C(\\x07) T(f)"},
    {"8-bit CSI is a glyph",
     "\x9b"
     "31mX",
     "T(\\x9b31mX)"},
    // The console's own sequences.
    {"SGR", kEsc + "[1;31mX" + kEsc + "[0m", "SGR(1,31) T(X) SGR(0)"},
    {"SGR with no or empty parameters", kEsc + "[m" + kEsc + "[;5m" + kEsc + "[1;m",
     "SGR() SGR(0,5) SGR(1,0)"},
    {"SGR of sixteen parameters", kEsc + "[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m",
     "SGR(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)"},
    {"SGR numbers as written", kEsc + "[38;5;196m" + kEsc + "[001m", "SGR(38,5,196) SGR(1)"},
    {"cursor position", kEsc + "[5;10H" + kEsc + "[H" + kEsc + "[3f" + kEsc + "[;7H",
     "CUP(5,10) CUP() CUP(3) CUP(0,7)"},
    {"cursor moves", kEsc + "[A" + kEsc + "[2B" + kEsc + "[10C" + kEsc + "[0D",
     "CUU() CUD(2) CUF(10) CUB(0)"},
    {"a large count stops at 65535", kEsc + "[99999999A", "CUU(65535)"},
    {"erase", kEsc + "[2J" + kEsc + "[J" + kEsc + "[1J" + kEsc + "[K" + kEsc + "[2K",
     "ED(2) ED() ED(1) EL() EL(2)"},
    {"save and restore", kEsc + "[s" + kEsc + "[u", "SAVE() RESTORE()"},
    {"modes", kEsc + "[=7l" + kEsc + "[?7h" + kEsc + "[=3h" + kEsc + "[=h" + kEsc + "[=19h",
     "RM=(7) SM?(7) SM=(3) SM=() SM=(19)"},
    // Everything else is taken off the stream whole.
    {"key reassignment", "a" + kEsc + "[0;68;\"dir\";13pb" + kEsc + "[65;81pc" + kEsc + "['x';'y'p",
     "T(abc)"},
    {"reassignment quoting ESC and CR", kEsc + "[\"\x1b[31m\r\"p" + "X", "T(X)"},
    {"OSC title ended by BEL", "a" + kEsc + "]0;owned\ab", "T(ab)"},
    {"OSC 52 clipboard ended by ST", "a" + kEsc + "]52;c;SGVsbG8=" + kEsc + "\\b", "T(ab)"},
    {"DCS query", "a" + kEsc + "P$qm" + kEsc + "\\b", "T(ab)"},
    {"APC, PM, SOS",
     kEsc + "_apc" + kEsc + "\\" + kEsc + "^pm" + kEsc + "\\" + kEsc + "Xsos" + kEsc + "\\X",
     "T(X)"},
    {"a string cut by CAN or SUB",
     kEsc +
         "]0;t\x18"
         "a" +
         kEsc +
         "]0;t\x1a"
         "b",
     "T(ab)"},
    {"a string cut by a new sequence", kEsc + "]0;t" + kEsc + "[31mX", "SGR(31) T(X)"},
    {"a string holds controls", kEsc + "]0;a\rb\nc" + kEsc + "\\X", "T(X)"},
    {"two-byte escapes",
     "a" + kEsc + "cb" + kEsc + "7" + kEsc + "8" + kEsc + "D" + kEsc + "M" + kEsc + "=" + kEsc +
         "\\c",
     "T(abc)"},
    {"escapes with intermediates", "a" + kEsc + "(0b" + kEsc + "#8c" + kEsc + " F", "T(abc)"},
    {"status reports and other CSIs",
     kEsc + "[6n" + kEsc + "[c" + kEsc + "[>c" + kEsc + "[5i" + kEsc + "[2;3r" + kEsc + "[1 q" +
         kEsc + "[?1049h" + kEsc + "[?25l" + kEsc + "[?1000h" + kEsc + "[4h" + kEsc + "[20h" +
         kEsc + "[3J" + kEsc + "[3K" + kEsc + "[1;2;3H" + kEsc + "[2;3A" + kEsc + "[1s" + kEsc +
         "[=20h" + kEsc + "[=8l" + kEsc + "[=1;2h" + kEsc + "[?m" + kEsc + "[>1m" + kEsc + "[1=m" +
         kEsc + "[38:5:1m" + kEsc + "[1!m" + kEsc + "[@" + kEsc + "[2~X",
     "T(X)"},
    {"more than sixteen parameters", kEsc + "[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17mX", "T(X)"},
    // Broken sequences: what follows is read afresh.
    {"ESC ESC", kEsc + kEsc + "[1m", "SGR(1)"},
    {"ESC before a glyph", kEsc + "\x80" + kEsc + "(\xc9", "T(\\x80\\xc9)"},
    {"ESC inside a control sequence", kEsc + "[31" + kEsc + "[32mX", "SGR(32) T(X)"},
    {"a control inside a sequence", kEsc + "[3\r1mX", "C(\\x0d) T(1mX)"},
    {"a glyph inside a sequence", kEsc + "[3\xb0m", "T(\\xb0m)"},
    {"an over-long sequence", kEsc + "[" + std::string(200, '1') + "m",
     "T(" + std::string(200 - (AnsiConsole::kMaxSequence - 2), '1') + "m)"},
    {"an over-long quoted string", kEsc + "[\"" + std::string(200, 'x') + "\"p",
     "T(" + std::string(200 - (AnsiConsole::kMaxSequence - 3), 'x') + "\"p)"},
    {"an unfinished sequence: nothing", "a" + kEsc + "[1;3", "T(a)"},
};

class ConsoleCases : public ::testing::TestWithParam<Case> {};

TEST_P(ConsoleCases, ReadsAsTheConsoleDoes) {
  EXPECT_EQ(read({GetParam().input}), GetParam().ops);
}

// A cut anywhere, and a byte at a time: the same operations.
TEST_P(ConsoleCases, AnyCutReadsTheSame) {
  const std::string& input = GetParam().input;
  // Both ends are included, so an empty first or last piece is tried as well: the 12 bytes of the
  // "SGR" row give 13 cuts.
  for (size_t cut = 0; cut <= input.size(); ++cut)
    EXPECT_EQ(read({input.substr(0, cut), input.substr(cut)}), GetParam().ops) << "cut " << cut;
  std::vector<std::string> bytes;
  // Built from a count and a character, so a NUL byte becomes a piece of length one and not an
  // empty one.
  for (char c : input) bytes.emplace_back(1, c);
  EXPECT_EQ(read(bytes), GetParam().ops);
}

// GoogleTest accepts only letters, digits and underscores in these names, so "8-bit CSI is a
// glyph" becomes 8_bit_CSI_is_a_glyph.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string s;
  for (const char* p = info.param.name; *p != 0; ++p)
    s += (std::isalnum(static_cast<unsigned char>(*p)) != 0) ? *p : '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleCases, ::testing::ValuesIn(kCases), case_name);

// A sequence's bytes belong to the interpreter until the next call: the
// input may be gone.
TEST(AnsiConsole, KeepsACutSequenceItself) {
  AnsiConsole console;
  ConsoleOp op;
  {
    std::string first = "\x1b[1;3";
    console.feed(reinterpret_cast<const uint8_t*>(first.data()), first.size());
    // No operation yet, but the call has to take the five bytes into the interpreter's own
    // keeping.
    EXPECT_FALSE(console.next(&op));
    // Overwrites the input before it is freed, so that a pointer kept into it would show up as x's
    // below and not pass by luck on stale memory.
    first.assign(first.size(), 'x');
  }
  std::string second = "1m";
  console.feed(reinterpret_cast<const uint8_t*>(second.data()), second.size());
  ASSERT_TRUE(console.next(&op));
  // All seven bytes in one run, five from the first piece and two from the second.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(op.bytes), op.count), "\x1b[1;31m");
  EXPECT_FALSE(console.next(&op));
}

TEST(Cp437, GlyphsOfThePc) {
  // A sample of bytes with their code points and UTF-8: control codes that have pictures, plain
  // ASCII, and the upper half. Byte 0x00 shows as a blank, while 0xFF is the no-break space, a
  // different code point.
  struct {
    uint8_t byte;
    uint16_t glyph;
    const char* utf8;
  } const kGlyphs[] = {
      {0x00, 0x0020, " "},      {0x01, 0x263A, "\u263A"}, {0x02, 0x263B, "\u263B"},
      {0x07, 0x2022, "\u2022"}, {0x0D, 0x266A, "\u266A"}, {0x1B, 0x2190, "\u2190"},
      {0x1F, 0x25BC, "\u25BC"}, {'A', 'A', "A"},          {0x7E, '~', "~"},
      {0x7F, 0x2302, "\u2302"}, {0x80, 0x00C7, "\u00C7"}, {0x9B, 0x00A2, "\u00A2"},
      {0x9E, 0x20A7, "\u20A7"}, {0xB0, 0x2591, "\u2591"}, {0xB1, 0x2592, "\u2592"},
      {0xB2, 0x2593, "\u2593"}, {0xBB, 0x2557, "\u2557"}, {0xC9, 0x2554, "\u2554"},
      {0xCD, 0x2550, "\u2550"}, {0xDB, 0x2588, "\u2588"}, {0xE1, 0x00DF, "\u00DF"},
      {0xE6, 0x00B5, "\u00B5"}, {0xFE, 0x25A0, "\u25A0"}, {0xFF, 0x00A0, "\u00A0"},
  };
  for (const auto& g : kGlyphs) {
    EXPECT_EQ(cp437_glyph(g.byte), g.glyph) << int(g.byte);
    uint8_t out[kMaxGlyphUtf8];
    size_t n = cp437_utf8(g.byte, out);
    // Compares exactly the `n` bytes reported, so a wrong length fails as well as a wrong byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), n), g.utf8) << int(g.byte);
  }
}

// Every byte has a glyph of its own, none a control, each in well-formed UTF-8.
TEST(Cp437, EveryByteAGlyph) {
  std::vector<uint16_t> seen;
  for (int b = 0; b < 256; ++b) {
    uint16_t g = cp437_glyph(uint8_t(b));
    // Rules out the C0 controls, DEL and the C1 controls, which a terminal could act on instead of
    // drawing.
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << b;
    // 0x00 and 0x20 are left out of the uniqueness check because 0x00 is drawn as the blank.
    if (b != 0x00 && b != 0x20) {
      for (uint16_t s : seen) EXPECT_NE(s, g) << b;
      seen.push_back(g);
    }
    uint8_t out[kMaxGlyphUtf8];
    size_t n = cp437_utf8(uint8_t(b), out);
    // UTF-8 takes one byte below 0x80, two below 0x800 and three for the rest of a 16-bit value:
    // U+00C7 needs two, U+2588 three.
    size_t want = g < 0x80 ? 1 : g < 0x800 ? 2 : 3;
    // Stops the test on a wrong length, since the decoding below picks its branch, and the bytes
    // it reads, by `n`.
    ASSERT_EQ(n, want) << b;
    // Puts the payload bits back together: E2 96 88 gives 0x2000 + 0x580 + 0x08 = 0x2588.
    uint32_t decoded =
        n == 1   ? out[0]
        : n == 2 ? uint32_t(out[0] & 0x1F) << 6 | (out[1] & 0x3F)
                 : uint32_t(out[0] & 0x0F) << 12 | uint32_t(out[1] & 0x3F) << 6 | (out[2] & 0x3F);
    EXPECT_EQ(decoded, g) << b;
  }
}

}  // namespace
}  // namespace huecoat
