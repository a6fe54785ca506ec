#include "format/utf8_vector.h"

#include <array>
#include <cassert>
#include <cstring>

#include "format/little_endian.h"
#include "format/utf8_plain.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(STBLC_NO_VECTOR_UTF8)
#define STBLC_UTF8_VECTOR 1
#include <immintrin.h>
#endif

namespace stblc {

#if STBLC_UTF8_VECTOR
namespace {

// Validation after the algorithm of John Keiser and Daniel Lemire,
// "Validating UTF-8 In Less Than One Instruction Per Byte", Software:
// Practice and Experience, 2021: three nibble lookups per byte. Each byte
// is judged with the one before it: the first byte's high four bits, its
// low four bits and the second byte's high four bits each look up the
// error classes below that they take part in, and a pair is invalid where
// all three share a class. No valid pair of bytes shares one, but for
// kTwoConts, which the third and fourth bytes of a sequence must show and
// no other byte may: check_block() finds those bytes apart.
//
// The classes, as the bit patterns of the first and the second byte that
// they stand for (_: any bit).
//
// 11______ 0_______ and 11______ 11______: a lead, then no continuation.
constexpr uint8_t kTooShort = 1 << 0;
// 0_______ 10______: ASCII, then a continuation.
constexpr uint8_t kTooLong = 1 << 1;
// 11100000 100_____: E0 80..9F, a code point that fits in two bytes.
constexpr uint8_t kOverlong3 = 1 << 2;
// 11110100 1001____ and 11110100 101_____: F4 90..BF, beyond U+10FFFF; and
// the same after 11110101 to 11111111, F5..FF 90..BF.
constexpr uint8_t kTooLarge = 1 << 3;
// 11101101 101_____: ED A0..BF, a surrogate.
constexpr uint8_t kSurrogate = 1 << 4;
// 1100000_ 10______: C0 or C1, then a continuation (ASCII in two bytes).
constexpr uint8_t kOverlong2 = 1 << 5;
// 11110101 to 11111111, then 1000____: F5..FF 80..8F, beyond U+10FFFF.
constexpr uint8_t kTooLarge1000 = 1 << 6;
// 11110000 1000____: F0 80..8F, a code point that fits in three bytes. It
// shares kTooLarge1000's bit: the first byte's low four bits tell the two
// apart (0000, or 0101 to 1111), and F4 80..8F, valid, has neither.
constexpr uint8_t kOverlong4 = 1 << 6;
// 10______ 10______: a continuation, then another.
constexpr uint8_t kTwoConts = 1 << 7;
// The classes that the high bits decide alone: every first byte's low four
// bits take part in them.
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

__attribute__((target("ssse3"))) inline __m128i table(
    uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5,
    uint8_t b6, uint8_t b7, uint8_t b8, uint8_t b9, uint8_t b10, uint8_t b11,
    uint8_t b12, uint8_t b13, uint8_t b14, uint8_t b15) {
  return _mm_setr_epi8(b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12,
                       b13, b14, b15);
}

__attribute__((target("ssse3"))) inline __m128i high_nibbles(__m128i v) {
  return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
}

// Or's into *error a bit for each byte of in that, with the bytes before
// it (the end of prev), is not valid UTF-8.
__attribute__((target("ssse3"))) inline void check_block(__m128i in,
                                                         __m128i prev,
                                                         __m128i* error) {
  const __m128i prev1 = _mm_alignr_epi8(in, prev, 15);
  // By the first byte's high four bits.
  const __m128i byte1_high = _mm_shuffle_epi8(
      table(kTooLong,                             // 0000____ ASCII
            kTooLong,                             // 0001____ ASCII
            kTooLong,                             // 0010____ ASCII
            kTooLong,                             // 0011____ ASCII
            kTooLong,                             // 0100____ ASCII
            kTooLong,                             // 0101____ ASCII
            kTooLong,                             // 0110____ ASCII
            kTooLong,                             // 0111____ ASCII
            kTwoConts,                            // 1000____ continuation
            kTwoConts,                            // 1001____ continuation
            kTwoConts,                            // 1010____ continuation
            kTwoConts,                            // 1011____ continuation
            kTooShort | kOverlong2,               // 1100____ two-byte lead
            kTooShort,                            // 1101____ two-byte lead
            kTooShort | kOverlong3 | kSurrogate,  // 1110____ three-byte lead
            kTooShort | kTooLarge | kTooLarge1000 |
                kOverlong4),  // 1111____ four-byte lead, or F8..FF
      high_nibbles(prev1));
  // By the first byte's low four bits; kLarge: those of F5..FF, beyond
  // U+10FFFF whatever continuation follows.
  constexpr uint8_t kLarge = kCarry | kTooLarge | kTooLarge1000;
  const __m128i byte1_low = _mm_shuffle_epi8(
      table(kCarry | kOverlong3 | kOverlong2 |
                kOverlong4,       // ____0000 C0 E0 F0: overlong
            kCarry | kOverlong2,  // ____0001 C1: overlong
            kCarry,               // ____0010
            kCarry,               // ____0011
            kCarry | kTooLarge,   // ____0100 F4: too large from 90
            kLarge,               // ____0101 F5: too large
            kLarge,               // ____0110 F6
            kLarge,               // ____0111 F7
            kLarge,               // ____1000 F8
            kLarge,               // ____1001 F9
            kLarge,               // ____1010 FA
            kLarge,               // ____1011 FB
            kLarge,               // ____1100 FC
            kLarge | kSurrogate,  // ____1101 ED: surrogates; FD
            kLarge,               // ____1110 FE
            kLarge),              // ____1111 FF
      _mm_and_si128(prev1, _mm_set1_epi8(0x0F)));
  // By the second byte's high four bits; kCont: the classes that any
  // continuation takes part in.
  constexpr uint8_t kCont = kTooLong | kOverlong2 | kTwoConts;
  const __m128i byte2_high = _mm_shuffle_epi8(
      table(kTooShort,                                        // 0000____ ASCII
            kTooShort,                                        // 0001____ ASCII
            kTooShort,                                        // 0010____ ASCII
            kTooShort,                                        // 0011____ ASCII
            kTooShort,                                        // 0100____ ASCII
            kTooShort,                                        // 0101____ ASCII
            kTooShort,                                        // 0110____ ASCII
            kTooShort,                                        // 0111____ ASCII
            kCont | kOverlong3 | kTooLarge1000 | kOverlong4,  // 1000____ 80..8F
            kCont | kOverlong3 | kTooLarge,                   // 1001____ 90..9F
            kCont | kSurrogate | kTooLarge,                   // 1010____ A0..AF
            kCont | kSurrogate | kTooLarge,                   // 1011____ B0..BF
            kTooShort,                                        // 1100____ a lead
            kTooShort,                                        // 1101____ a lead
            kTooShort,                                        // 1110____ a lead
            kTooShort),                                       // 1111____ a lead
      high_nibbles(in));
  const __m128i special =
      _mm_and_si128(_mm_and_si128(byte1_high, byte1_low), byte2_high);
  // Bytes two and three after a three- or four-byte lead must be
  // continuations: exactly those show kTwoConts.
  const __m128i third = _mm_subs_epu8(_mm_alignr_epi8(in, prev, 14),
                                      _mm_set1_epi8(char(0xE0 - 0x80)));
  const __m128i fourth = _mm_subs_epu8(_mm_alignr_epi8(in, prev, 13),
                                       _mm_set1_epi8(char(0xF0 - 0x80)));
  const __m128i must_continue =
      _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(char(0x80)));
  *error = _mm_or_si128(*error, _mm_xor_si128(must_continue, special));
}

// Per byte, the units it adds: none for a continuation, two for a
// four-byte lead, one for any other. Summed over the block.
__attribute__((target("ssse3"))) inline __m128i block_units(__m128i in) {
  const __m128i continuation = _mm_cmplt_epi8(in, _mm_set1_epi8(-64));
  const __m128i four_lead =
      _mm_cmpeq_epi8(_mm_max_epu8(in, _mm_set1_epi8(char(0xF0))), in);
  const __m128i units =
      _mm_sub_epi8(_mm_add_epi8(_mm_set1_epi8(1), continuation), four_lead);
  return _mm_sad_epu8(units, _mm_setzero_si128());
}

__attribute__((target("ssse3"))) bool count_ssse3(std::string_view text,
                                                  uint64_t* units) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  __m128i prev = _mm_setzero_si128();
  __m128i error = _mm_setzero_si128();
  __m128i sums = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    check_block(in, prev, &error);
    sums = _mm_add_epi64(sums, block_units(in));
    prev = in;
  }
  // The rest, padded with zero bytes: each adds a unit, taken off below,
  // and cuts short a sequence the text leaves open. A text that ends on a
  // block's end gets a block of zero bytes for that.
  uint8_t tail[16] = {};
  std::memcpy(tail, s + i, size - i);
  const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail));
  check_block(in, prev, &error);
  sums = _mm_add_epi64(sums, block_units(in));
  const uint64_t total =
      static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
      static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  *units = total - (16 - (size - i));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) ==
         0xFFFF;
}

