#include "scan/line_tracker.h"

#include <algorithm>
#include <cstring>

namespace stblc {
namespace {

// How much of a long line is shown on each side of the column.
constexpr size_t kWindow = 80;

}  // namespace

void LineTracker::position(size_t offset, uint64_t* line, uint64_t* column) {
  offset = std::min(offset, source_.size());
  if (offset < counted_to_) {  // rare: a summary of a source, at its end
    counted_to_ = 0;
    line_ = 1;
    line_start_ = 0;
  }
  // Lines are short next to a pair, so one vectorised search per line feed
  // is the cheapest way to count them and to learn where the last one ends.
  const char* data = source_.data();
  const char* end = data + offset;
  for (const char* p = data + counted_to_;
       (p = static_cast<const char*>(std::memchr(p, '\n', end - p)));) {
    ++line_;
    line_start_ = static_cast<size_t>(++p - data);
  }
  counted_to_ = offset;
  *line = line_;
  *column = offset - line_start_ + 1;
}

SourceSnippet LineTracker::snippet(size_t offset) {
  SourceSnippet where;
  position(offset, &where.line, &where.column);
  offset = std::min(offset, source_.size());
  const char* data = source_.data();
  size_t from = std::max(line_start_, offset - std::min(offset, kWindow));
  size_t limit = std::min(source_.size(), offset + kWindow);
  // A window's edge falls between characters: a UTF-8 character cut in two
  // would be echoed as escapes.
  const auto continues = [data](size_t i) {
    return (static_cast<unsigned char>(data[i]) & 0xC0) == 0x80;
  };
  for (int k = 0;
       k < 3 && from > line_start_ && from < offset && continues(from); ++k) {
    ++from;
  }
  for (int k = 0;
       k < 3 && limit > offset && limit < source_.size() && continues(limit);
       ++k) {
    --limit;
  }
  const void* feed = std::memchr(data + offset, '\n', limit - offset);
  size_t to = feed ? static_cast<const char*>(feed) - data : limit;
  where.cut_before = from > line_start_;
  where.cut_after = !feed && limit < source_.size() && data[limit] != '\n';
  // A CR before the line feed belongs to the line break, not the line.
  if (feed && to > from && data[to - 1] == '\r') --to;
  where.text.assign(data + from, to - from);
  where.caret = offset - from;
  return where;
}

}  // namespace stblc
