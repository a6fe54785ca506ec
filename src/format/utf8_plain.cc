#include "format/utf8_plain.h"

#include <array>
#include <cassert>
#include <cstring>

#include "format/little_endian.h"

namespace stblc {
namespace {

// Eight bytes at p all below 0x80.
bool ascii8(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return (word & 0x8080808080808080u) == 0;
}

// The length of the sequence each lead byte starts (0: none starts with
// it), and the range its second byte must lie in: overlong forms,
// surrogates and code points past U+10FFFF show there.
struct Lead {
  uint8_t length, low, high;
};
constexpr std::array<Lead, 256> make_leads() {
  std::array<Lead, 256> leads{};
  for (int b = 0; b < 0x80; ++b) leads[b] = {1, 0, 0};
  for (int b = 0xC2; b <= 0xDF; ++b) leads[b] = {2, 0x80, 0xBF};
  for (int b = 0xE0; b <= 0xEF; ++b) leads[b] = {3, 0x80, 0xBF};
  for (int b = 0xF0; b <= 0xF4; ++b) leads[b] = {4, 0x80, 0xBF};
  leads[0xE0].low = 0xA0;
  leads[0xED].high = 0x9F;
  leads[0xF0].low = 0x90;
  leads[0xF4].high = 0x8F;
  return leads;
}
constexpr std::array<Lead, 256> kLeads = make_leads();

// The valid sequence at s[i], of a non-ASCII lead: its length, or 0 and
// the error.
inline size_t sequence_at(const unsigned char* s, size_t size, size_t i,
                          Utf8Error* error) {
  const Lead lead = kLeads[s[i]];
  const size_t n = lead.length;
  if (n == 0) {  // a stray continuation byte, or never valid
    *error = {i, 1};
    return 0;
  }
  if (i + 1 >= size) {
    *error = {i, 1};
    return 0;
  }
  if (s[i + 1] < lead.low || s[i + 1] > lead.high) {
    *error = {i, 2};
    return 0;
  }
  for (size_t k = 2; k < n; ++k) {
    if (i + k >= size) {  // cut short by the text's end
      *error = {i, k};
      return 0;
    }
    if ((s[i + k] & 0xC0) != 0x80) {
      *error = {i, k + 1};
      return 0;
    }
  }
  return n;
}

Utf8Count count_units(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  Utf8Count count;
  size_t i = 0;
  while (i < size) {
    // ASCII, a word at a time where it runs on, else byte by byte.
    while (i + 8 <= size && ascii8(s + i)) i += 8, count.units += 8;
    while (i < size && s[i] < 0x80) ++i, ++count.units;
    if (i == size) break;
    Utf8Error error;
    const size_t n = sequence_at(s, size, i, &error);
    if (n == 0) {
      count.error = error;
      return count;
    }
    count.units += n == 4 ? 2 : 1;
    i += n;
  }
  return count;
}

size_t decode(std::string_view text, uint8_t* out, size_t room, size_t* units) {
  // The text is valid: each lead byte says how long its sequence is, and
  // nothing is checked again.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  const auto next = [&](size_t k) { return char32_t{s[k] & 0x3Fu}; };
  uint8_t* const start = out;
  uint8_t* const end = out + 2 * room;
  size_t i = 0;
  while (i < size) {
    // ASCII, a word at a time where it runs on, else byte by byte.
    while (i + 8 <= size && end - out >= 16 && ascii8(s + i)) {
      for (int k = 0; k < 8; ++k) {
        out[2 * k] = s[i + k];
        out[2 * k + 1] = 0;
      }
      out += 16;
      i += 8;
    }
    while (i < size && s[i] < 0x80 && out < end) {
      out[0] = s[i++];
      out[1] = 0;
      out += 2;
    }
    if (i == size || out == end) break;
    const unsigned char lead = s[i];
    if (lead >= 0xF0) {  // a surrogate pair
      if (end - out < 4) break;
      const char32_t cp = (char32_t{lead & 0x07u} << 18) | (next(i + 1) << 12) |
                          (next(i + 2) << 6) | next(i + 3);
      put_u16le(out, static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      put_u16le(out + 2, static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
      out += 4;
      i += 4;
      continue;
    }
    char32_t cp;
    if (lead < 0xE0) {
      cp = (char32_t{lead & 0x1Fu} << 6) | next(i + 1);
      i += 2;
    } else {
      cp = (char32_t{lead & 0x0Fu} << 12) | (next(i + 1) << 6) | next(i + 2);
      i += 3;
    }
    put_u16le(out, static_cast<uint16_t>(cp));
    out += 2;
  }
  *units = static_cast<size_t>(out - start) / 2;
  return i;
}

// Writes nothing past the units: the slack goes unused.
void decode_with_slack(std::string_view text, uint8_t* out, size_t units) {
  [[maybe_unused]] size_t written;
  [[maybe_unused]] const size_t used = decode(text, out, units, &written);
  // Precondition: room for all of the text's units.
  assert(used == text.size() && written == units);
}

constexpr Utf8Implementation kPlain = {"plain", count_units, decode,
                                       decode_with_slack};

}  // namespace

const Utf8Implementation& plain_utf8() { return kPlain; }

}  // namespace stblc
