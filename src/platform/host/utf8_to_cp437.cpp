#include "platform/host/utf8_to_cp437.h"

#include "platform/host/cp437_glyphs.h"

namespace huecoat {

namespace {

constexpr uint8_t kLf = 0x0A, kEndOfText = 0x1A;
constexpr uint32_t kByteOrderMark = 0xFEFF;

// Each glyph of the table outside ASCII with its byte, by glyph: the bytes
// 01h-1Fh and 7Fh-FFh.
struct Reverse {
  uint16_t glyph;
  uint8_t byte;
};
constexpr size_t kReverseCount = 0x1F + 0x81;
struct ReverseTable {
  Reverse entries[kReverseCount];
};

constexpr ReverseTable sorted_by_glyph() {
  ReverseTable table{};
  size_t n = 0;
  for (int b = 0x01; b < 0x100; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;
    Reverse entry{kCp437Glyphs[b], uint8_t(b)};
    size_t i = n++;
    for (; i > 0 && table.entries[i - 1].glyph > entry.glyph; --i)
      table.entries[i] = table.entries[i - 1];
    table.entries[i] = entry;
  }
  return table;
}

constexpr ReverseTable kReverse = sorted_by_glyph();

// A glyph that two bytes shared, or one of ASCII's, would give no one byte
// back: every entry above the last, and above ASCII.
constexpr bool one_byte_each(const ReverseTable& table) {
  for (size_t i = 0; i < kReverseCount; ++i)
    if (table.entries[i].glyph < 0x80 ||
        (i > 0 && table.entries[i].glyph <= table.entries[i - 1].glyph))
      return false;
  return true;
}
static_assert(one_byte_each(kReverse), "each glyph outside ASCII is one byte's alone");

}  // namespace

int cp437_byte(uint32_t code_point) {
  if (code_point < 0x80) return int(code_point);
  const Reverse* table = kReverse.entries;
  size_t low = 0, high = kReverseCount;
  while (low < high) {
    size_t middle = (low + high) / 2;
    if (table[middle].glyph < code_point)
      low = middle + 1;
    else
      high = middle;
  }
  if (low == kReverseCount || table[low].glyph != code_point) return -1;
  // The glyphs of the bytes that a text file's rules take for a tab, a line
  // end, its end mark or ESC cannot be text: ○ ◙ ♪ → ←.
  uint8_t b = table[low].byte;
  if (b == 0x09 || b == 0x0A || b == 0x0D || b == 0x1A || b == 0x1B) return -1;
  return b;
}

void Utf8ToCp437::fault(bool not_utf8, uint32_t code_point) {
  stop_.line = line_;
  stop_.column = column_;
  stop_.code_point = code_point;
  stop_.not_utf8 = not_utf8;
}

size_t Utf8ToCp437::take(const uint8_t* bytes, size_t count, uint8_t* out) {
  size_t written = 0;
  for (size_t i = 0; i < count && !stopped(); ++i) {
    uint8_t b = bytes[i];
    if (!text_ended_ && continuations_ == 0 && b == kEndOfText) text_ended_ = true;
    if (text_ended_) {
      out[written++] = b;
      continue;
    }
    if (continuations_ != 0) {
      if ((b & 0xC0) != 0x80) {
        fault(true, 0);
        break;
      }
      code_point_ = (code_point_ << 6) | (b & 0x3F);
      if (--continuations_ != 0) continue;
      if (code_point_ < lowest_ || code_point_ > 0x10FFFF ||
          (code_point_ >= 0xD800 && code_point_ < 0xE000)) {
        fault(true, 0);
        break;
      }
    } else if (b < 0x80) {
      code_point_ = b;
    } else if (b >= 0xC2 && b < 0xE0) {
      code_point_ = b & 0x1F, continuations_ = 1, lowest_ = 0x80;
      continue;
    } else if (b >= 0xE0 && b < 0xF0) {
      code_point_ = b & 0x0F, continuations_ = 2, lowest_ = 0x800;
      continue;
    } else if (b >= 0xF0 && b < 0xF5) {
      code_point_ = b & 0x07, continuations_ = 3, lowest_ = 0x10000;
      continue;
    } else {
      fault(true, 0);
      break;
    }
    bool first = !started_;
    started_ = true;
    if (first && code_point_ == kByteOrderMark) continue;
    int pc = cp437_byte(code_point_);
    if (pc < 0) {
      fault(false, code_point_);
      break;
    }
    out[written++] = uint8_t(pc);
    if (code_point_ == kLf) {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
  }
  return written;
}

void Utf8ToCp437::finish() {
  if (continuations_ != 0 && !stopped()) fault(true, 0);
}

}  // namespace huecoat