// Up to four code points of up to three bytes each, from the first twelve
// bytes of a block: which they are follows from where code points end
// (bit k set: byte k is the last of its code point). Their lengths, as
// base-4 digits from the lowest, name a shuffle that puts code point k's
// bytes in 32-bit lane k, its last byte lowest.
constexpr std::array<std::array<uint8_t, 16>, 256> make_shuffles() {
  std::array<std::array<uint8_t, 16>, 256> shuffles{};
  for (unsigned id = 0; id < 256; ++id) {
    for (uint8_t& lane : shuffles[id]) lane = 0x80;  // a zero byte
    unsigned start = 0;
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned length = id >> (2 * k) & 3;
      if (length == 0) break;
      for (unsigned b = 0; b < length; ++b) {
        shuffles[id][4 * k + b] = static_cast<uint8_t>(start + length - 1 - b);
      }
      start += length;
    }
  }
  return shuffles;
}
constexpr std::array<std::array<uint8_t, 16>, 256> kShuffles = make_shuffles();

// For each twelve bits of ends: the shuffle's id, the bytes its code points
// use (bits 8 to 11) and how many they are (bits 12 to 14). One load, as
// the next step waits for it.
constexpr std::array<uint16_t, 4096> make_steps() {
  std::array<uint16_t, 4096> steps{};
  for (unsigned ends = 0; ends < 4096; ++ends) {
    unsigned id = 0, weight = 1, start = 0, code_points = 0;
    for (; code_points < 4; ++code_points) {
      unsigned end = start;
      while (end < 12 && !(ends >> end & 1)) ++end;
      if (end >= 12 || end - start >= 3) break;
      id += (end - start + 1) * weight;
      weight *= 4;
      start = end + 1;
    }
    steps[ends] = static_cast<uint16_t>(id | start << 8 | code_points << 12);
  }
  return steps;
}
constexpr std::array<uint16_t, 4096> kSteps = make_steps();

