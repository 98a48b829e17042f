/*
 * Scans a block for the first byte that may need handling and counts the line ends passed on the
 * way. On SSE2, find_candidate picks a template instance for the kinds sought, judges the first
 * byte alone, then goes on in steps of 64, 16 and single bytes, each stage starting where the last
 * one stopped and adding to the same count. find_notable calls it again past each candidate that
 * proves to be of no sought kind. One scan can use both the scalar `candidate` and the vector
 * `marks`, so a change to what stops it belongs in `candidate` and in both `marks`.
 */
#include "platform/host/notable_bytes.h"

#include "platform/host/processor_features.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace huecoat {

namespace {

constexpr uint8_t kLf = 0x0A, kCr = 0x0D;

// A byte the quick look stops at: a control but for the line ends, or a
// byte over 7Fh while those are sought.
inline bool candidate(uint8_t b, uint8_t before, uint8_t line_end, const NotableBytes& s) {
  // High bytes are settled first, since the next test would pass them as printable.
  if (b >= 0x80) return s.high;
  // `line_end` is tested before LF: in LF text a LF never stops the look, even with `lone_lf` set.
  if (b >= 0x20 || b == kCr || b == line_end) return false;
  if (b == kLf) return s.lone_lf ? before != kCr : false;
  if (b == 0x09) return s.tab;
  if (b == 0x1B) return s.escape;
  // Any other control, 00h or 1Ah for instance, stops the look whatever is sought.
  return true;
}

Candidate one_by_one(const uint8_t* p, const uint8_t* end, uint8_t before, uint8_t line_end,
                     const NotableBytes& s) {
  size_t ends = 0;
  for (; p < end; before = *p++) {
    if (candidate(*p, before, line_end, s)) break;
    // Counted after the test, so the byte at the returned position is not in the count.
    ends += *p == line_end;
  }
  return {p, ends};
}

#if defined(__SSE2__)

// Lets these functions use AVX2 while the rest of the file is built without it; they may run only
// after has_avx2 has said yes.
#define HUECOAT_AVX2 __attribute__((target("avx2")))

// The same look with 32-byte vectors, where the processor has AVX2 (asked
// once, at the first look).
template <bool kHigh, bool kTab, bool kEscape, bool kLoneLf>
struct ThirtyTwos {
  HUECOAT_AVX2 static __m256i marks(const uint8_t* p, uint8_t end_byte, __m256i* ends) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i limit = _mm256_set1_epi8(0x20);
    // The comparison is signed: 41h fails and 09h passes, but so does C4h, which reads as -60.
    // Unless high bytes are sought, the next step removes the negative ones.
    __m256i low = _mm256_cmpgt_epi8(limit, v);
    if (!kHigh) low = _mm256_and_si256(low, _mm256_cmpgt_epi8(v, _mm256_set1_epi8(-1)));
    *ends = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(end_byte)));
    __m256i lf_bytes = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(kLf)));
    if (kLoneLf) {
      // Loading from one byte earlier lines each byte up with its predecessor, also across vector
      // borders. The byte at p - 1 must therefore be readable.
      __m256i prior = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
      lf_bytes = _mm256_and_si256(lf_bytes, _mm256_cmpeq_epi8(prior, _mm256_set1_epi8(char(kCr))));
    }
    __m256i plain = _mm256_or_si256(*ends, lf_bytes);
    if (!kTab) plain = _mm256_or_si256(plain, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x09)));
    if (!kEscape) plain = _mm256_or_si256(plain, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x1B)));
    return _mm256_andnot_si256(plain, low);
  }

  // The whole steps of 64 bytes from `*p` without a candidate, their line
  // ends counted; `*p` is left at the first step with one, or past the last.
  HUECOAT_AVX2 static size_t steps(const uint8_t** at, const uint8_t* end, uint8_t end_byte) {
    const uint8_t* p = *at;
    size_t ends = 0;
    while (end - p >= 64) {
      size_t steps = size_t(end - p) / 64;
      // Each step adds at most 2 to a byte of `sums`, one from each vector. 127 steps reach 254;
      // 128 could reach 256 and wrap to 0.
      if (steps > 127) steps = 127;
      __m256i sums = _mm256_setzero_si256();
      size_t step = 0;
      for (; step < steps; ++step, p += 64) {
        __m256i e0, e1;
        __m256i m = _mm256_or_si256(marks(p, end_byte, &e0), marks(p + 32, end_byte, &e1));
        // Leaves before this step's line ends are added and before `p` moves, so the caller can
        // look at the same 64 bytes again without counting any twice.
        if (!_mm256_testz_si256(m, m)) break;
        // A match is FFh, that is -1, so subtracting it counts up.
        sums = _mm256_sub_epi8(sums, _mm256_add_epi8(e0, e1));
      }
      // Adds up the bytes in groups of eight, giving four 64-bit sums that cannot overflow.
      __m256i total = _mm256_sad_epu8(sums, _mm256_setzero_si256());
      ends += size_t(_mm256_extract_epi64(total, 0) + _mm256_extract_epi64(total, 1) +
                     _mm256_extract_epi64(total, 2) + _mm256_extract_epi64(total, 3));
      // Without this the outer loop would try the same step for ever.
      if (step < steps) break;
    }
    *at = p;
    return ends;
  }
};

