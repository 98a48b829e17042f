// The line search and the copies of the hot loops, at every offset and
// length where their steps (16-byte blocks, words, single bytes) meet.
#include "runtime/byte_scan.h"

#include <gtest/gtest.h>

#include <vector>

namespace huecoat::testing {
namespace {

TEST(ByteScan, FindLineStopFindsTheFirstStopAtEveryOffset) {
  struct Case {
    uint8_t byte;
    bool end_mark;
    bool stops;
  } cases[] = {
      {13, false, true},   {0, false, true},    {26, true, true},    {26, false, false},
      {10, true, false},   {9, true, false},    {27, true, false},   {0x8D, true, false},
      {0x9A, true, false}, {0x80, true, false}, {0xFF, true, false}, {'x', true, false},
  };
  for (const Case& c : cases) {
    for (size_t length = 0; length <= 70; ++length) {
      for (size_t at = 0; at < length; ++at) {
        std::vector<uint8_t> text(length, 'a');
        text[at] = c.byte;
        if (at + 3 < length) text[at + 3] = 13;  // a later stop never wins
        const uint8_t* p = text.data();
        const uint8_t* found = find_line_stop(p, p + length, c.end_mark);
        size_t want = c.stops ? at : (at + 3 < length ? at + 3 : length);
        ASSERT_EQ(size_t(found - p), want)
            << "byte " << int(c.byte) << " at " << at << " of " << length;
      }
    }
  }
}

TEST(ByteScan, CopiesTellBytesWithTheHighBitAtEveryLength) {
  for (size_t length = 0; length <= 70; ++length) {
    for (size_t high = 0; high <= length; ++high) {  // `length`: none
      std::vector<uint8_t> from(length), to(length + 1, 0xEE);
      for (size_t i = 0; i < length; ++i) from[i] = uint8_t(' ' + i % 90);
      if (high < length) from[high] = 0xFF;
      EXPECT_EQ(copy_run_seeing_high(to.data(), from.data(), length), high < length);
      EXPECT_EQ(std::vector<uint8_t>(to.begin(), to.begin() + long(length)), from);
      EXPECT_EQ(to[length], 0xEE) << "written past the end";
      std::vector<uint8_t> plain(length + 1, 0xEE);
      copy_run(plain.data(), from.data(), length);
      EXPECT_EQ(std::vector<uint8_t>(plain.begin(), plain.begin() + long(length)), from);
      EXPECT_EQ(plain[length], 0xEE);
    }
  }
}

}  // namespace
}  // namespace huecoat::testing