// Shifts a block's bytes down by n (up to 16) when loaded from kSlide + n
// as a shuffle, zero bytes coming in at the top.
constexpr uint8_t kSlide[32] = {0,    1,    2,    3,    4,    5,    6,    7,
                                8,    9,    10,   11,   12,   13,   14,   15,
                                0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

struct Step {
  size_t bytes, units;
};

// Decodes the code points at the front of in, valid UTF-8 from a code
// point's start, into out: the units of an ASCII run, or of up to four
// code points, or of one four-byte sequence. Writes 32 bytes at out,
// whatever it keeps.
__attribute__((target("ssse3"))) inline Step decode_block(__m128i in,
                                                          uint8_t* out) {
  // Bit k of ends: byte k is the last of its code point (k < 12).
  const auto continuations = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmplt_epi8(in, _mm_set1_epi8(-64))));
  const unsigned ends = ~continuations >> 1 & 0xFFF;
  const unsigned step = kSteps[ends];
  const unsigned taken = step >> 12;
  if (taken == 0) {  // a four-byte sequence: a surrogate pair
    const auto b = static_cast<uint32_t>(_mm_cvtsi128_si32(in));
    const char32_t cp = (b & 0x07u) << 18 | (b >> 8 & 0x3Fu) << 12 |
                        (b >> 16 & 0x3Fu) << 6 | (b >> 24 & 0x3Fu);
    put_u16le(out, static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    put_u16le(out + 2, static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    return {4, 2};
  }
  // All sixteen bytes as if ASCII, then the shuffled code points over the
  // first four units. Scripts change from word to word, so rather than
  // branch on which applies, both are written and the longer kept: an
  // ASCII run at the front, or the code points (the same units when they
  // are ASCII).
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_unpacklo_epi8(in, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                   _mm_unpackhi_epi8(in, zero));
  const __m128i lanes = _mm_shuffle_epi8(
      in, _mm_loadu_si128(
              reinterpret_cast<const __m128i*>(kShuffles[step & 0xFF].data())));
  // Lane bytes, lowest first: the last byte's six bits (or ASCII's seven),
  // the middle byte's six (or a two-byte lead's five), a three-byte lead's
  // four.
  const __m128i code_points = _mm_or_si128(
      _mm_and_si128(lanes, _mm_set1_epi32(0x7F)),
      _mm_or_si128(
          _mm_srli_epi32(_mm_and_si128(lanes, _mm_set1_epi32(0x3F00)), 2),
          _mm_srli_epi32(_mm_and_si128(lanes, _mm_set1_epi32(0x0F0000)), 4)));
  // The low two bytes of each 32-bit lane, packed.
  const __m128i pack =
      _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                   _mm_shuffle_epi8(code_points, pack));
  const unsigned shuffled = step >> 8 & 0xF;
  const auto ascii = static_cast<unsigned>(
      __builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(in)) | 0x10000));
  return ascii >= shuffled ? Step{ascii, ascii} : Step{shuffled, taken};
}

