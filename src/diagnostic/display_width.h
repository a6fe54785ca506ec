// How many columns of a terminal a character takes, so that a caret can
// stand under the right one.

#ifndef STBLC_DIAGNOSTIC_DISPLAY_WIDTH_H_
#define STBLC_DIAGNOSTIC_DISPLAY_WIDTH_H_

namespace stblc {

// 2 for East Asian wide and fullwidth characters, 0 for combining marks
// and format characters (general categories Mn, Me, Cf), else 1. For a
// printable character, a code point up to U+10FFFF: controls are never
// echoed as they are.
int display_width(char32_t c);

}  // namespace stblc

#endif  // STBLC_DIAGNOSTIC_DISPLAY_WIDTH_H_
