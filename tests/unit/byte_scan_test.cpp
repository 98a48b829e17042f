// The byte search and the copies of the hot loops, at every offset and
// length where their steps (words, single bytes) meet.
#include "runtime/byte_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace huecoat::testing {
namespace {

// The word-at-a-time search (the DOS program's) and the one this build
// uses (either form), for every byte value that a word's arithmetic could
// confuse.
TEST(ByteScan, FindByteFindsTheFirstAtEveryOffset) {
  using Find = const uint8_t* (*)(const uint8_t*, const uint8_t*, uint8_t);
  const Find finds[] = {scan::find_byte_in_words, find_byte};
  const uint8_t sought[] = {13, 0, 26, 0xFF, 0x80};
  const uint8_t others[] = {12, 14, 1, 0x7F, 0x8D, 0xFE, 0x81, 'a'};
  for (Find find : finds) {
    for (uint8_t byte : sought) {
      for (uint8_t other : others) {
        for (size_t length = 0; length <= 40; ++length) {
          std::vector<uint8_t> text(length, other);
          const uint8_t* p = text.data();
          ASSERT_EQ(find(p, p + length, byte), p + length) << "none of " << int(byte);
          if (length > 0) {
            ASSERT_EQ(search_byte(p, p + length, byte), nullptr);
          }
          for (size_t at = 0; at < length; ++at) {
            std::fill(text.begin(), text.end(), other);
            text[at] = byte;
            if (at + 3 < length) text[at + 3] = byte;  // a later one never wins
            ASSERT_EQ(size_t(find(p, p + length, byte) - p), at)
                << "byte " << int(byte) << " among " << int(other) << " at " << at << " of "
                << length;
            ASSERT_EQ(search_byte(p, p + length, byte), p + at);
          }
        }
      }
    }
  }
}

// The search of a block, which may read kBlockSlack bytes past the range:
// the bytes there, even the one sought, never count.
TEST(ByteScan, BlockSearchFindsTheFirstInItsRangeOnly) {
  std::vector<size_t> lengths;
  for (size_t length = 1; length <= 200; ++length) lengths.push_back(length);
  // Around the ends of the pieces sought in line and of the search in line.
  for (size_t length : {255, 256, 257, 479, 480, 481, 600}) lengths.push_back(length);
  for (size_t length : lengths) {
    std::vector<uint8_t> block(length + kBlockSlack, 13);
    const uint8_t* p = block.data();
    std::fill(block.begin(), block.begin() + long(length), 'a');
    ASSERT_EQ(search_block(p, p + length, 13), nullptr) << length;
    for (size_t at = 0; at < length; ++at) {
      std::fill(block.begin(), block.begin() + long(length), 'a');
      block[at] = 13;
      if (at + 70 < length) block[at + 70] = 13;  // a later one never wins
      ASSERT_EQ(search_block(p, p + length, 13), p + at) << at << " of " << length;
    }
  }
}

// The block's look for its first 0 or end mark, which goes piece by
// piece: the first of either wins wherever the pieces' ends fall, the
// other one before or after it, in the same piece or the next.
TEST(ByteScan, FindsTheFirstZeroOrEndMarkAcrossPieces) {
  const size_t piece = kCachedPiece;
  std::vector<size_t> places = {
      0, 1, 63, piece - 1, piece, piece + 1, 2 * piece - 1, 2 * piece + 5};
  for (size_t length : {size_t(0), size_t(1), size_t(17), piece - 1, piece, piece + 1, 3 * piece}) {
    std::vector<uint8_t> text(length, 'a');
    const uint8_t* p = text.data();
    ASSERT_EQ(find_zero_or_mark(p, p + length), p + length) << "none in " << length;
    for (uint8_t first : {uint8_t(0), uint8_t(26)}) {
      for (size_t at : places) {
        if (at >= length) continue;
        for (long later : {0L, 1L, 100L, long(piece)}) {
          std::fill(text.begin(), text.end(), 'a');
          text[at] = first;
          if (later > 0 && at + size_t(later) < length)
            text[at + size_t(later)] = uint8_t(26 - first);
          ASSERT_EQ(size_t(find_zero_or_mark(p, p + length) - p), at)
              << int(first) << " at " << at << " of " << length << ", the other " << later
              << " after";
        }
      }
    }
  }
}

TEST(ByteScan, CopiesTellBytesWithTheHighBitAtEveryLength) {
  for (size_t length = 0; length <= 130; ++length) {
    for (size_t high = 0; high <= length; ++high) {  // `length`: none
      std::vector<uint8_t> from(length), to(length + 1, 0xEE);
      for (size_t i = 0; i < length; ++i) from[i] = uint8_t(' ' + i % 90);
      if (high < length) from[high] = 0xFF;
      EXPECT_EQ(copy_run_seeing_high(to.data(), from.data(), length), high < length);
      EXPECT_EQ(std::vector<uint8_t>(to.begin(), to.begin() + long(length)), from);
      EXPECT_EQ(to[length], 0xEE) << "written past the end";
      for (auto copy : {scan::copy_words, copy_run}) {
        std::vector<uint8_t> plain(length + 1, 0xEE);
        copy(plain.data(), from.data(), length);
        EXPECT_EQ(std::vector<uint8_t>(plain.begin(), plain.begin() + long(length)), from);
        EXPECT_EQ(plain[length], 0xEE);
      }
    }
  }
}

}  // namespace
}  // namespace huecoat::testing
