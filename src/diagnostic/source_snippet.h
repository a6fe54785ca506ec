// A place in a source, with the line it stands in, as a diagnostic shows
// it.

#ifndef STBLC_DIAGNOSTIC_SOURCE_SNIPPET_H_
#define STBLC_DIAGNOSTIC_SOURCE_SNIPPET_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace stblc {

struct SourceSnippet {
  uint64_t line = 0;    // from 1, counting line feeds
  uint64_t column = 0;  // from 1, in bytes after the last line feed
  // The line's bytes without its line break; for a very long line only a
  // window around the column, with cut_before and cut_after telling so.
  std::string text;
  size_t caret = 0;  // index in text of the byte at the column
  bool cut_before = false;
  bool cut_after = false;
};

}  // namespace stblc

#endif  // STBLC_DIAGNOSTIC_SOURCE_SNIPPET_H_
