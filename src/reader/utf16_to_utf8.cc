/*
 * Converts UTF-16LE bytes to UTF-8 through an interchangeable implementation. A plain one, going a
 * code point at a time, is listed with the block implementations, and the last one listed is the
 * default. The entry points take the implementation as an argument, so each listed one can run on
 * the same input.
 */
#include "reader/utf16_to_utf8.h"

#include <cassert>

#include "format/little_endian.h"
#include "reader/utf16_to_utf8_blocks.h"

namespace stblc {
namespace {

// A code point at a time, as the template of utf16_to_utf8.h converts
// other units: the reference that the block code must equal.
struct LittleEndianUnits {
  const uint8_t* bytes;
  char16_t operator[](size_t i) const { return get_u16le(bytes + 2 * i); }
};

size_t plain_convert(const uint8_t* units, size_t length, char* out,
                     size_t room, size_t* consumed) {
  const LittleEndianUnits in{units};
  size_t written = 0;
  size_t i = 0;
  while (i < length) {
    size_t next = i;
    const char32_t cp = next_code_point(in, length, &next);
    // The byte count follows the code point's range: a combined pair gives 4 bytes for two units,
    // and U+FFFD gives 3.
    const size_t n = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    // Stops before a code point that does not fit, so the output ends on a whole code point;
    // written never passes room, so the subtraction cannot wrap.
    if (room - written < n) break;
    encode_utf8(cp, out + written);
    written += n;
    i = next;
  }
  *consumed = i;
  return written;
}

size_t plain_count(const uint8_t* units, size_t length) {
  const LittleEndianUnits in{units};
  size_t needed = 0;
  for (size_t i = 0; i < length;) {
    const char32_t cp = next_code_point(in, length, &i);
    needed += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
  }
  return needed;
}

constexpr Utf16To8Implementation kPlain = {"plain", plain_convert, plain_count};

}  // namespace

const Utf16To8Implementation& plain_utf16_to_utf8() { return kPlain; }

std::span<const Utf16To8Implementation* const> utf16_to_utf8_implementations() {
  static const Utf16To8Implementation* const all[] = {
      &kPlain, &word_utf16_to_utf8(), sse2_utf16_to_utf8()};
  // Only two entries where the build lacks SSE2, so back() is never null.
  return {all, all[2] ? 3u : 2u};
}

const Utf16To8Implementation& best_utf16_to_utf8() {
  // SSE2 where built, else words; chosen once, on first use.
  static const Utf16To8Implementation& best =
      *utf16_to_utf8_implementations().back();
  return best;
}

size_t utf16le_to_utf8_into(const Utf16To8Implementation& how,
                            const uint8_t* units, size_t length, char* buffer,
                            size_t capacity) {
  assert(buffer || capacity == 0);
  assert(units || length == 0);
  if (capacity == 0) return how.count(units, length);
  // Room for all (three bytes a unit at most) converts in one pass; else
  // what fits is converted and the rest counted.
  size_t consumed;
  const size_t written =
      how.convert(units, length, buffer, capacity - 1, &consumed);
  buffer[written] = '\0';
  if (consumed == length) return written;
  return written + how.count(units + 2 * consumed, length - consumed);
}

std::string utf16le_to_utf8(const Utf16To8Implementation& how,
                            const uint8_t* units, size_t length) {
  assert(units || length == 0);
  // Three bytes a unit is enough, since a pair gives four bytes for two units.
  std::string out(3 * length, '\0');
  size_t consumed;
  out.resize(how.convert(units, length, out.data(), out.size(), &consumed));
  assert(consumed == length);
  return out;
}

}  // namespace stblc
