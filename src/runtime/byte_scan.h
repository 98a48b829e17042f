// Byte searches and copies for the copy's hot loops, a machine word of
// bytes at a time, without a C library.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace huecoat {

namespace scan {

// The widest whole number the target's registers hold: 8 bytes on a
// 64-bit host (Win64 too, where a long has 4), 4 on the 386.
using Word = uintptr_t;
constexpr size_t kWordBytes = sizeof(Word);
constexpr Word kEvery = Word(~Word(0)) / 0xFF;  // 0x01 in every byte
constexpr Word kLow7 = kEvery * 0x7F;
constexpr Word kHigh = kEvery * 0x80;
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

inline Word load(const uint8_t* p) {
  Word w;
  __builtin_memcpy(&w, p, sizeof w);
  return w;
}

inline void store(uint8_t* p, Word w) {
  __builtin_memcpy(p, &w, sizeof w);
}

// The high bit of each byte of `w` below `limit` (1 to 128), and of no
// other byte.
inline Word bytes_below(Word w, uint8_t limit) {
  return ~(((w & kLow7) + kEvery * uint8_t(0x80 - limit)) | w) & kHigh;
}

// The high bit of each byte of `w` that is 0xFF, and of no other byte.
inline Word bytes_ff(Word w) {
  return bytes_below(~w, 1);
}

// Index, in memory order, of the first byte marked in `marks` (not 0).
inline unsigned first_marked(Word marks) {
  if constexpr (sizeof(Word) == sizeof(unsigned long long))
    return unsigned(kLittleEndian ? __builtin_ctzll(marks) : __builtin_clzll(marks)) / 8;
  else
    return unsigned(kLittleEndian ? __builtin_ctz(marks) : __builtin_clz(marks)) / 8;
}

// Marks of the bytes of a word loaded `skip` bytes before where a search
// goes on, without the first `skip` bytes (0 < skip < kWordBytes).
inline Word without_first(Word marks, size_t skip) {
  return kLittleEndian ? marks & (~Word(0) << (8 * skip)) : marks & (~Word(0) >> (8 * skip));
}

inline bool stops_line(uint8_t byte, uint8_t mark) {
  return byte == 13 || byte == 0 || byte == mark;
}

// Where the processor has 16-byte vector registers (SSE2: every x86-64),
// the line search takes 16 bytes a step before it goes on a word at a time;
// elsewhere (the 386) that step does nothing.
#if defined(__SSE2__)
using Block = char __attribute__((vector_size(16)));
constexpr size_t kBlockBytes = 16;

inline Block load_block(const uint8_t* p) {
  Block b;
  __builtin_memcpy(&b, p, sizeof b);
  return b;
}

// One bit a byte, in memory order: set where the byte's high bit is.
inline unsigned high_bits(Block b) {
  return unsigned(__builtin_ia32_pmovmskb128(b));
}

// p, moved over the whole blocks before `end` that hold no line stop; at a
// block with one, at the stop itself.
inline const uint8_t* skip_line_blocks(const uint8_t* p, const uint8_t* end, uint8_t mark) {
  const char cr = 13, stop = char(mark);
  while (size_t(end - p) >= kBlockBytes) {
    Block b = load_block(p);
    unsigned stops = high_bits((b == cr) | (b == 0) | (b == stop));
    if (stops != 0) return p + __builtin_ctz(stops);
    p += kBlockBytes;
  }
  return p;
}
#else
inline const uint8_t* skip_line_blocks(const uint8_t* p, const uint8_t*, uint8_t) {
  return p;
}
#endif

}  // namespace scan

// The first byte in [p, end) that can stop a run of line bytes: a CR, a 0,
// or (when `end_mark`) a 26. `end` when there is none. Words are sifted for
// control bytes, which ordinary text holds few of.
inline const uint8_t* find_line_stop(const uint8_t* p, const uint8_t* end, bool end_mark) {
  const uint8_t mark = end_mark ? 26 : 13;
  p = scan::skip_line_blocks(p, end, mark);
  if (p != end && scan::stops_line(*p, mark)) return p;
  while (size_t(end - p) >= scan::kWordBytes) {
    scan::Word controls = scan::bytes_below(scan::load(p), 0x20);
    while (controls != 0) {
      unsigned at = scan::first_marked(controls);
      if (scan::stops_line(p[at], mark)) return p + at;
      // A tab, an escape: the search goes on after it.
      if (scan::kLittleEndian)
        controls &= controls - 1;
      else
        controls = at + 1 < scan::kWordBytes ? scan::without_first(controls, at + 1) : 0;
    }
    p += scan::kWordBytes;
  }
  while (p < end && !scan::stops_line(*p, mark)) ++p;
  return p;
}

// Copies `count` bytes between places that do not overlap, a word at a
// time; the last word may overlap the one before it.
inline void copy_run(uint8_t* to, const uint8_t* from, size_t count) {
  if (count >= scan::kWordBytes) {
    size_t last = count - scan::kWordBytes;
    for (size_t i = 0; i < last; i += scan::kWordBytes) scan::store(to + i, scan::load(from + i));
    scan::store(to + last, scan::load(from + last));
    return;
  }
  if (scan::kWordBytes > 4 && count >= 4) {
    uint32_t a, b;
    __builtin_memcpy(&a, from, 4);
    __builtin_memcpy(&b, from + count - 4, 4);
    __builtin_memcpy(to, &a, 4);
    __builtin_memcpy(to + count - 4, &b, 4);
    return;
  }
  for (size_t i = 0; i < count; ++i) to[i] = from[i];
}

// copy_run, telling whether any byte copied is 0x80 or above (so may be
// 0xFF): one OR a word, where plain text has none.
inline bool copy_run_seeing_high(uint8_t* to, const uint8_t* from, size_t count) {
  scan::Word seen = 0;
  if (count >= scan::kWordBytes) {
    size_t last = count - scan::kWordBytes;
    for (size_t i = 0; i < last; i += scan::kWordBytes) {
      scan::Word w = scan::load(from + i);
      seen |= w;
      scan::store(to + i, w);
    }
    scan::Word w = scan::load(from + last);
    scan::store(to + last, w);
    return ((seen | w) & scan::kHigh) != 0;
  }
  if (scan::kWordBytes > 4 && count >= 4) {
    uint32_t a, b;
    __builtin_memcpy(&a, from, 4);
    __builtin_memcpy(&b, from + count - 4, 4);
    __builtin_memcpy(to, &a, 4);
    __builtin_memcpy(to + count - 4, &b, 4);
    return ((a | b) & 0x80808080u) != 0;
  }
  uint8_t high = 0;
  for (size_t i = 0; i < count; ++i) {
    to[i] = from[i];
    high |= from[i];
  }
  return (high & 0x80) != 0;
}

// Every byte 0xFF in [p, p + count) becomes `with`.
inline void replace_ff(uint8_t* p, size_t count, uint8_t with) {
  size_t i = 0;
  for (; i + scan::kWordBytes <= count; i += scan::kWordBytes)
    if (scan::bytes_ff(scan::load(p + i)) != 0)
      for (size_t j = i; j < i + scan::kWordBytes; ++j)
        if (p[j] == 0xFF) p[j] = with;
  for (; i < count; ++i)
    if (p[i] == 0xFF) p[i] = with;
}

}  // namespace huecoat
