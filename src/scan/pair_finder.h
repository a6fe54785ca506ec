// The pair rule: finds the tagged pairs of a source one after another,
//   <KEY>key</KEY> ... <STR>text</STR>
// each with its place, and what the bytes between them hold that looks like
// a mistake. A malformed pair comes back as a value naming what is wrong
// and where; nothing is printed.

#ifndef STBLC_SCAN_PAIR_FINDER_H_
#define STBLC_SCAN_PAIR_FINDER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scan/line_tracker.h"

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

enum class ScanErrorKind {
  // Malformed pairs, in the order the pair rule checks for them.
  kUnterminatedKey,     // a <KEY> without any later </KEY>
  kBleedingKey,         // another <KEY> before the key's </KEY>
  kEmptyKey,            // nothing between <KEY> and </KEY>
  kKeyWithoutEntry,     // no <STR> after the key's </KEY>
  kUnterminatedString,  // a <STR> without any later </STR>
  kBleedingString,      // another <STR> before the text's </STR>
  // Well-formed, but beyond what an STBL file can hold: the scanner's.
  kTextTooLong,
  kTooManyEntries,
  // Not valid in the table's encoding: the scanner's.
  kInvalidUtf8,
};

// True for the six malformed-pair errors, false for the table's limits.
inline bool is_syntax_error(ScanErrorKind kind) {
  return kind != ScanErrorKind::kTextTooLong &&
         kind != ScanErrorKind::kTooManyEntries &&
         kind != ScanErrorKind::kInvalidUtf8;
}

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
// into it, and tags->stray_key is found; on kError the count is incomplete.
PairSearch find_pair(std::string_view source, size_t cursor, PairTags* tags,
                     PairError* error, NearTags* near = nullptr);

// The pair rule stated plainly: each tag searched for afresh from where the
// rule says, nothing remembered. find_pair() gives the same result and
// tags, in one walk over the '<' bytes instead of one search per tag; the
// tests and the benchmark hold it to this. Counts no near tags.
PairSearch find_pair_by_rule(std::string_view source, size_t cursor,
                             PairTags* tags, PairError* error);

// A well-formed pair. Its text may be empty: what that means is the
// scanner's to decide.
struct Pair {
  std::string_view key;
  std::string_view text;
  size_t key_tag;  // offset of the pair's <KEY>
  // Line and column (from 1) of the <KEY>, each saturated at UINT32_MAX.
  uint32_t line;
  uint32_t column;
  // A <KEY> between the key's </KEY> and its <STR>, whose pair this text
  // would have been; npos when there is none.
  size_t stray_key;
};

// The pairs of one source in order, from a cursor that moves past each.
class PairFinder {
 public:
  // The source must outlive the finder. A zero byte is a byte like any
  // other here: the scanned text ends at the first one, where the caller
  // cuts it.
  explicit PairFinder(std::string_view source);

  // kPair and the next pair, kEnd when no <KEY> follows, or kError and the
  // malformed pair. Nothing may be asked after kEnd or kError.
  PairSearch next_pair(Pair* pair, PairError* error);

  // The near tags outside the pairs found so far (and after the last pair,
  // once kEnd has come).
  const NearTags& near_tags() const { return near_tags_; }

 private:
  std::string_view source_;
  size_t cursor_ = 0;  // where the search for the next <KEY> starts
  bool ended_ = false;
  LineTracker lines_;  // the line and column of each pair
  NearTags near_tags_;
};

// Where an unterminated key or text is said to end: the end of the source,
// before its last line break if it ends with one, so that the place shown
// is the end of the last line.
size_t end_of(std::string_view source);

}  // namespace stblc

#endif  // STBLC_SCAN_PAIR_FINDER_H_
