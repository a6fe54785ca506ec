/*
 * Maps encodings to their units. byte_units() picks one of the two one-byte tables, which are
 * built at compile time. The UTF-8 entry points all forward to one implementation chosen once: the
 * last of a list that starts with the plain decoder and gains the vector one where vector_utf8()
 * offers it. holds_utf8() and utf8_sequence_at() work on the text directly.
 */
#include "format/text_encoding.h"

#include <cassert>
#include <cstring>
#include <vector>

#include "format/utf8_implementation.h"
#include "format/utf8_plain.h"
#include "format/utf8_vector.h"

namespace stblc {
namespace {

constexpr ByteUnits make_bytes() {
  ByteUnits units{};
  // Every byte maps to itself, then 0x95 alone is moved to BULLET, matching unit_of_byte().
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

// Only a is lowered, so b must be given in lower case: "UTF-8" matches "utf-8", while a b with
// capitals would match nothing.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != b[i]) return false;
  }
  return true;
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
  // Every encoding but windows-1252, UTF-8 included, gets the bytes table.
  return encoding == Encoding::kWindows1252 ? kWindows1252 : kBytes;
}

const std::vector<const Utf8Implementation*>& utf8_implementations() {
  // Built once, on the first call; plain stays first and the best is appended last.
  static const std::vector<const Utf8Implementation*> all = [] {
    std::vector<const Utf8Implementation*> found = {&plain_utf8()};
    if (const Utf8Implementation* vector = vector_utf8()) {
      found.push_back(vector);
    }
    return found;
  }();
  return all;
}

const Utf8Implementation& best_utf8() {
  // A cached reference to the list's last entry: the vector decoder where present, else plain.
  static const Utf8Implementation& best = *utf8_implementations().back();
  return best;
}

Utf8Count count_utf8_units(std::string_view text) {
  return best_utf8().count_units(text);
}

size_t decode_utf8(std::string_view text, uint8_t* out, size_t room,
                   size_t* units) {
  return best_utf8().decode(text, out, room, units);
}

void decode_utf8_with_slack(std::string_view text, uint8_t* out, size_t units) {
  best_utf8().decode_with_slack(text, out, units);
}

bool holds_utf8(std::string_view text) {
  // Most texts are ASCII: their words' high bits, or'ed together, say so
  // without a branch per word.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  uint64_t high = 0;
  size_t i = 0;
  // memcpy reads each 8-byte word whatever its alignment; 20 bytes, for example, take two words
  // and then four single bytes.
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, s + i, 8);
    high |= word;
  }
  for (; i < size; ++i) high |= s[i];
  // With no byte above 0x7F, the text is pure ASCII, so the result is false without validating.
  if ((high & 0x8080808080808080u) == 0) return false;
  return !count_utf8_units(text).error;
}

size_t utf8_sequence_at(std::string_view text, size_t i, char32_t* code_point) {
  assert(i < text.size());
  const auto byte = [&](size_t k) {
    return static_cast<unsigned char>(text[i + k]);
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  }
  size_t length;
  char32_t c;
  // 0xC0 and 0xC1 are left out because any sequence they lead is overlong.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07u;
  } else {
    return 0;
  }
  // The assert makes i < size, so this subtraction cannot wrap; a sequence running past the end
  // gives 0.
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    c = c << 6 | (byte(k) & 0x3Fu);
  }
  // This rejects overlong forms and out-of-range values. E0 80 80 builds 0, below 0x800; F4 90 80
  // 80 builds 0x110000; ED A0 80 builds 0xD800, a surrogate.
  const char32_t shortest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (c < shortest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *code_point = c;
  return length;
}

}  // namespace stblc
