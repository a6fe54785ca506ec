// A Catalog written as a tagged source: each entry as
//
//   # its note, a line each
//   <KEY>key</KEY>
//   <STR>text</STR>
//
// so that read_tagged() (and stblc) gives back the same keys, texts and
// notes, byte for byte.

#ifndef STBLC_CONVERT_TAGGED_WRITER_H_
#define STBLC_CONVERT_TAGGED_WRITER_H_

#include <string>

#include "convert/catalog.h"

namespace stblc {

// Writes catalog's entries in order to *out (replacing what it held): the
// text of each (empty where it has none), its note as comment lines. A key
// or text the tagged syntax cannot hold is an error naming the key, in
// *why (offset: the entry's), with false: an empty key, a key holding
// <KEY> or </KEY>, a text holding <STR> or </STR>, a note holding <KEY>,
// or any of them a zero byte. A tagged note keeps no white space at its
// end other than line breaks, and no CR before a line break: those of a
// note are dropped (a note is for people); everything else of it is kept.
// Precondition: out and why are not null.
bool write_tagged(const Catalog& catalog, std::string* out,
                  ConvertProblem* why);

}  // namespace stblc

#endif  // STBLC_CONVERT_TAGGED_WRITER_H_
