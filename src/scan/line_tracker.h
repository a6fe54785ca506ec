// Line and column of byte offsets in a source, and the source line around
// them, for diagnostics. Offsets asked for in increasing order count the
// whole source once however many pairs it has; an offset before the last
// one asked for counts again from the start.

#ifndef STBLC_SCAN_LINE_TRACKER_H_
#define STBLC_SCAN_LINE_TRACKER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostic/source_snippet.h"

namespace stblc {

class LineTracker {
 public:
  explicit LineTracker(std::string_view source) : source_(source) {}

  // Line and column of offset.
  void position(size_t offset, uint64_t* line, uint64_t* column);
  // The same, with the line it stands in.
  SourceSnippet snippet(size_t offset);

 private:
  std::string_view source_;
  size_t counted_to_ = 0;  // line feeds before this offset are counted
  uint64_t line_ = 1;      // line of offset counted_to_
  size_t line_start_ = 0;  // where that line starts
};

}  // namespace stblc

#endif  // STBLC_SCAN_LINE_TRACKER_H_
