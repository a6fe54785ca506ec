// Markup in texts, and how a translation's differs from its base's.
//
// A tag is '<', an optional '/', a letter, then up to 64 units without '<'
// or '>', then '>'; its name runs from the letter to the first white
// space, '=', '/' or '>', and compares without regard to ASCII case, as
// in HTML (`<B>` is `<b>`). Command-line help writes metavariables the
// same way (`<FILE>`, translated as `<FICHIER>`), so only tags that are
// markup count:
//   - a closing tag, `</b>` (a path such as `</a/b>` is no tag);
//   - a self-closing tag, `<br/>`;
//   - an opening tag that either text closes, `<note>` beside `</note>`;
//   - a known HTML or rich-text name where the base has a tag of that
//     name: `<br>`, `<p>`, and with an attribute `<color=#F00>`,
//     `<size=12>`, `<a href="x">` (markup.cc lists them).
// Addresses (`<https://example.org/>`, `<mailto:a@example.org>`) never.

#ifndef STBLC_CHECK_MARKUP_H_
#define STBLC_CHECK_MARKUP_H_

#include <string>
#include <string_view>
#include <vector>

#include "check/rules.h"

namespace stblc {

// The markup tags of one text on its own (the text as its own base), as
// written.
std::vector<std::u16string> find_markup(std::u16string_view text);

// Appends a markup finding when the markup tags of the two texts differ as
// multisets. Tags compare by name, then as written, except that white
// space before "/>", the kind of quotes and printf positions (`%1$s`) do
// not count.
void markup_findings(std::u16string_view base, std::u16string_view translation,
                     std::vector<TextFinding>* findings);

}  // namespace stblc

#endif  // STBLC_CHECK_MARKUP_H_
