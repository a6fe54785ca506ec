#include "message/syntax_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stblc {
namespace {

using Scan = size_t (*)(std::u16string_view, size_t);

// The implementations this build has: the plain one first.
std::vector<Scan> scans() {
#ifdef __SSE2__
  return {next_syntax_plain, next_syntax_vector};
#else
  return {next_syntax_plain};
#endif
}

// Each syntax unit, and units that differ from one in a single bit or
// byte, at every place of texts around the 8-unit blocks, found from
// every start by every implementation.
TEST(SyntaxScan, EveryPlaceAndStart) {
  const std::u16string syntax = u"'{}#";
  const std::u16string near = u"&z|\"\x2027\x237B\x7B00\x0123";  // not syntax
  for (const Scan scan : scans()) {
    for (size_t length = 0; length <= 26; ++length) {
      for (size_t at = 0; at <= length; ++at) {
        for (const char16_t c : syntax + near) {
          std::u16string text(length, u'a');
          if (at < length) text[at] = c;
          const bool found =
              at < length && syntax.find(c) != std::u16string::npos;
          for (size_t from = 0; from <= length; ++from) {
            const size_t want = found && from <= at ? at : length;
            ASSERT_EQ(scan(text, from), want)
                << "length " << length << " at " << at << " from " << from
                << " unit " << static_cast<int>(c);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace stblc