// The text's bytes from `from` (fewer than sixteen before its end) in a
// register, zero bytes after them, read without reading past the text: its
// last sixteen bytes shifted down, or a short text copied.
__attribute__((target("ssse3"))) inline __m128i last_bytes(const uint8_t* s,
                                                           size_t size,
                                                           size_t from) {
  const size_t rest = size - from;
  assert(rest < 16);
  if (size < 16) {
    uint8_t padded[16] = {};
    std::memcpy(padded, s + from, rest);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded));
  }
  return _mm_shuffle_epi8(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + size - 16)),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSlide + 16 - rest)));
}

// Decodes the front of text, valid UTF-8, while at least sixteen bytes of
// it and sixteen units of room are left, and its end when short enough:
// whole code points only. Returns the bytes used and sets *units to the
// units written; the plain code goes on from there.
__attribute__((target("ssse3"))) size_t decode_ssse3(std::string_view text,
                                                     uint8_t* out, size_t room,
                                                     size_t* units) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  uint8_t* const start = out;
  size_t i = 0;
  // A step reads sixteen bytes and writes sixteen units.
  while (i + 16 <= size && room >= 16) {
    const Step step = decode_block(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), out);
    out += 2 * step.units, i += step.bytes, room -= step.units;
  }
  *units = static_cast<size_t>(out - start) / 2;
  const size_t left = size - i;
  if (left == 0 || left > 64) return i;  // done, or the plain code goes on
  // The end of the text: fewer than sixteen bytes, or fewer than sixteen
  // units of room. Its blocks are read without reading past the text (the
  // last sixteen bytes shifted down, zero bytes coming in) and decoded into
  // a buffer. A valid text ends on a code point's end, so each zero byte
  // decoded is one unit, taken off.
  uint8_t decoded[2 * 80 + 32];  // units of up to 64 bytes and 16 zeros
  size_t used = 0, tail_units = 0;
  while (used < left) {
    const size_t at = i + used;
    const Step step = decode_block(
        size - at >= 16
            ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at))
            : last_bytes(s, size, at),
        decoded + 2 * tail_units);
    used += step.bytes, tail_units += step.units;
  }
  tail_units -= used - left;
  if (tail_units > room) return i;  // the plain code fills the room
  std::memcpy(out, decoded, 2 * tail_units);
  *units += tail_units;
  return size;
}

// Every step writes 32 bytes at out, which stays within the text's units
// as long as it starts within the text: the slack takes the rest.
__attribute__((target("ssse3"))) void decode_with_slack_ssse3(
    std::string_view text, uint8_t* out) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while (size - i >= 16) {
    const Step step = decode_block(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), out);
    out += 2 * step.units, i += step.bytes;
  }
  // The last bytes, zero bytes after them: the units those make fall in
  // the slack.
  const size_t left = size - i;
  __m128i in = left ? last_bytes(s, size, i) : _mm_setzero_si128();
  for (size_t used = 0; used < left;) {
    const Step step = decode_block(in, out);
    out += 2 * step.units, used += step.bytes;
    in = _mm_shuffle_epi8(
        in,
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSlide + step.bytes)));
  }
}

Utf8Count count_units(std::string_view text) {
  Utf8Count count;
  if (count_ssse3(text, &count.units)) return count;
  return plain_utf8().count_units(text);  // which finds where
}

size_t decode(std::string_view text, uint8_t* out, size_t room, size_t* units) {
  size_t front_units;
  const size_t front = decode_ssse3(text, out, room, &front_units);
  size_t rest_units;
  const size_t rest =
      plain_utf8().decode(text.substr(front), out + 2 * front_units,
                          room - front_units, &rest_units);
  *units = front_units + rest_units;
  return front + rest;
}

void decode_with_slack(std::string_view text, uint8_t* out, size_t) {
  decode_with_slack_ssse3(text, out);
}

constexpr Utf8Implementation kVector = {"ssse3", count_units, decode,
                                        decode_with_slack};

}  // namespace

const Utf8Implementation* vector_utf8() {
  // Called before main (a test's list of implementations): the processor's
  // features may not be read yet.
  static const bool has_ssse3 =
      (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
  return has_ssse3 ? &kVector : nullptr;
}

#else  // no vector code in this build

const Utf8Implementation* vector_utf8() { return nullptr; }

#endif

}  // namespace stblc
