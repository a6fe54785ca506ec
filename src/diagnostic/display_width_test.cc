// display_width() against ICU, code point by code point.

#include "diagnostic/display_width.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace stblc {
namespace {

// Follows the header's rule from ICU's data: category Mn, Me or Cf gives 0 before the East Asian
// width is looked at, so a wide combining mark counts 0; W or F gives 2, and every other class,
// ambiguous included, gives 1.
int icu_width(UChar32 c) {
  const int type = u_charType(c);
  if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
      type == U_FORMAT_CHAR) {
    return 0;
  }
  const int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

TEST(DisplayWidth, AgreesWithIcuOnEveryCodePoint) {
  int differing = 0;
  // All 0x110000 code points are checked, surrogates and unassigned ones included.
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    const int want = icu_width(c);
    const int got = display_width(static_cast<char32_t>(c));
    // Only the first 20 differences are reported one by one; the count goes on, so the check below
    // gives the total.
    if (got != want && ++differing <= 20) {
      ADD_FAILURE() << "U+" << std::hex << std::uppercase << c << ": " << got
                    << ", ICU " << want;
    }
  }
  // Names the Unicode version of ICU's tables beside the total.
  EXPECT_EQ(differing, 0) << "Unicode " << U_UNICODE_VERSION;
}

}  // namespace
}  // namespace stblc