inline bool has_avx2() {
  static const bool avx2 = processor_has_avx2();
  return avx2;
}

// The kinds no longer sought are known for the whole loop: each set of
// them is a loop of its own.
template <bool kHigh, bool kTab, bool kEscape, bool kLoneLf>
struct Sixteens {
  __m128i line_end, lf, cr, tab, escape, limit;

  explicit Sixteens(uint8_t end_byte)
      : line_end(_mm_set1_epi8(char(end_byte))),
        lf(_mm_set1_epi8(char(kLf))),
        cr(_mm_set1_epi8(char(kCr))),
        tab(_mm_set1_epi8(0x09)),
        escape(_mm_set1_epi8(0x1B)),
        limit(_mm_set1_epi8(0x20)) {}

  // The candidates among the sixteen bytes at `p` (whose byte before is
  // readable), and the line ends among them.
  __m128i marks(const uint8_t* p, __m128i* ends) const {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Below 20h as a signed byte: the controls, and the bytes over 7Fh.
    __m128i low =
        kHigh ? _mm_cmplt_epi8(v, limit)
              : _mm_and_si128(_mm_cmplt_epi8(v, limit), _mm_cmpgt_epi8(v, _mm_set1_epi8(-1)));
    *ends = _mm_cmpeq_epi8(v, line_end);
    __m128i lf_bytes = _mm_cmpeq_epi8(v, lf);
    if (kLoneLf) {
      __m128i prior = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
      lf_bytes = _mm_and_si128(lf_bytes, _mm_cmpeq_epi8(prior, cr));
    }
    // (A CR is a line end: in LF text none is looked at.)
    __m128i plain = _mm_or_si128(*ends, lf_bytes);
    if (!kTab) plain = _mm_or_si128(plain, _mm_cmpeq_epi8(v, tab));
    if (!kEscape) plain = _mm_or_si128(plain, _mm_cmpeq_epi8(v, escape));
    return _mm_andnot_si128(plain, low);
  }

  Candidate find(const uint8_t* p, const uint8_t* end, uint8_t before, uint8_t end_byte,
                 const NotableBytes& s, bool wide) const {
    if (p == end) return {p, 0};
    // The first byte is judged alone with `before`, because nothing says that memory before the
    // block can be read. From the second byte on, p - 1 lies inside the block.
    if (candidate(*p, before, end_byte, s)) return {p, 0};
    size_t ends = *p == end_byte;
    ++p;
    // This stops at a step with a candidate or with fewer than 64 bytes left; the loop below then
    // ends at once and the sixteens find the exact place.
    if (wide) ends += ThirtyTwos<kHigh, kTab, kEscape, kLoneLf>::steps(&p, end, end_byte);
    while (end - p >= 64) {
      // Up to 63 steps of 64 bytes counted in the bytes of one register.
      size_t steps = size_t(end - p) / 64;
      // Four vectors add up to 4 a step to each byte: 63 steps make 252, and 64 could wrap at 256.
      if (steps > 63) steps = 63;
      __m128i sums = _mm_setzero_si128();
      size_t step = 0;
      for (; step < steps; ++step, p += 64) {
        __m128i e0, e1, e2, e3;
        __m128i m = _mm_or_si128(_mm_or_si128(marks(p, &e0), marks(p + 16, &e1)),
                                 _mm_or_si128(marks(p + 32, &e2), marks(p + 48, &e3)));
        if (_mm_movemask_epi8(m) != 0) break;
        sums = _mm_sub_epi8(sums, _mm_add_epi8(_mm_add_epi8(e0, e1), _mm_add_epi8(e2, e3)));
      }
      __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
      // The two sums lie in the low halves of the register, at words 0 and 4; each is at most 8
      // times 252, or 2016, so one word holds it.
      ends += size_t(_mm_cvtsi128_si32(total)) + size_t(_mm_extract_epi16(total, 4));
      if (step < steps) break;
    }
    // The step with a candidate, or the last bytes.
    while (end - p >= 16) {
      __m128i e;
      int bits = _mm_movemask_epi8(marks(p, &e));
      int end_bits = _mm_movemask_epi8(e);
      if (bits != 0) {
        // The lowest set bit is the first candidate. With bits 0120h, `at` is 5, and the mask 1Fh
        // keeps only the line ends in bytes 0 to 4.
        unsigned at = unsigned(__builtin_ctz(unsigned(bits)));
        ends += size_t(__builtin_popcount(unsigned(end_bits) & ((1u << at) - 1)));
        return {p + at, ends};
      }
      ends += size_t(__builtin_popcount(unsigned(end_bits)));
      p += 16;
    }
    // At most 15 bytes are left, possibly none. p[-1] is valid, as at least the first byte has
    // been passed.
    Candidate rest = one_by_one(p, end, p[-1], end_byte, s);
    return {rest.at, ends + rest.line_ends};
  }
};

