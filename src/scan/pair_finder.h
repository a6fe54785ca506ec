// Finds the tagged pairs of a source one after another:
//   <KEY>key</KEY> ... <STR>text</STR>
// A malformed pair comes back as a value naming what is wrong and where;
// nothing is printed.

#ifndef STBLC_SCAN_PAIR_FINDER_H_
#define STBLC_SCAN_PAIR_FINDER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scan_source.h"

namespace stblc {

inline constexpr std::string_view kKeyOpen = "<KEY>";
inline constexpr std::string_view kKeyClose = "</KEY>";
inline constexpr std::string_view kStrOpen = "<STR>";
inline constexpr std::string_view kStrClose = "</STR>";

// Offsets of a pair's four tags in the source.
struct PairTags {
  size_t key_tag;   // <KEY>
  size_t key_end;   // </KEY>
  size_t str_tag;   // <STR>
  size_t text_end;  // </STR>
  // A <KEY> between </KEY> and <STR>: the pair whose text this key takes;
  // npos when there is none.
  size_t stray_key;
};

// A malformed pair: the scanner's error without its location text.
struct PairError {
  ScanErrorKind kind;
  std::string_view key;
  size_t offset;
  // The tag an unterminated or bleeding key or text left open; npos for
  // the other errors.
  size_t opened = std::string_view::npos;
};

// Tags written almost right, such as <Key>, </STR > or < KEY>: a '<', an
// optional '/', the letters of KEY or STR in any case, then '>', with
// spaces or tabs allowed around the letters, but not one of the four tags.
struct NearTags {
  size_t first = std::string_view::npos;  // offset of the first one
  uint64_t count = 0;
};

// The length of the near tag at source[at], or 0 if there is none there.
size_t near_tag_length(std::string_view source, size_t at);

enum class PairSearch { kPair, kEnd, kError };

// The first pair whose <KEY> lies at or after cursor: kPair with its tags,
// kEnd when no <KEY> follows, kError when that pair is malformed. With
// near, the near tags in the bytes outside pairs that the search passes
// (before the <KEY>, between </KEY> and <STR>, or to the end) are counted
// into it; on kError the count is incomplete.
PairSearch find_pair(std::string_view source, size_t cursor, PairTags* tags,
                     PairError* error, NearTags* near = nullptr);

// Where an unterminated key or text is said to end: the end of the source,
// before its last line break if it ends with one, so that the place shown
// is the end of the last line.
size_t end_of(std::string_view source);

}  // namespace stblc

#endif  // STBLC_SCAN_PAIR_FINDER_H_
