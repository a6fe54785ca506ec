// PO files read into a Catalog.
//
// The whole syntax: entries of msgctxt, msgid, msgid_plural, msgstr and
// msgstr[N], strings continued over lines, comments ("# " translator, "#."
// extracted, "#:" references, "#," flags, "#|" previous msgctxt, msgid and
// msgid_plural), obsolete entries ("#~", "#~|") and the header entry (msgid
// "" without msgctxt), which becomes Catalog::po_header and
// po_header_comments, never an entry. Lines may end in CR LF; a UTF-8
// byte order mark at the start is skipped (offsets still count it).
//
// Strings: the escapes \n \t \r \\ \" \a \b \f \v, octal \N, \NN, \NNN and
// hex \xH, \xHH give their byte; any other backslash is an error. Texts
// must be UTF-8 once decoded: the header's charset must be UTF-8 (or
// ASCII, or a template's "CHARSET"), and invalid UTF-8 is an error at its
// byte.
//
// An entry's fields: key = msgctxt when there is one, else msgid; source =
// msgid; text = msgstr and has_text = !msgstr.empty(); note = its "#."
// lines joined by "\n"; offset = the byte its first line starts at. A
// plural entry has has_text when every msgstr[N] is non-empty, and the text
// join_po_plurals() gives it.
//
// Errors stop the reading (the first one, at the byte of the fault):
// unterminated strings, bad escapes (at the backslash), keywords missing or
// out of order, msgstr[N] out of sequence, junk on a line, another charset,
// invalid UTF-8, a second header. A key given twice (outside obsolete
// entries) is a warning at the second entry; both stay in the catalog, and
// the later wins in a compiled table.

#ifndef STBLC_CONVERT_PO_READER_H_
#define STBLC_CONVERT_PO_READER_H_

#include <functional>
#include <string_view>

#include "convert/catalog.h"

namespace stblc {

// read_po_entries() then join_po_plurals(): what the compiler reads. The
// catalog's target_language, when the caller sets it, is the language for
// plural forms of a file whose header names none (a "Language:" line
// replaces it).
CatalogRead read_po(std::string_view bytes, Catalog* catalog);

// The syntax alone: every field but the text of plural entries (empty), for
// conversions that keep the forms as they are (msgstr_plural). Replaces
// catalog's entries and PO header; keeps its languages unless the header
// has a "Language:" line.
CatalogRead read_po_entries(std::string_view bytes, Catalog* catalog);

// The compiler's reading, for catalogs of millions of entries: every entry
// read and checked as read_po() reads it, but none kept. Each entry a table
// takes (as entries_to_compile() picks them: a text, neither fuzzy nor
// obsolete; plural entries joined by the Plural-Forms of a header that
// comes before them) is given to on_entry in file order, valid during the
// call; *skipped counts the fuzzy ones. language is the plural forms'
// language when the header names none. Keys given twice are not warned
// of here: the table tells them, by its own rule of keys.
CatalogRead read_po_for_table(
    std::string_view bytes, std::string_view language,
    const std::function<void(const CatalogEntry&)>& on_entry, size_t* skipped);

// Gives each translated plural entry (has_text, not obsolete) the message
// that joins its forms, {count, plural, one {...} other {...}}, by the
// header's Plural-Forms (else nplurals=2; plural=n != 1) and the CLDR
// cardinal categories of catalog->target_language (see po_plural.h). An
// entry with another number of forms than nplurals, or an expression
// that does not map forms to categories one to one, is an error at the
// first such entry (fuzzy entries, which are not compiled, keep an empty
// text instead). Formatting the text with count = n gives msgstr[plural(n)]
// for every integer n.
CatalogRead join_po_plurals(Catalog* catalog);

}  // namespace stblc

#endif  // STBLC_CONVERT_PO_READER_H_
