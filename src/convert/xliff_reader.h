// XLIFF 1.2 and 2.0 (2.1 read as 2.0) into a Catalog, through expat.
//
// A unit's key is its resource name where it has one (1.2 trans-unit
// resname, 2.0 unit name), else its id; a unit without id is an error.
// The entry's text is the target; a unit without target in a file that
// names no target language and holds no target anywhere (a monolingual
// file) gives its source as the text, one in a bilingual file is
// untranslated (has_text false, source kept). A 2.0 unit's segments and
// ignorables join in order. Inline codes become the original text they
// stand for (2.0: originalData through dataRef, else equiv, else disp;
// 1.2: the native code inside bpt/ept/ph/it, equiv-text of x/bx/ex).
// The target's state is kept as written; notes join with "\n", except
// those of category (2.0) or from (1.2) "po:..." that carry a PO file's
// own fields (see xliff_writer.h). Duplicate keys are warnings.
//
// Safety: a DOCTYPE naming an external DTD and any entity declaration are
// refused before anything is expanded or read; expat reads no file.

#ifndef STBLC_CONVERT_XLIFF_READER_H_
#define STBLC_CONVERT_XLIFF_READER_H_

#include <string_view>

#include "convert/catalog.h"

namespace stblc {

// Appends the file's units to catalog->entries and sets its languages.
CatalogRead read_xliff(std::string_view bytes, Catalog* catalog);

}  // namespace stblc

#endif  // STBLC_CONVERT_XLIFF_READER_H_
