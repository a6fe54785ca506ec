// Pseudo-translation: a source's texts changed the way a translation
// would change them, in a form anyone can still read, so that a program
// run with it shows which texts are not translatable (left plain), which
// layouts clip longer texts (the brackets' end missing) and which fonts
// lack accented letters, before any translator is paid.
//
//   accents      every ASCII letter becomes an accented one of the same
//                case (a -> á, S -> Š)
//   expand=N     each text (each variant of a message) about N percent
//                longer, by accented filler words after its last word
//   brackets     the whole text between '[' and ']'
//   bidi         each word between RIGHT-TO-LEFT OVERRIDE and POP
//                DIRECTIONAL FORMATTING (U+202E, U+202C): shown reversed,
//                as a right-to-left layout would place it
//
// What a program reads in a text stays as it was, byte for byte:
// placeholders (printf, braces, numbered: check/placeholders.h), markup
// tags (`<b>`, `</a>`, `<br/>`), backslash escapes (`\n`, `\u00e9`),
// character references (`&amp;`), and in a message (message_format.h)
// everything but the text of its variants and outside its arguments:
// names, types, keywords, offsets, `#`. So the pseudo-translation compiles
// and formats as its source does.

#ifndef STBLC_CONVERT_PSEUDO_H_
#define STBLC_CONVERT_PSEUDO_H_

#include <string>
#include <string_view>

#include "convert/catalog.h"

namespace stblc {

struct PseudoOptions {
  bool accents = true;
  int expand = 40;  // percent; 0: no filler
  bool brackets = true;
  bool bidi = false;
};

// Parses the value of --pseudo=: a comma-separated list of accents,
// brackets, bidi and expand=N (N from 0 to 1000); given, it replaces the
// defaults: "accents" alone is accents only. Empty (plain --pseudo): the
// defaults. False with *why worded on a part it does not know.
bool parse_pseudo_options(std::string_view value, PseudoOptions* options,
                          std::string* why);

// The pseudo-translation of a UTF-8 text. Bytes that are not UTF-8 are
// kept as they are, and never changed.
std::string pseudo_text(std::string_view text, const PseudoOptions& options);

// Every entry of catalog pseudo-translated: its text becomes the pseudo
// text of its source (else of its text), which becomes its source; PO's
// plural forms likewise (msgstr[0] from msgid, the others from
// msgid_plural); the fuzzy flag and any state dropped, since the result is
// complete.
void pseudo_translate(Catalog* catalog, const PseudoOptions& options);

}  // namespace stblc

#endif  // STBLC_CONVERT_PSEUDO_H_
