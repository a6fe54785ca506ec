// The ways this build counts and decodes UTF-8: plain code everywhere, and
// vector code where the processor has it. The functions of text_encoding.h
// use the best one the processor runs, chosen once; tests and benchmarks
// name each, so that every one is checked and measured alike.

#ifndef STBLC_FORMAT_UTF8_IMPLEMENTATION_H_
#define STBLC_FORMAT_UTF8_IMPLEMENTATION_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "format/text_encoding.h"

namespace stblc {

// Each does what the function of text_encoding.h of the same name says.
struct Utf8Implementation {
  const char* name;
  Utf8Count (*count_units)(std::string_view text);
  size_t (*decode)(std::string_view text, uint8_t* out, size_t room,
                   size_t* units);
  void (*decode_with_slack)(std::string_view text, uint8_t* out, size_t units);
};

// Those the processor runs, the plain one first and the best last.
const std::vector<const Utf8Implementation*>& utf8_implementations();
const Utf8Implementation& best_utf8();

}  // namespace stblc

#endif  // STBLC_FORMAT_UTF8_IMPLEMENTATION_H_
