// A Catalog as XLIFF 1.2 or 2.0, UTF-8, one unit per entry in order.
//
// Languages: the catalog's; a language it does not know and the file must
// name is written "und" (read back as unknown). A file is bilingual when
// the catalog names a target language or an entry has a source; then a
// unit's source is entry.source (else its text) and its target the text
// where has_text; a monolingual file holds the texts as sources, no
// targets. A unit's id is its key where that is a short word of ASCII
// letters, digits, '.', '_', ':' and '-' used once; otherwise a made-up
// "uN" with the key as the unit's name (2.0) or resname (1.2). State: the
// entry's where the version has it, the other version's equivalent, else
// "translated" for a target ("initial"/"needs-review-translation" when
// fuzzy) and "initial" without one (2.0); a 1.2 target in state
// translated, signed-off or final is approved="yes" as well (1.2 tools
// take any other as fuzzy).
//
// Inline codes: placeholders (printf, braces, numbered; inside message
// syntax, those in the variants' texts, the syntax itself staying text for
// translators), and markup tags. A tag closed in the text and the closing
// tag make a pair: 2.0 <pc> whose dataRefStart and dataRefEnd name the
// tags in <originalData>, 1.2 <g> with the tags in our own attributes
// (stblc:start, stblc:end). A placeholder or a lone closing or
// self-closing tag: 2.0 <ph> (dataRef, equiv, disp), 1.2 <x> (equiv-text).
// Characters XML 1.0 cannot hold: 2.0 <cp hex>, 1.2 <x
// ctype="x-stblc-cp" equiv-text="HEX">; in ids, names, notes and other
// attributes they and invalid UTF-8 become U+FFFD. CR is written as &#13;
// and white space in attributes as references, so that all come back.
//
// PO's own fields ride in notes of a category (2.0) or from (1.2) of
// their own: po:msgctxt, po:msgid (a PO entry's, which the PO writer
// tells entries read from PO by; an empty po:msgid-is-source note where it
// is the source), po:msgid_plural,
// po:msgstr (one per form, in order), po:translator, po:reference,
// po:flag (one each), po:previous-msgctxt, po:previous-msgid,
// po:previous-msgid_plural, po:obsolete (with translate="no" on the
// unit); the header as the file's po:header and po:header-comment notes.
// entry.note is one plain note per line.

#ifndef STBLC_CONVERT_XLIFF_WRITER_H_
#define STBLC_CONVERT_XLIFF_WRITER_H_

#include <string>

#include "convert/catalog.h"

namespace stblc {

enum class XliffVersion { k12, k20 };

std::string write_xliff(const Catalog& catalog, XliffVersion version);

}  // namespace stblc

#endif  // STBLC_CONVERT_XLIFF_WRITER_H_
