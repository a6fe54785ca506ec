// UTF-16 units to UTF-8: the one conversion behind StblReader::utf8(),
// stblcheck's quoting and the C interface's stbl_text_utf8(). Surrogate
// pairs are combined; an unpaired surrogate becomes U+FFFD. Units held as
// UTF-16LE bytes go to the block code of utf16_to_utf8.cc; other units are
// converted here a code point at a time. Not installed: the reader's users
// get it through StblReader::utf8().

#ifndef STBLC_READER_UTF16_TO_UTF8_H_
#define STBLC_READER_UTF16_TO_UTF8_H_

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "reader/utf16_to_utf8_implementation.h"

namespace stblc {

// Code point cp as UTF-8 into bytes (room for 4); returns how many.
inline size_t encode_utf8(char32_t cp, char* bytes) {
  if (cp < 0x80) {
    bytes[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
  bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Appends code point cp to out as UTF-8.
inline void append_utf8(char32_t cp, std::string* out) {
  char bytes[4];
  out->append(bytes, encode_utf8(cp, bytes));
}

// The code point at units[*i] (of `length`), *i moved past it. Units is
// anything indexable as char16_t: a u16string_view, or StblUnits read
// little-endian in place.
template <typename Units>
char32_t next_code_point(const Units& units, size_t length, size_t* i) {
  assert(*i < length);
  char32_t cp = units[(*i)++];
  if (cp >= 0xD800 && cp <= 0xDBFF && *i < length) {
    const char32_t low = units[*i];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++*i;
      return 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp;
}

// UTF-16LE bytes (`length` units at `units`) to UTF-8 by `how`, as the
// functions below.
size_t utf16le_to_utf8_into(const Utf16To8Implementation& how,
                            const uint8_t* units, size_t length, char* buffer,
                            size_t capacity);
std::string utf16le_to_utf8(const Utf16To8Implementation& how,
                            const uint8_t* units, size_t length);

// The units' UTF-16LE bytes where they have them: StblUnits, and a
// u16string_view on a little-endian machine; else null.
template <typename Units>
const uint8_t* utf16le_bytes(const Units& units) {
  if constexpr (requires { units.bytes; }) {
    return units.bytes;
  } else if constexpr (std::endian::native == std::endian::little &&
                       requires { units.data(); }) {
    static_assert(sizeof(*units.data()) == 2);
    return reinterpret_cast<const uint8_t*>(units.data());
  } else {
    return nullptr;
  }
}

// As snprintf: the UTF-8 into buffer (`capacity` bytes), cut at a whole
// code point and terminated by a zero; returns the size the whole text
// needs without the terminator. Capacity 0 writes nothing.
template <typename Units>
size_t utf16_to_utf8_into(const Units& units, size_t length, char* buffer,
                          size_t capacity) {
  assert(buffer || capacity == 0);
  if (const uint8_t* bytes = utf16le_bytes(units); bytes || length == 0) {
    return utf16le_to_utf8_into(best_utf16_to_utf8(), bytes, length, buffer,
                                capacity);
  }
  // Units in another order: a code point at a time.
  size_t needed = 0;
  size_t written = 0;  // bytes in buffer, whole code points only
  bool full = capacity == 0;
  for (size_t i = 0; i < length;) {
    char bytes[4];
    const size_t n = encode_utf8(next_code_point(units, length, &i), bytes);
    needed += n;
    if (!full && written + n < capacity) {
      std::memcpy(buffer + written, bytes, n);
      written += n;
    } else {
      full = true;
    }
  }
  if (capacity) buffer[written] = '\0';
  return needed;
}

// The whole text as a string.
template <typename Units>
std::string utf16_to_utf8(const Units& units, size_t length) {
  if (const uint8_t* bytes = utf16le_bytes(units); bytes || length == 0) {
    return utf16le_to_utf8(best_utf16_to_utf8(), bytes, length);
  }
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length;) {
    append_utf8(next_code_point(units, length, &i), &out);
  }
  return out;
}

inline std::string utf16_to_utf8(std::u16string_view units) {
  return utf16_to_utf8(units, units.size());
}

}  // namespace stblc

#endif  // STBLC_READER_UTF16_TO_UTF8_H_
