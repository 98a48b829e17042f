/*
 * Checks the text rules that lead from the command tail to a coloured line. The tail is trimmed in
 * front and capitalised, then split into a file name and an attribute text; the attribute goes
 * into a colour prefix, and decorate_line puts prefix, line, padding and reset together as the
 * pieces of one Text. Cases that raise an error run under run_until_end, which gives back the
 * code.
 */
#include <gtest/gtest.h>

#include <string>

#include "command/command_tail.h"
#include "command/decoration.h"
#include "support/byte_strings.h"
#include "support/run_capture.h"

namespace huecoat::testing {
namespace {

// Joins the pieces in the order in which write_line writes them.
std::string flat(const Text& t) {
  return str(t.head) + str(t.body) + std::string(t.blanks, ' ') + str(t.tail);
}

// Only blanks are skipped in front: a tab stays, and so do trailing blanks. Bytes from 0x80 up are
// not capitalised.
TEST(CommandTail, SkipsLeadingBlanksStopsAtCrOrNulAndCapitalises) {
  struct Case {
    std::string area, tail;
  } cases[] = {
      {"news.txt 31\r", "NEWS.TXT 31"},
      {"   NEWS.TXT 31  \r", "NEWS.TXT 31  "},
      {"\tnews 31\r", "\tNEWS 31"},
      {std::string("ab\0cd\r", 6), "AB"},
      {"\r", ""},
      {"x\xe4\xff y\r", "X\xe4\xff Y"},
      {"  \r garbage", ""},
  };
  for (const Case& c : cases) {
    FakeDos dos;
    dos.tail.assign(c.area.begin(), c.area.end());
    std::string got;
    run_until_end(dos, [&] { got = str(get_command_tail()); });
    EXPECT_EQ(got, c.tail) << c.area;
  }
}

TEST(CommandTail, AreaWithNulInTheMiddleStopsThere) {
  FakeDos dos;
  const std::string area("ab\0c\r", 5);
  dos.tail.assign(area.begin(), area.end());
  std::string got;
  run_until_end(dos, [&] { got = str(get_command_tail()); });
  EXPECT_EQ(got, "AB");
}

// The first blank stays with the name and further ones go to the attribute. Without a blank the
// whole tail is the attribute and the name is empty; a tab does not separate.
TEST(SplitTail, FileWordEndsAtTheFirstBlankTheRestIsTheAttribute) {
  struct Case {
    std::string tail, name, attribute;
  } cases[] = {
      {"NEWS.TXT 31;44", "NEWS.TXT ", "31;44"},
      {"NEWS.TXT 31", "NEWS.TXT ", "31"},
      {"NEWS.TXT  31", "NEWS.TXT ", " 31"},
      {"NEWS.TXT 31 44", "NEWS.TXT ", "31 44"},
      {"NEWS.TXT ", "NEWS.TXT ", ""},
      {"NEWS.TXT", "", "NEWS.TXT"},
      {"", "", ""},
      {"NEWS.TXT\t31", "", "NEWS.TXT\t31"},
  };
  for (const Case& c : cases) {
    SplitTail s = split_tail(bs(c.tail));
    EXPECT_EQ(str(s.target_name), c.name) << c.tail;
    EXPECT_EQ(str(s.attribute_text), c.attribute) << c.tail;
    EXPECT_EQ(str(s.target_name) + str(s.attribute_text), c.tail);
  }
}

TEST(ColourSequences, PrefixAndReset) {
  EXPECT_EQ(str(colour_prefix(bs("33;44"))), "\x1b[1;33;44m");
  EXPECT_EQ(str(colour_prefix(bs(""))), "\x1b[1;m");
  EXPECT_EQ(str(colour_reset()), "\x1b[0m");
}

// Padding fills the line to 80 bytes, with escape bytes and tabs counted as one each. For "33;44"
// and "Hello" that is 10 + 5 + 75 + 4 = 94.
TEST(DecorateLine, PaddingOnlyForAttributeTextsOfThreeOrMoreBytes) {
  struct Case {
    std::string attribute, line;
    size_t length;
    size_t blanks;
  } cases[] = {
      {"33;44", "Hello", 94, 75},
      {"31", "Hello", 16, 0},
      {" 31", "Hello", 92, 75},
      {"31;", "", 92, 80},
      {"31;", std::string(80, 'x'), 92, 0},
      {"31", std::string(200, 'x'), 211, 0},
      {"", "a", 10, 0},
      {"1;33", "\x1b[5mX\t", 93, 74},
  };
  for (const Case& c : cases) {
    std::string prefix = "\x1b[1;" + c.attribute + "m";
    Text t = decorate_line(bs(c.line), bs(prefix), colour_reset());
    EXPECT_EQ(t.length(), c.length) << c.attribute << "/" << c.line.size();
    EXPECT_EQ(t.blanks, c.blanks);
    EXPECT_EQ(flat(t), prefix + c.line + std::string(c.blanks, ' ') + "\x1b[0m");
  }
}

TEST(DecorateLine, LongLineWithPaddingRaisesFive) {
  FakeDos dos;
  // 81 bytes would need 80 - 81 = -1 blanks, hence the error; with a two-byte attribute such a
  // line passes.
  std::string line(81, 'x'), prefix = "\x1b[1;33;44m";
  int code = run_until_end(dos, [&] { decorate_line(bs(line), bs(prefix), colour_reset()); });
  EXPECT_EQ(code, 5);
  EXPECT_NE(dos.console.find("Illegal function call"), std::string::npos);
}

TEST(DecorateLine, JoinPastTheStringLimitRaisesFive) {
  std::string prefix = "\x1b[1;31m";
  std::string fits(32767 - prefix.size() - 4, 'x');
  EXPECT_EQ(decorate_line(bs(fits), bs(prefix), colour_reset()).length(), 32767u);
  // With 1 or 4 bytes extra, prefix and line still fit in 32767 and the reset goes over; with 5
  // those two alone make 32768.
  for (size_t extra : {1, 4, 5}) {
    FakeDos dos;
    std::string line(fits.size() + extra, 'x');
    EXPECT_EQ(run_until_end(dos, [&] { decorate_line(bs(line), bs(prefix), colour_reset()); }), 5);
  }
}

}  // namespace
}  // namespace huecoat::testing
