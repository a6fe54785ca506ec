#include "text_encoding.h"

#include <cstring>

#include "little_endian.h"

namespace stblc {
namespace {

constexpr ByteUnits make_bytes() {
  ByteUnits units{};
  for (int b = 0; b < 256; ++b) units[b] = static_cast<uint16_t>(b);
  units[0x95] = 0x2022;
  return units;
}

// The code page's upper half from 0x80 to 0x9F; 0xA0 to 0xFF are Latin-1.
// The five bytes it leaves undefined keep their own value.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr ByteUnits make_windows_1252() {
  ByteUnits units = make_bytes();
  for (int b = 0x80; b < 0xA0; ++b) units[b] = kWindows1252High[b - 0x80];
  return units;
}

constexpr ByteUnits kBytes = make_bytes();
constexpr ByteUnits kWindows1252 = make_windows_1252();

char lower(char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != b[i]) return false;
  }
  return true;
}

// Eight bytes at p all below 0x80.
bool ascii8(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return (word & 0x8080808080808080u) == 0;
}

// The UTF-8 sequence at text[i]: its length in bytes and its code point,
// or length 0 with the error. Decoding and counting share it.
struct Sequence {
  size_t length;
  char32_t code_point;
  Utf8Error error;
};

Sequence sequence_at(const unsigned char* s, size_t size, size_t i) {
  const unsigned char lead = s[i];
  if (lead < 0x80) return {1, lead, {}};
  size_t n;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, cp = lead & 0x07;
  } else {
    return {0, 0, {i, 1}};  // a stray continuation byte, or never valid
  }
  // Overlong forms, surrogates and code points past U+10FFFF show in the
  // second byte's range.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  for (size_t k = 1; k < n; ++k) {
    if (i + k >= size) return {0, 0, {i, k}};  // cut short by the text's end
    const unsigned char b = s[i + k];
    const bool fits = k == 1 ? b >= low && b <= high : (b & 0xC0) == 0x80;
    if (!fits) return {0, 0, {i, k + 1}};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {n, cp, {}};
}

}  // namespace

std::optional<Encoding> encoding_named(std::string_view name) {
  if (same_name(name, "bytes")) return Encoding::kBytes;
  if (same_name(name, "utf-8") || same_name(name, "utf8")) {
    return Encoding::kUtf8;
  }
  if (same_name(name, "windows-1252") || same_name(name, "cp1252")) {
    return Encoding::kWindows1252;
  }
  return std::nullopt;
}

const ByteUnits& byte_units(Encoding encoding) {
  return encoding == Encoding::kWindows1252 ? kWindows1252 : kBytes;
}

Utf8Count count_utf8_units(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  Utf8Count count;
  size_t i = 0;
  while (i < size) {
    if (i + 8 <= size && ascii8(s + i)) {
      i += 8;
      count.units += 8;
      continue;
    }
    const Sequence seq = sequence_at(s, size, i);
    if (seq.length == 0) {
      count.error = seq.error;
      return count;
    }
    count.units += seq.length == 4 ? 2 : 1;
    i += seq.length;
  }
  return count;
}

void decode_utf8(std::string_view text, uint8_t* out) {
  // The text is valid: each lead byte says how long its sequence is, and
  // nothing is checked again.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  const auto next = [&](size_t k) { return char32_t{s[k] & 0x3Fu}; };
  size_t i = 0;
  while (i < size) {
    if (i + 8 <= size && ascii8(s + i)) {
      for (int k = 0; k < 8; ++k) {
        out[2 * k] = s[i + k];
        out[2 * k + 1] = 0;
      }
      out += 16;
      i += 8;
      continue;
    }
    const unsigned char lead = s[i];
    char32_t cp;
    if (lead < 0x80) {
      cp = lead;
      i += 1;
    } else if (lead < 0xE0) {
      cp = (char32_t{lead & 0x1Fu} << 6) | next(i + 1);
      i += 2;
    } else if (lead < 0xF0) {
      cp = (char32_t{lead & 0x0Fu} << 12) | (next(i + 1) << 6) | next(i + 2);
      i += 3;
    } else {
      cp = (char32_t{lead & 0x07u} << 18) | (next(i + 1) << 12) |
           (next(i + 2) << 6) | next(i + 3);
      i += 4;
      put_u16le(out, static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      cp = 0xDC00 + (cp & 0x3FF);
      out += 2;
    }
    put_u16le(out, static_cast<uint16_t>(cp));
    out += 2;
  }
}

bool holds_utf8(std::string_view text) {
  // Most texts are ASCII: their words' high bits, or'ed together, say so
  // without a branch per word.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, s + i, 8);
    high |= word;
  }
  for (; i < size; ++i) high |= s[i];
  if ((high & 0x8080808080808080u) == 0) return false;
  return !count_utf8_units(text).error;
}

}  // namespace stblc
