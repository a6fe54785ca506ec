// Markup in texts, and how a translation's differs from its base's.

#ifndef STBLC_CHECK_MARKUP_H_
#define STBLC_CHECK_MARKUP_H_

#include <string>
#include <string_view>
#include <vector>

#include "check/rules.h"

namespace stblc {

// Markup tags: <b>, </b>, <br/>, <color=#FF0000>, <size=12>: '<', an
// optional '/', a letter, then up to 64 units without '<' or '>', then '>'.
std::vector<std::u16string> find_markup(std::u16string_view text);

// Appends a markup finding when the tags of the two texts differ.
void markup_findings(std::u16string_view base, std::u16string_view translation,
                     std::vector<TextFinding>* findings);

}  // namespace stblc

#endif  // STBLC_CHECK_MARKUP_H_
