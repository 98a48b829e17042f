#include "platform/host/notable_bytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace huecoat {

namespace {

constexpr uint8_t kTab = 0x09, kLf = 0x0A, kCr = 0x0D, kEscape = 0x1B;

inline bool notable(uint8_t b, uint8_t before, const NotableBytes& s) {
  return (b == kTab && s.tab) || (b == kEscape && s.escape) || (b >= 0x80 && s.high) ||
         (b == kLf && s.lone_lf && before != kCr);
}

const uint8_t* find_one_by_one(const uint8_t* p, const uint8_t* end, uint8_t before,
                               const NotableBytes& s) {
  for (; p < end; before = *p++)
    if (notable(*p, before, s)) return p;
  return end;
}

size_t count_one_by_one(const uint8_t* p, const uint8_t* end, uint8_t byte) {
  size_t n = 0;
  for (; p < end; ++p) n += *p == byte;
  return n;
}

#if defined(__SSE2__)

// Sixteen bytes from `p` with the byte before them, so that a LF's
// predecessor is its neighbour in the other vector.
const uint8_t* find_sixteens(const uint8_t* p, const uint8_t* end, uint8_t before,
                             const NotableBytes& s) {
  if (p == end) return end;
  if (notable(*p, before, s)) return p;
  ++p;
  // A kind not sought has its marks cleared.
  const __m128i tab = _mm_set1_epi8(char(kTab)), lf = _mm_set1_epi8(char(kLf));
  const __m128i cr = _mm_set1_epi8(char(kCr)), escape = _mm_set1_epi8(char(kEscape));
  const __m128i tab_on = _mm_set1_epi8(s.tab ? char(-1) : 0);
  const __m128i lf_on = _mm_set1_epi8(s.lone_lf ? char(-1) : 0);
  const __m128i escape_on = _mm_set1_epi8(s.escape ? char(-1) : 0);
  const int high_on = s.high ? 0xFFFF : 0;
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i prior = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
    __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi8(prior, cr), _mm_cmpeq_epi8(v, lf));
    __m128i marks = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, tab), tab_on),
                                 _mm_or_si128(_mm_and_si128(lone, lf_on),
                                              _mm_and_si128(_mm_cmpeq_epi8(v, escape), escape_on)));
    int bits = _mm_movemask_epi8(marks) | (_mm_movemask_epi8(v) & high_on);
    if (bits != 0) return p + __builtin_ctz(unsigned(bits));
    p += 16;
  }
  return find_one_by_one(p, end, p[-1], s);
}

size_t count_sixteens(const uint8_t* p, const uint8_t* end, uint8_t byte) {
  const __m128i pattern = _mm_set1_epi8(char(byte));
  size_t n = 0;
  while (end - p >= 16) {
    // Up to 255 rounds of 16 counted in the bytes of one register, then
    // summed.
    size_t rounds = size_t(end - p) / 16;
    if (rounds > 255) rounds = 255;
    __m128i sums = _mm_setzero_si128();
    for (size_t i = 0; i < rounds; ++i, p += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(v, pattern));
    }
    __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
    n += size_t(_mm_cvtsi128_si32(total)) + size_t(_mm_extract_epi16(total, 4));
  }
  return n + count_one_by_one(p, end, byte);
}

#endif

}  // namespace

#if defined(__SSE2__)
const uint8_t* find_notable(const uint8_t* p, const uint8_t* end, uint8_t before,
                            const NotableBytes& sought) {
  return find_sixteens(p, end, before, sought);
}

size_t count_byte(const uint8_t* p, const uint8_t* end, uint8_t byte) {
  return count_sixteens(p, end, byte);
}
#else
const uint8_t* find_notable(const uint8_t* p, const uint8_t* end, uint8_t before,
                            const NotableBytes& sought) {
  return find_one_by_one(p, end, before, sought);
}

size_t count_byte(const uint8_t* p, const uint8_t* end, uint8_t byte) {
  return count_one_by_one(p, end, byte);
}
#endif

}  // namespace huecoat
