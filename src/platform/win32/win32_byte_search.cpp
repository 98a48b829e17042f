// SPDX-License-Identifier: MIT
// memchr for the Windows program. The C run time it imports looks at one
// byte at a time (wine's does), and a run passes every block it reads and
// writes through it several times (the line reader's stops, the watch for
// the notes, the echo's 0xFF): this one compares 16 bytes at once. Being
// defined here, it is the one the program links; the C run time's is never
// imported.
#include <emmintrin.h>
#include <stddef.h>
#include <stdint.h>

namespace {

// Loads of whole aligned 16-byte pieces: the ones that hold a byte of the
// range lie in the pages the range lies in, whatever they hold beyond it.
inline unsigned marks_at(const uint8_t* aligned, __m128i pattern) {
  __m128i piece = _mm_load_si128(reinterpret_cast<const __m128i*>(aligned));
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, pattern)));
}

}  // namespace

extern "C" void* memchr(const void* bytes, int value, size_t count) {
  if (count == 0) return nullptr;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  const __m128i pattern = _mm_set1_epi8(char(value));
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  // The piece that holds the first byte, without the bytes before it.
  const uint8_t* piece = reinterpret_cast<const uint8_t*>(start & ~uintptr_t(15));
  unsigned skip = unsigned(start & 15);
  // Bytes of the range from `piece` on; a range that ends before its
  // address wraps has no more than that.
  size_t left = count + skip < count ? SIZE_MAX : count + skip;
  unsigned marks = marks_at(piece, pattern) >> skip << skip;
  for (;;) {
    if (marks != 0) {
      size_t at = size_t(__builtin_ctz(marks));
      return at < left ? const_cast<uint8_t*>(piece + at) : nullptr;
    }
    if (left <= 16) return nullptr;
    left -= 16;
    piece += 16;
    // Four pieces at a time while the range goes on past them.
    while (left > 64) {
      __m128i a = _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(piece)), pattern);
      __m128i b =
          _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(piece + 16)), pattern);
      __m128i c =
          _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(piece + 32)), pattern);
      __m128i d =
          _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(piece + 48)), pattern);
      if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
      left -= 64;
      piece += 64;
    }
    marks = marks_at(piece, pattern);
  }
}
