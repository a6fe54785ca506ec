/*
 * Finds the first of ' { } # in UTF-16 text from a given index, returning the size when none is
 * there. The plain version tests each unit against two 64-bit masks. The SSE2 version compares
 * eight units at once and hands the last fewer-than-eight units to the plain version.
 */
#include "message/syntax_scan.h"

#include <cassert>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace stblc {
namespace {

// The units a message's text may not hold as they are: ' { } #.
constexpr uint64_t kSyntaxBelow64 = 1ull << '#' | 1ull << '\'';
// '{' (123) and '}' (125) less 64 are bits 59 and 61.
constexpr uint64_t kSyntaxAbove64 = 1ull << ('{' - 64) | 1ull << ('}' - 64);
bool is_syntax(char16_t c) {
  // Units of 128 and over are rejected first; the rest pick a mask by c < 64 and shift by c & 63.
  return c < 128 &&
         ((c < 64 ? kSyntaxBelow64 : kSyntaxAbove64) >> (c & 63) & 1) != 0;
}

}  // namespace

size_t next_syntax_plain(std::u16string_view s, size_t from) {
  assert(from <= s.size());
  while (from < s.size() && !is_syntax(s[from])) ++from;
  return from;
}

#ifdef __SSE2__
size_t next_syntax_vector(std::u16string_view s, size_t from) {
  assert(from <= s.size());
  const __m128i apostrophe = _mm_set1_epi16('\'');
  const __m128i open = _mm_set1_epi16('{');
  const __m128i close = _mm_set1_epi16('}');
  const __m128i hash = _mm_set1_epi16('#');
  while (s.size() - from >= 8) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + from));
    const __m128i any = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi16(v, apostrophe), _mm_cmpeq_epi16(v, open)),
        _mm_or_si128(_mm_cmpeq_epi16(v, close), _mm_cmpeq_epi16(v, hash)));
    const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(any));
    // movemask gives two bits per 16-bit lane, so ctz / 2 is the lane: a match in lane 3 sets bits
    // 6 and 7, and 6 / 2 = 3.
    if (bits != 0) return from + static_cast<size_t>(__builtin_ctz(bits)) / 2;
    from += 8;
  }
  return next_syntax_plain(s, from);
}
#endif

}  // namespace stblc
