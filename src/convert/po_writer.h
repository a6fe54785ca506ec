// A Catalog written as a PO file that gettext's msgfmt --check accepts.
//
// The header: Catalog::po_header when there is one, with its comments,
// else a minimal one (MIME-Version, Content-Type text/plain; charset=UTF-8,
// Content-Transfer-Encoding 8bit, and Language when target_language is
// known). Then every entry in order: translator comments ("# "), the note
// ("#.", a line each), references ("#:"), flags ("#,"), previous
// msgctxt/msgid/msgid_plural ("#|"), msgctxt, msgid, msgid_plural, msgstr
// or msgstr[N]; obsolete entries with "#~".
//
// An entry read from PO (a msgid or a msgctxt) is written as read. Any
// other (a tagged source's, an XLIFF unit's) gets msgctxt = key; with a
// source, msgid = source and msgstr = text (empty when untranslated);
// without one (a monolingual file), msgid = msgstr = text; and the flag
// c-format when its msgid holds printf conversions.
//
// Strings keep every byte: \\ \" \n \r \t, other control bytes as octal
// \NNN; a string holding line breaks is split after each "\n" over lines.

#ifndef STBLC_CONVERT_PO_WRITER_H_
#define STBLC_CONVERT_PO_WRITER_H_

#include <string>

#include "convert/catalog.h"

namespace stblc {

std::string write_po(const Catalog& catalog);

}  // namespace stblc

#endif  // STBLC_CONVERT_PO_WRITER_H_
