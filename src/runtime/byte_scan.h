// Byte searches and copies for the copy's hot loops: a machine word of
// bytes at a time without a C library, the library's own on a host.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "runtime/config.h"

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

// The first `byte` in [p, end), or `end`: a word at a time, the bytes of a
// word equal to `byte` turned to 0 and found as the bytes below 1.
inline const uint8_t* find_byte_in_words(const uint8_t* p, const uint8_t* end, uint8_t byte) {
  const Word pattern = kEvery * byte;
  while (size_t(end - p) >= kWordBytes) {
    Word marks = bytes_below(load(p) ^ pattern, 1);
    if (marks != 0) return p + first_marked(marks);
    p += kWordBytes;
  }
  while (p < end && *p != byte) ++p;
  return p;
}

// Copies `count` bytes between places that do not overlap, a word at a
// time; the last word may overlap the one before it.
inline void copy_words(uint8_t* to, const uint8_t* from, size_t count) {
  if (count >= kWordBytes) {
    size_t last = count - kWordBytes;
    for (size_t i = 0; i < last; i += kWordBytes) store(to + i, load(from + i));
    store(to + last, load(from + last));
    return;
  }
  if (kWordBytes > 4 && count >= 4) {
    uint32_t a, b;
    __builtin_memcpy(&a, from, 4);
    __builtin_memcpy(&b, from + count - 4, 4);
    __builtin_memcpy(to, &a, 4);
    __builtin_memcpy(to + count - 4, &b, 4);
    return;
  }
  for (size_t i = 0; i < count; ++i) to[i] = from[i];
}

}  // namespace scan

// The first `byte` in [p, end), or `end`; and a copy between places that
// do not overlap. On a host, the C library's own routines, vectorised for
// its processor; without a library, the word-at-a-time ones above.
// search_byte is the same for a range known not to be empty, but null when
// there is none.
#if HUECOAT_C_LIBRARY_BYTES
inline const uint8_t* search_byte(const uint8_t* p, const uint8_t* end, uint8_t byte) {
  return static_cast<const uint8_t*>(__builtin_memchr(p, byte, size_t(end - p)));
}

inline const uint8_t* find_byte(const uint8_t* p, const uint8_t* end, uint8_t byte) {
  // An empty range may come without a place at all; the library's search
  // must not be given one.
  if (p == end) return end;
  const uint8_t* found = search_byte(p, end, byte);
  return found != nullptr ? found : end;
}

// A line's pieces are mostly short and of any length: from 16 to 96 bytes
// they are copied in line, in six pieces of 16 that may overlap, three from
// the front and three from the back, so that no branch depends on the
// length (which a processor could not foretell from line to line).
inline void copy_run(uint8_t* to, const uint8_t* from, size_t count) {
  struct Sixteen {
    uint64_t low, high;
  };
  auto copy16 = [to, from](size_t at) {
    Sixteen v;
    __builtin_memcpy(&v, from + at, sizeof v);
    __builtin_memcpy(to + at, &v, sizeof v);
  };
  if (count - 16 <= 80) {
    size_t last = count - 16;
    copy16(0);
    copy16(last < 16 ? last : 16);
    copy16(last < 32 ? last : 32);
    copy16(count > 48 ? count - 48 : 0);
    copy16(count > 32 ? count - 32 : 0);
    copy16(last);
    return;
  }
  if (count > 96) return void(__builtin_memcpy(to, from, count));
  scan::copy_words(to, from, count);
}
#elif defined(__i386__)
// The 386's own search (the DOS program): one instruction a byte, where
// the word-at-a-time loop takes about four.
inline const uint8_t* find_byte(const uint8_t* p, const uint8_t* end, uint8_t byte) {
  size_t count = size_t(end - p);
  if (count == 0) return end;
  bool found;
  asm("repne scasb"
      : "+D"(p), "+c"(count), "=@ccz"(found)
      : "a"(byte), "m"(*(const uint8_t(*)[])p));
  return found ? p - 1 : end;
}
#else
inline const uint8_t* find_byte(const uint8_t* p, const uint8_t* end, uint8_t byte) {
  return scan::find_byte_in_words(p, end, byte);
}
#endif

#if !HUECOAT_C_LIBRARY_BYTES
inline const uint8_t* search_byte(const uint8_t* p, const uint8_t* end, uint8_t byte) {
  const uint8_t* found = find_byte(p, end, byte);
  return found != end ? found : nullptr;
}

inline void copy_run(uint8_t* to, const uint8_t* from, size_t count) {
  scan::copy_words(to, from, count);
}
#endif

// search_byte in a channel's block, which keeps kBlockSlack bytes past its
// end that may be read (never used), so that a line's end can be sought in
// one piece. Where the processor compares 16 bytes at once (SSE2), the
// first 64 bytes at p are looked at together, with no branch on where in
// them the byte lies (which a processor could not foretell from line to
// line), then the next 32; only past them is the search the library's.
#if HUECOAT_C_LIBRARY_BYTES && defined(__SSE2__)
constexpr size_t kBlockSlack = 96;

inline const uint8_t* search_block(const uint8_t* p, const uint8_t* end, uint8_t byte) {
  typedef char Sixteen __attribute__((vector_size(16)));
  Sixteen pattern;
  for (int i = 0; i < 16; ++i) pattern[i] = char(byte);
  // A bit for each byte equal to `byte`, 16 at a time.
  auto marks = [p, pattern](size_t at) {
    Sixteen v;
    __builtin_memcpy(&v, p + at, sizeof v);
    return uint64_t(unsigned(__builtin_ia32_pmovmskb128(Sixteen(v == pattern))));
  };
  size_t left = size_t(end - p);
  uint64_t low = marks(0) | marks(16) << 16 | marks(32) << 32 | marks(48) << 48;
  if (__builtin_expect(low != 0, 1)) {
    size_t at = size_t(__builtin_ctzll(low));
    return at < left ? p + at : nullptr;
  }
  uint64_t high = marks(64) | marks(80) << 16;
  if (high != 0) {
    size_t at = 64 + size_t(__builtin_ctzll(high));
    return at < left ? p + at : nullptr;
  }
  return left > kBlockSlack ? search_byte(p + kBlockSlack, end, byte) : nullptr;
}
#else
constexpr size_t kBlockSlack = 0;

inline const uint8_t* search_block(const uint8_t* p, const uint8_t* end, uint8_t byte) {
  return search_byte(p, end, byte);
}
#endif

// The first byte in [p, end) that is 0 or 26 (the end mark), or `end`. A
// block is looked at for both before its lines are sought: a host's
// library searches for one byte at a time, so the two go over a piece that
// the processor's first-level cache holds before the next piece, and the
// second search reads what the first brought in (over the whole block,
// each search would fetch it anew). The DOS program searches the whole
// block for each (kZeroOrMarkAtOnce false), as it always has.
constexpr bool kZeroOrMarkAtOnce = HUECOAT_C_LIBRARY_BYTES != 0;
constexpr size_t kCachedPiece = 16384;

inline const uint8_t* find_zero_or_mark(const uint8_t* p, const uint8_t* end) {
  while (p != end) {
    const uint8_t* piece_end = size_t(end - p) > kCachedPiece ? p + kCachedPiece : end;
    const uint8_t* stop = find_byte(p, find_byte(p, piece_end, 0), 26);
    if (stop != piece_end) return stop;
    p = piece_end;
  }
  return end;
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
