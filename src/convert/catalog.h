// What translators' files hold, as one model that every reader fills and
// every writer reads: tagged sources, PO and XLIFF 1.2 and 2.0. A
// conversion reads a file into a Catalog and writes the Catalog in another
// format; stblc compiles a Catalog's entries (key, text). Fields that only
// one format has are kept, so that a round trip through another format
// gives them back (a PO file's comments survive PO -> XLIFF -> PO).
//
// Texts are UTF-8 bytes as the file gives them after its own escapes are
// decoded (a tagged source's bytes as they are, CR LF included).

#ifndef STBLC_CONVERT_CATALOG_H_
#define STBLC_CONVERT_CATALOG_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace stblc {

// One unit of translation.
struct CatalogEntry {
  // The key the table finds the text by: a tagged source's <KEY>, a PO
  // entry's msgctxt (else its msgid), an XLIFF unit's id (1.2: resname
  // when present).
  std::string key;
  // The translation (tagged: the <STR>; PO: msgstr; XLIFF: the target, or
  // the source in a monolingual file). For a plural PO entry, the message
  // that joins the forms ({count, plural, one {...} other {...}}), which
  // only the compiler needs; writers use msgstr_plural.
  std::string text;
  bool has_text = true;  // false: untranslated (empty msgstr, no target)
  // Bilingual files: the base language's text (PO: msgid; XLIFF: source).
  std::string source;
  // For translators: a tagged source's comment before the pair, PO's
  // extracted comments ("#."), XLIFF's notes, one per line.
  std::string note;

  // PO's own, kept for round trips. msgctxt and msgid as written (the
  // key is derived from them).
  std::optional<std::string> msgctxt;
  std::string msgid;
  std::optional<std::string> msgid_plural;
  std::vector<std::string> msgstr_plural;        // msgstr[0], msgstr[1], ...
  std::vector<std::string> translator_comments;  // "# " lines, without "# "
  std::vector<std::string> references;           // "#:" lines' words
  std::vector<std::string> flags;                // "#," flags: fuzzy, c-format
  std::optional<std::string> previous_msgctxt;   // "#| msgctxt"
  std::optional<std::string> previous_msgid;     // "#| msgid"
  std::optional<std::string> previous_msgid_plural;
  bool obsolete = false;  // "#~" entries

  // XLIFF's own: the target's state (2.0: initial, translated, reviewed,
  // final; 1.2: new, needs-translation, translated, ...), empty if none.
  std::string state;

  // Where the entry starts in its file (bytes), for messages that name it.
  size_t offset = 0;

  bool fuzzy() const {
    for (const std::string& flag : flags) {
      if (flag == "fuzzy") return true;
    }
    return false;
  }
};

struct Catalog {
  // BCP 47 or POSIX names, empty when the file does not say.
  std::string source_language;
  std::string target_language;
  // PO: the header entry's msgstr (Content-Type, Plural-Forms, ...) and
  // the comments before it, kept whole for round trips.
  std::optional<std::string> po_header;
  std::vector<std::string> po_header_comments;  // whole lines, with "#"
  std::vector<CatalogEntry> entries;
};

// A fault in a file, located by byte offset (the caller turns it into
// line and column) and worded for people.
struct ConvertProblem {
  size_t offset = 0;
  std::string message;
};

// What reading a file gave: the catalog, warnings, and the first error
// (then the catalog is incomplete and must not be used). Readers return
// it: `CatalogRead read_po(std::string_view bytes, Catalog* catalog)`.
// (Not "ReadResult": format/file_bytes.h has that name for reading a
// file.)
struct CatalogRead {
  std::vector<ConvertProblem> warnings;
  std::optional<ConvertProblem> error;
  bool ok() const { return !error; }
};

// The entries a catalog gives the compiler, in file order: those with a
// text, neither fuzzy nor obsolete, and not in a state that says the
// target is not ready (XLIFF 2.0 `initial`; 1.2 `new`,
// `needs-translation`, or any `needs-*`). *skipped counts the entries with
// a text that were left out for being fuzzy or not ready (an empty
// translation falls back at run time, and is no news).
std::vector<const CatalogEntry*> entries_to_compile(const Catalog& catalog,
                                                    size_t* skipped);

}  // namespace stblc

#endif  // STBLC_CONVERT_CATALOG_H_
