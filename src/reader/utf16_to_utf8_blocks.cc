// UTF-16LE to UTF-8 a block of units at a time, for StblReader::utf8() and
// the C interface's stbl_text_utf8().
//
// Constraints: an application looks up a text and has it handed over as
// UTF-8, texts of 20 to 120 units in English, German, Russian or Japanese;
// the units lie in the mapped file, two bytes each at any alignment. The
// result must be byte for byte what a code point at a time gives, the cut
// of a short buffer included (whole code points, the full size returned).
//
// Measured: BM_Utf16ToUtf8* in bench/components.cc, CPU ns per text into
// a buffer that holds it (English, German, Russian, Japanese; medians of 9
// interleaved repetitions, load 6.2 to 6.4 on 2 cores): a code point at a
// time with a temporary, as every text was converted before, 129, 213,
// 277, 200, many times a lookup; the plain code (one pass, no temporary)
// 73, 126, 161, 115; blocks 9.3, 87, 101, 80. A branch-free scalar block
// (each unit's three forms chosen by masks, four bytes stored a unit) took
// 181 and 188 ns for Japanese and Russian against 112 and 155 plain in the
// same run: some 40 instructions a unit, where the plain code's branches
// are predicted within a script.
//
// Design: eight units a block. A block of ASCII (sixteen at a time while
// they last) is packed into bytes; a block of two-byte forms only (a
// Cyrillic word) is made into sixteen bytes at once; a block of any forms
// without a surrogate is made into four bytes a unit in 32-bit lanes,
// stored one after another as far as each unit's bytes go; a block with a
// surrogate (and a text's last units) is taken a code point at a time,
// which combines pairs (one may end a unit past the block) and replaces
// unpaired ones. Blocks write without checking the room while it holds
// three bytes a unit; past that, each code point is checked, the
// conversion stops at the first that does not fit, and the rest is
// counted, a block without surrogates at once. The blocks are SSE2
// registers on x86-64 (every such processor has SSE2), and 64-bit words
// for ASCII elsewhere.

#include "reader/utf16_to_utf8_blocks.h"

#include <bit>
#include <cstring>

#include "format/little_endian.h"

#if defined(__x86_64__) && defined(__SSE2__)
#define STBLC_UTF16_SSE2 1
#include <emmintrin.h>
#endif

