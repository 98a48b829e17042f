// The line rules where a line meets the edge of a block, the write-out of
// whole blocks, and an echo longer than the piece it is gathered in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/echo.h"
#include "console/screen.h"
#include "runtime/byte_scan.h"
#include "runtime/config.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"
#include "support/read_all.h"
#include "support/run_capture.h"

namespace huecoat::testing {
namespace {

using Lines = std::vector<std::string>;

// Whole filler lines of at most 100 bytes, `size` bytes in all (0, or 2
// and more).
std::string filler(size_t size, Lines* lines) {
  std::string out;
  while (out.size() < size) {
    size_t left = size - out.size();
    size_t n = left == 101 ? 99 : std::min<size_t>(100, left);
    out += std::string(n - 2, 'f') + "\r\n";
    lines->push_back(std::string(n - 2, 'f'));
  }
  return out;
}

TEST(BlockEdges, LineRulesAcrossTheEdge) {
  struct Case {
    const char* what;
    std::string before, after;  // the edge of the first block lies between them
    Lines lines;
  } cases[] = {
      {"CR ends the block, LF starts the next", "AB\r", "\nCD\r\n", {"AB", "CD"}},
      {"CR ends the block, no LF", "AB\r", "CD\r\n", {"AB", "CD"}},
      {"LF ends the block, CR starts the next", "A\n", "\rB\r\n", {"A\n\rB"}},
      {"LF CR in the block, the line goes on over the edge", "A\n\rB", "C\r\n", {"A\n\rBC"}},
      {"a line over the edge", "AB", "CD\r\n", {"ABCD"}},
      {"bytes 0 on both sides", std::string("A\0", 2), std::string("\0B\r\n", 4), {"AB"}},
      {"the end mark starts the next block",
       "AB",
       "\x1a"
       "CD\r\n",
       {"AB"}},
      {"the end mark after a CR at the edge",
       "AB\r",
       "\x1a"
       "CD\r\n",
       {"AB"}},
      {"the file ends with the block", "AB\r\n", "", {"AB"}},
      {"the file ends with a CR at the edge", "AB\r", "", {"AB"}},
      {"an empty line after the edge", "AB\r\n", "\r\nC\r\n", {"AB", "", "C"}},
  };
  for (const Case& c : cases) {
    // A block's edge, and the end of a piece of it that its 0s and end mark
    // are sought in ahead of its lines, first in a block and later.
    for (size_t edge : {size_t(kBlockSize), size_t(3) * kBlockSize, kCachedPiece,
                        kBlockSize + 3 * kCachedPiece}) {
      Lines expected;
      std::string file = filler(edge - c.before.size(), &expected) + c.before + c.after;
      expected.insert(expected.end(), c.lines.begin(), c.lines.end());
      // A whole block more, unless the file ends there, so that nothing of
      // the block before survives in the buffer.
      Lines more;
      if (!c.after.empty()) file += filler(kBlockSize, &more);
      if (c.after.find('\x1a') == std::string::npos)
        expected.insert(expected.end(), more.begin(), more.end());
      int code;
      Lines got = read_all(file, &code);
      EXPECT_EQ(code, -1) << c.what;
      EXPECT_EQ(got, expected) << c.what << " at " << edge;
    }
  }
}

// The line ends are sought a word at a time: other control bytes in the
// same word, before or after a CR, must neither end a line nor hide it.
TEST(BlockEdges, ControlBytesBesideALineEnd) {
  for (size_t k = 0; k < 17; ++k) {
    std::string a(k, 'a');
    std::string file = a + "\t\x1b\x1f\r\n\x01\x19\r\x1b\r" + a + "b\n\r\x02\r\nz\r\n";
    int code;
    Lines got = read_all(file, &code);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(got, (Lines{a + "\t\x1b\x1f", "\x01\x19", "\x1b", a + "b\n\r\x02", "z"})) << k;
  }
}

TEST(BlockEdges, LongestLineInsideAndAcrossABlock) {
  const size_t longest = kMaxStringLength;
  struct Case {
    size_t offset, length;
    int code;
  } cases[] = {
      {0, longest, -1},
      {0, longest + 1, kIllegalFunctionCall},
      {kBlockSize - 100, longest, -1},
      {kBlockSize - 100, longest + 1, kIllegalFunctionCall},
  };
  for (const Case& c : cases) {
    Lines expected;
    std::string file = filler(c.offset, &expected) + std::string(c.length, 'x') + "\r\nEND\r\n";
    int code;
    Lines got = read_all(file, &code);
    EXPECT_EQ(code, c.code) << c.offset << " " << c.length;
    if (c.code == -1) {
      ASSERT_EQ(got.size(), expected.size() + 2);
      EXPECT_EQ(got[expected.size()], std::string(c.length, 'x'));
      EXPECT_EQ(got.back(), "END");
    } else {
      EXPECT_EQ(got, expected);  // the lines before it, nothing after
    }
  }
}

// Lines written whole or over a block edge reach the file unchanged, in
// whole blocks but for the last.
struct CountingDos : FakeDos {
  std::vector<size_t> writes;  // the counts of the writes to files
  DosError write(uint16_t handle, const void* buffer, size_t count, size_t* done) override {
    if (handle != kStandardOutput) writes.push_back(count);
    return FakeDos::write(handle, buffer, count, done);
  }
};

TEST(BlockEdges, WriteOutInWholeBlocks) {
  CountingDos dos;
  static std::string body;
  body.assign(200, 'b');
  int code = run_until_end(dos, [] {
    open_output(literal("OUT.TXT"), 2);
    Text text;
    text.head = literal("<<");
    text.body = ByteString{reinterpret_cast<const uint8_t*>(body.data()), uint16_t(body.size())};
    text.blanks = 3;
    text.tail = literal(">");
    // Each line is 208 bytes with its line end; many of them cross edges.
    for (int i = 0; i < 1000; ++i) write_line(2, text);
    close_channel(2);
  });
  EXPECT_EQ(code, -1);
  std::string line = "<<" + body + "   >\r\n";
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += line;
  const std::vector<uint8_t>& data = dos.files["C:\\OUT.TXT"].data;
  EXPECT_EQ(std::string(data.begin(), data.end()), expected);
  // The cut to length 0, the full blocks, the rest at the close.
  ASSERT_EQ(dos.writes.size(), 2 + expected.size() / kBlockSize);
  EXPECT_EQ(dos.writes.front(), 0u);
  for (size_t i = 1; i + 1 < dos.writes.size(); ++i) EXPECT_EQ(dos.writes[i], kBlockSize);
  EXPECT_EQ(dos.writes.back(), expected.size() % kBlockSize);
}

TEST(BlockEdges, EchoLongerThanItsPieces) {
  FakeDos dos;
  static std::string body;
  body.assign(3 * kEchoBuffer + 7, 'e');
  const size_t piece = kEchoBuffer;
  for (size_t at : {size_t(0), piece - 1, piece, 2 * piece + 1, body.size() - 1}) body[at] = '\xff';
  body[5] = '\xfe';  // other high bytes pass unchanged
  body[piece + 3] = '\x80';
  run_until_end(dos, [] {
    Text text;
    text.head = literal("\x1b[1;31m");
    text.body = ByteString{reinterpret_cast<const uint8_t*>(body.data()), uint16_t(body.size())};
    text.blanks = 90;
    text.tail = literal("\x1b[0m");
    echo_raw(text);
    echo_raw(literal("\xff"));
    echo_raw(literal("\x80\xfe\xff\x7f"));
  });
  std::string shown = body;
  for (char& c : shown)
    if (c == '\xff') c = ' ';
  EXPECT_EQ(dos.console, "\x1b[1;31m" + shown + std::string(90, ' ') + "\x1b[0m \x80\xfe \x7f");
  EXPECT_EQ(body.find(' '), std::string::npos);  // the text itself is unchanged
}

}  // namespace
}  // namespace huecoat::testing
