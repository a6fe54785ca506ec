// Tagged sources read into a Catalog, for stblconv: the pairs
//   <KEY>key</KEY> ... <STR>text</STR>
// found by the compiler's own pair rule (scan/pair_finder.h), so that a
// file reads here as stblc reads it, and each pair's note: the comment
// before it.

#ifndef STBLC_CONVERT_TAGGED_READER_H_
#define STBLC_CONVERT_TAGGED_READER_H_

#include <string>
#include <string_view>

#include "convert/catalog.h"

namespace stblc {

// Appends the pairs of bytes to catalog->entries in order: the key, the
// text's bytes exactly as they stand (CR LF kept; has_text false for an
// empty text) and the note, the bytes between the previous pair's </STR>
// (or the file's start) and this pair's <KEY>: without white space around
// them, a CR at each line's end dropped, and of each line's leading
// comment mark (`#` or `//`, after spaces or tabs) and one space after it
// removed. Reading stops at the first zero byte, with a warning where
// bytes follow it. The first malformed pair is the error, at the offset
// and in the words stblc gives it; a key without a <STR> before the next
// <KEY> is warned of.
CatalogRead read_tagged(std::string_view bytes, Catalog* catalog);

// The note of the comment bytes between two pairs, as read_tagged() takes
// it.
std::string note_of_comment(std::string_view between);

}  // namespace stblc

#endif  // STBLC_CONVERT_TAGGED_READER_H_