namespace stblc {
namespace {

uint32_t unit_at(const uint8_t* in, size_t i) { return get_u16le(in + 2 * i); }

// Units [*i, end) into out at *w a code point at a time (a pair begun
// before end ends past it), until one does not fit in `room` (checked only
// if kChecked).
template <bool kChecked>
inline void convert_units(const uint8_t* in, size_t length, size_t end,
                          char* out, size_t room, size_t* i, size_t* w) {
  while (*i < end) {
    const uint32_t u = unit_at(in, *i);
    char* const o = out + *w;
    if (u < 0x80) {
      if (kChecked && room == *w) return;
      o[0] = static_cast<char>(u);
      *w += 1;
      *i += 1;
    } else if (u < 0x800) {
      if (kChecked && room - *w < 2) return;
      o[0] = static_cast<char>(0xC0 | (u >> 6));
      o[1] = static_cast<char>(0x80 | (u & 0x3F));
      *w += 2;
      *i += 1;
    } else if ((u & 0xF800) != 0xD800) {
      if (kChecked && room - *w < 3) return;
      o[0] = static_cast<char>(0xE0 | (u >> 12));
      o[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      o[2] = static_cast<char>(0x80 | (u & 0x3F));
      *w += 3;
      *i += 1;
    } else {
      const uint32_t low = *i + 1 < length ? unit_at(in, *i + 1) : 0;
      if (u < 0xDC00 && (low & 0xFC00) == 0xDC00) {
        if (kChecked && room - *w < 4) return;
        const uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        o[0] = static_cast<char>(0xF0 | (cp >> 18));
        o[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        o[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        o[3] = static_cast<char>(0x80 | (cp & 0x3F));
        *w += 4;
        *i += 2;
      } else {
        if (kChecked && room - *w < 3) return;
        o[0] = static_cast<char>(0xEF);  // U+FFFD
        o[1] = static_cast<char>(0xBF);
        o[2] = static_cast<char>(0xBD);
        *w += 3;
        *i += 1;
      }
    }
  }
}

// The UTF-8 bytes of the code point at units[*i], *i moved past it.
inline size_t count_code_point(const uint8_t* in, size_t length, size_t* i) {
  const uint32_t u = unit_at(in, *i);
  if ((u & 0xF800) != 0xD800) {
    *i += 1;
    return 1 + (u >= 0x80) + (u >= 0x800);
  }
  if (u < 0xDC00 && *i + 1 < length &&
      (unit_at(in, *i + 1) & 0xFC00) == 0xDC00) {
    *i += 2;
    return 4;
  }
  *i += 1;
  return 3;
}

// Blocks are: ascii16() and ascii8(), sixteen or eight units at in as
// bytes into out if all are ASCII, else false and nothing written;
// two_byte8(), eight units into sixteen bytes if all take two; ascii_head(),
// the ASCII units that begin eight, and eight bytes written (those past
// them to be overwritten); any_form8(), eight units of any form into out
// and in *n their bytes, four bytes written for each (those past its own
// to be overwritten), if none is a surrogate; count8(), eight units' UTF-8
// bytes, if none is a surrogate.
template <typename Blocks>
size_t convert(const uint8_t* in, size_t length, char* out, size_t room,
               size_t* consumed) {
  // The units before `limit` take three bytes each at most, and a pair
  // that ends a unit past it four for two: they are converted in blocks
  // without a check of the room. A cut is looked for after them.
  const size_t limit = length <= room / 3 ? length
                       : room == 0        ? 0
                                          : (room - 1) / 3;
  size_t i = 0;  // a pair's low half may take i to limit + 1
  size_t w = 0;
  while (i + 8 <= limit) {
    while (i + 16 <= limit && Blocks::ascii16(in + 2 * i, out + w)) {
      i += 16;
      w += 16;
    }
    if (i + 8 > limit) break;
    const size_t end = i + 8;
    if (Blocks::ascii8(in + 2 * i, out + w)) {
      i += 8;
      w += 8;
      continue;
    }
    if (Blocks::two_byte8(in + 2 * i, out + w)) {
      i += 8;
      w += 16;
      continue;
    }
    size_t n;
    // The three units after the block take a byte each at least: they
    // overwrite what any_form8() wrote past the block's bytes.
    if (i + 11 <= limit && Blocks::any_form8(in + 2 * i, out + w, &n)) {
      i += 8;
      w += n;
      continue;
    }
    // The block's other units take a byte each at least: they overwrite
    // what ascii_head() wrote past its units.
    const size_t head = Blocks::ascii_head(in + 2 * i, out + w);
    i += head;
    w += head;
    convert_units<false>(in, length, end, out, room, &i, &w);
  }
  convert_units<false>(in, length, limit, out, room, &i, &w);
  convert_units<true>(in, length, length, out, room, &i, &w);
  *consumed = i;
  return w;
}

template <typename Blocks>
size_t count(const uint8_t* in, size_t length) {
  size_t needed = 0;
  size_t i = 0;
  while (length - i >= 8) {
    size_t n;
    if (Blocks::count8(in + 2 * i, &n)) {
      needed += n;
      i += 8;
      continue;
    }
    const size_t end = i + 8;
    while (i < end) needed += count_code_point(in, length, &i);
  }
  while (i < length) needed += count_code_point(in, length, &i);
  return needed;
}

struct WordBlocks {
  // Four units' low bytes, of a word that holds them.
  static uint32_t low_bytes(uint64_t word) {
    return static_cast<uint32_t>((word & 0xFF) | ((word >> 8) & 0xFF00) |
                                 ((word >> 16) & 0xFF0000) |
                                 ((word >> 24) & 0xFF000000));
  }
  static constexpr uint64_t kHigh = 0xFF80FF80FF80FF80u;

  static bool ascii16(const uint8_t* in, char* out) {
    uint64_t words[4];
    for (int k = 0; k < 4; ++k) words[k] = get_u64le(in + 8 * k);
    if ((words[0] | words[1] | words[2] | words[3]) & kHigh) return false;
    for (int k = 0; k < 4; ++k) {
      put_u32le(reinterpret_cast<uint8_t*>(out) + 4 * k, low_bytes(words[k]));
    }
    return true;
  }
  static bool ascii8(const uint8_t* in, char* out) {
    const uint64_t a = get_u64le(in);
    const uint64_t b = get_u64le(in + 8);
    if ((a | b) & kHigh) return false;
    put_u32le(reinterpret_cast<uint8_t*>(out), low_bytes(a));
    put_u32le(reinterpret_cast<uint8_t*>(out) + 4, low_bytes(b));
    return true;
  }
  static bool two_byte8(const uint8_t*, char*) { return false; }
  static size_t ascii_head(const uint8_t*, char*) { return 0; }
  // Without vectors, a unit at a time with branches was as fast.
  static bool any_form8(const uint8_t*, char*, size_t*) { return false; }
  static bool count8(const uint8_t* in, size_t* n) {
    size_t bytes = 0;
    bool surrogate = false;
    for (size_t k = 0; k < 8; ++k) {
      const uint32_t u = unit_at(in, k);
      bytes += 1 + (u >= 0x80) + (u >= 0x800);
      surrogate |= (u & 0xF800) == 0xD800;
    }
    *n = bytes;
    return !surrogate;
  }
};

constexpr Utf16To8Implementation kWords = {"words", convert<WordBlocks>,
                                           count<WordBlocks>};

#if STBLC_UTF16_SSE2
struct Sse2Blocks {
  static __m128i load(const uint8_t* in) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  }
  // A mask of two bits a unit: those of units v & bits leaves zero.
  static int zero_under(__m128i v, uint16_t bits) {
    return _mm_movemask_epi8(_mm_cmpeq_epi16(
        _mm_and_si128(v, _mm_set1_epi16(static_cast<int16_t>(bits))),
        _mm_setzero_si128()));
  }
  static bool ascii16(const uint8_t* in, char* out) {
    const __m128i a = load(in);
    const __m128i b = load(in + 16);
    if (zero_under(_mm_or_si128(a, b), 0xFF80) != 0xFFFF) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
    return true;
  }
  static bool ascii8(const uint8_t* in, char* out) {
    const __m128i a = load(in);
    if (zero_under(a, 0xFF80) != 0xFFFF) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, a));
    return true;
  }
  static bool two_byte8(const uint8_t* in, char* out) {
    const __m128i a = load(in);
    if (zero_under(a, 0xF800) != 0xFFFF || zero_under(a, 0xFF80) != 0) {
      return false;
    }
    // Each unit 110yyyyy 10xxxxxx: the lead in its low byte.
    const __m128i lead =
        _mm_or_si128(_mm_srli_epi16(a, 6), _mm_set1_epi16(0xC0));
    const __m128i tail = _mm_or_si128(_mm_and_si128(a, _mm_set1_epi16(0x3F)),
                                      _mm_set1_epi16(0x80));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_or_si128(lead, _mm_slli_epi16(tail, 8)));
    return true;
  }
  static size_t ascii_head(const uint8_t* in, char* out) {
    const __m128i a = load(in);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, a));
    return std::countr_one(static_cast<unsigned>(zero_under(a, 0xFF80))) / 2;
  }
  static bool surrogate8(const uint8_t* in) {
    const __m128i top5 = _mm_and_si128(load(in), _mm_set1_epi16(-0x800));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(top5, _mm_set1_epi16(-0x2800))) !=
           0;
  }
  // Four units in 32-bit lanes as UTF-8, their bytes in a lane's low bytes.
  static __m128i utf8_lanes(__m128i u) {
    const __m128i low6 = _mm_set1_epi32(0x3F);
    const __m128i one = u;
    const __m128i two =
        _mm_or_si128(_mm_or_si128(_mm_srli_epi32(u, 6),
                                  _mm_slli_epi32(_mm_and_si128(u, low6), 8)),
                     _mm_set1_epi32(0x80C0));
    const __m128i three = _mm_or_si128(
        _mm_or_si128(
            _mm_srli_epi32(u, 12),
            _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(u, 6), low6), 8)),
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(u, low6), 16),
                     _mm_set1_epi32(0x8080E0)));
    const __m128i is_two = _mm_cmpgt_epi32(u, _mm_set1_epi32(0x7F));
    const __m128i is_three = _mm_cmpgt_epi32(u, _mm_set1_epi32(0x7FF));
    return _mm_or_si128(
        _mm_andnot_si128(is_two, one),
        _mm_or_si128(_mm_and_si128(_mm_andnot_si128(is_three, is_two), two),
                     _mm_and_si128(is_three, three)));
  }
  static bool any_form8(const uint8_t* in, char* out, size_t* n) {
    if (surrogate8(in)) return false;
    const __m128i a = load(in);
    alignas(16) uint32_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                    utf8_lanes(_mm_unpacklo_epi16(a, _mm_setzero_si128())));
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 4),
                    utf8_lanes(_mm_unpackhi_epi16(a, _mm_setzero_si128())));
    // Two bits a unit, set from two bytes and from three.
    const unsigned two = ~zero_under(a, 0xFF80) & 0xFFFF;
    const unsigned three = ~zero_under(a, 0xF800) & 0xFFFF;
    size_t w = 0;
    for (int k = 0; k < 8; ++k) {
      std::memcpy(out + w, &lanes[k], 4);
      w += 1 + ((two >> 2 * k) & 1) + ((three >> 2 * k) & 1);
    }
    *n = w;
    return true;
  }
  static bool count8(const uint8_t* in, size_t* n) {
    if (surrogate8(in)) return false;
    const __m128i a = load(in);
    // Three bytes a unit, one less below U+0800 and another below U+0080.
    *n = 24 - (std::popcount(static_cast<unsigned>(zero_under(a, 0xF800))) +
               std::popcount(static_cast<unsigned>(zero_under(a, 0xFF80)))) /
                  2;
    return true;
  }
};

constexpr Utf16To8Implementation kSse2 = {"sse2", convert<Sse2Blocks>,
                                          count<Sse2Blocks>};
#endif

}  // namespace

const Utf16To8Implementation& word_utf16_to_utf8() { return kWords; }

const Utf16To8Implementation* sse2_utf16_to_utf8() {
#if STBLC_UTF16_SSE2
  return &kSse2;
#else
  return nullptr;
#endif
}

}  // namespace stblc
