// The ways this build converts UTF-16LE to UTF-8: plain code one code point
// at a time, and block code that takes runs of ASCII (and of two-byte
// forms) several units at a time, a word at a time on any processor and
// with SSE2 on x86-64. The functions of utf16_to_utf8.h use the best one,
// chosen once; tests and benchmarks name each, so that every one is
// checked and measured alike.

#ifndef STBLC_READER_UTF16_TO_UTF8_IMPLEMENTATION_H_
#define STBLC_READER_UTF16_TO_UTF8_IMPLEMENTATION_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace stblc {

// Each works on `length` UTF-16LE units at `units` (two bytes each, any
// alignment); surrogate pairs are combined and an unpaired surrogate
// becomes U+FFFD.
struct Utf16To8Implementation {
  const char* name;
  // The longest run of whole code points from the start whose UTF-8 fits
  // in `room` bytes, into out; returns the bytes written and in *consumed
  // the units they came from. Writes nothing past them.
  size_t (*convert)(const uint8_t* units, size_t length, char* out, size_t room,
                    size_t* consumed);
  // The bytes of UTF-8 the whole text needs.
  size_t (*count)(const uint8_t* units, size_t length);
};

// Those this build holds, the plain one first and the best last (in static
// storage: the C interface's allocations are all its tables').
std::span<const Utf16To8Implementation* const> utf16_to_utf8_implementations();
const Utf16To8Implementation& plain_utf16_to_utf8();
const Utf16To8Implementation& best_utf16_to_utf8();

}  // namespace stblc

#endif  // STBLC_READER_UTF16_TO_UTF8_IMPLEMENTATION_H_
