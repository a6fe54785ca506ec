// How the bytes of a text become the UTF-16 units of an STBL file.
//
//   bytes         each byte one unit, 0x95 U+2022 (BULLET): Latin-1 but for
//                 that one byte; what stblc does unless told otherwise
//   windows-1252  each byte one unit, by that code page (0x80 U+20AC, ...;
//                 the five bytes it leaves undefined keep their value)
//   utf-8         decoded; code points above U+FFFF become surrogate pairs.
//                 Invalid UTF-8 is found, never replaced.
//
// Pure functions; nothing here fails but as said. The UTF-8 functions use
// the best implementation the processor runs (utf8_implementation.h).

#ifndef STBLC_FORMAT_TEXT_ENCODING_H_
#define STBLC_FORMAT_TEXT_ENCODING_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace stblc {

enum class Encoding { kBytes, kWindows1252, kUtf8 };

// The encoding a name stands for, whatever its letters' case: "bytes",
// "utf-8" or "utf8", "windows-1252" or "cp1252".
std::optional<Encoding> encoding_named(std::string_view name);
// The names, for a message.
inline constexpr char kEncodingNames[] =
    "bytes, utf-8 (or utf8), windows-1252 (or cp1252)";

// For the encodings of one unit per byte: the unit of each byte.
using ByteUnits = std::array<uint16_t, 256>;
const ByteUnits& byte_units(Encoding encoding);
constexpr bool one_unit_per_byte(Encoding encoding) {
  return encoding != Encoding::kUtf8;
}

// UTF-8 that is not valid: where it starts in the text and how many bytes
// show it (the lead byte up to the byte that breaks the sequence).
struct Utf8Error {
  size_t offset;
  size_t length;
};

// The number of UTF-16 units that text, valid UTF-8, decodes to; or the
// first place where it is not valid UTF-8 (a truncated sequence, a stray
// continuation byte, an overlong form, an encoded surrogate, a code point
// above U+10FFFF, or the bytes 0xC0, 0xC1, 0xF5 to 0xFF).
struct Utf8Count {
  uint64_t units = 0;
  std::optional<Utf8Error> error;
};
Utf8Count count_utf8_units(std::string_view text);

// Decodes text, valid UTF-8 (as count_utf8_units says), into little-endian
// units at out: as many whole code points as fit in `room` units. Returns
// the bytes of text used; *units is set to the units written.
size_t decode_utf8(std::string_view text, uint8_t* out, size_t room,
                   size_t* units);

// As decode_utf8() with room for all of text's `units` (as
// count_utf8_units() says), where out has kDecodeSlack bytes after those
// that may be overwritten: the wide stores of the fast decoder can then
// run to the text's end.
inline constexpr size_t kDecodeSlack = 32;
void decode_utf8_with_slack(std::string_view text, uint8_t* out, size_t units);

// Whether text holds a byte above 0x7F and is valid UTF-8: what a source
// in UTF-8 compiled one unit per byte would show garbled.
bool holds_utf8(std::string_view text);

// The one code point at text[i] (i < text.size()), for code that walks
// UTF-8 a character at a time (quoting, escaping): its length, 1 to 4,
// when the bytes there are the shortest form of a code point that is no
// surrogate, with *code_point set; else 0.
size_t utf8_sequence_at(std::string_view text, size_t i, char32_t* code_point);

}  // namespace stblc

#endif  // STBLC_FORMAT_TEXT_ENCODING_H_