template <bool kHigh, bool kTab, bool kEscape>
Candidate find_with_lf(const uint8_t* p, const uint8_t* end, uint8_t before, uint8_t line_end,
                       bool wide, const NotableBytes& s) {
  if (s.lone_lf)
    return Sixteens<kHigh, kTab, kEscape, true>(line_end).find(p, end, before, line_end, s, wide);
  return Sixteens<kHigh, kTab, kEscape, false>(line_end).find(p, end, before, line_end, s, wide);
}

template <bool kHigh, bool kTab>
Candidate find_with_escape(const uint8_t* p, const uint8_t* end, uint8_t before, uint8_t line_end,
                           bool wide, const NotableBytes& s) {
  if (s.escape) return find_with_lf<kHigh, kTab, true>(p, end, before, line_end, wide, s);
  return find_with_lf<kHigh, kTab, false>(p, end, before, line_end, wide, s);
}

template <bool kHigh>
Candidate find_with_tab(const uint8_t* p, const uint8_t* end, uint8_t before, uint8_t line_end,
                        bool wide, const NotableBytes& s) {
  if (s.tab) return find_with_escape<kHigh, true>(p, end, before, line_end, wide, s);
  return find_with_escape<kHigh, false>(p, end, before, line_end, wide, s);
}

// Each function down this ladder turns one run-time flag into a template constant, ending in one
// of 16 instances of Sixteens. A new kind in NotableBytes would need a rung here as well.
Candidate find_sixteens(const uint8_t* p, const uint8_t* end, uint8_t before, uint8_t line_end,
                        bool wide, const NotableBytes& s) {
  if (s.high) return find_with_tab<true>(p, end, before, line_end, wide, s);
  return find_with_tab<false>(p, end, before, line_end, wide, s);
}

#endif

}  // namespace

#if defined(__SSE2__)
Candidate find_candidate(const uint8_t* p, const uint8_t* end, uint8_t before, uint8_t line_end,
                         const NotableBytes& sought) {
  return find_sixteens(p, end, before, line_end, has_avx2(), sought);
}

Candidate find_candidate_narrow(const uint8_t* p, const uint8_t* end, uint8_t before,
                                uint8_t line_end, const NotableBytes& sought) {
  return find_sixteens(p, end, before, line_end, false, sought);
}
#else
Candidate find_candidate(const uint8_t* p, const uint8_t* end, uint8_t before, uint8_t line_end,
                         const NotableBytes& sought) {
  return one_by_one(p, end, before, line_end, sought);
}

Candidate find_candidate_narrow(const uint8_t* p, const uint8_t* end, uint8_t before,
                                uint8_t line_end, const NotableBytes& sought) {
  return one_by_one(p, end, before, line_end, sought);
}
#endif

const uint8_t* find_notable(const uint8_t* p, const uint8_t* end, uint8_t before,
                            const NotableBytes& sought) {
  for (;;) {
    Candidate c = find_candidate(p, end, before, kCr, sought);
    // The end is tested first because `*end` must not be read. A candidate at `p` itself has its
    // predecessor in `before`, not in this stretch.
    if (c.at == end || is_notable(*c.at, c.at > p ? c.at[-1] : before, sought)) return c.at;
    // Carries the skipped byte over as the new predecessor. With 1Ah 09h and tabs sought, the
    // first round stops at 1Ah and goes on, and the second returns the 09h.
    before = *c.at;
    p = c.at + 1;
  }
}

size_t count_byte(const uint8_t* p, const uint8_t* end, uint8_t byte) {
  size_t n = 0;
  for (; p < end; ++p) n += *p == byte;
  return n;
}

}  // namespace huecoat
