#include "scan/pair_finder.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace stblc {
namespace {

constexpr size_t kNone = std::string_view::npos;

// What a walk over bytes outside pairs notes of the other '<' bytes it
// passes on the way to its tag.
struct GapNotes {
  NearTags* near;     // counts the near tags
  size_t* first_key;  // the first exact <KEY>, where that matters; or null
};

// Out of line: the '<' bytes of a well-formed source all open its tags, so
// this is seldom called, and the walk stays small enough to inline.
[[gnu::noinline]] void note(const GapNotes& gap, std::string_view source,
                            size_t at) {
  if (gap.first_key && *gap.first_key == kNone &&
      source.substr(at).starts_with(kKeyOpen)) {
    *gap.first_key = at;
  } else if (near_tag_length(source, at) != 0) {
    if (gap.near->count++ == 0) gap.near->first = at;
  }
}

// The first `tag` at or after `from`, visiting each '<' on the way once;
// kNone if there is none, or if `stop` comes first. With gap, the bytes
// walked over lie outside pairs, and the other '<' bytes are noted.
[[gnu::always_inline]] inline size_t next_tag(std::string_view source,
                                              size_t from, std::string_view tag,
                                              std::string_view stop = {},
                                              const GapNotes* gap = nullptr) {
  const char* data = source.data();
  while (const void* found =
             std::memchr(data + from, '<', source.size() - from)) {
    const size_t at = static_cast<const char*>(found) - data;
    const std::string_view rest = source.substr(at);
    if (rest.starts_with(tag)) return at;
    if (!stop.empty() && rest.starts_with(stop)) return kNone;
    if (gap) note(*gap, source, at);
    from = at + 1;
  }
  return kNone;
}

enum class Plain { kPair, kNoKey, kOther };

// A pair whose key and text hold no tag of their own kind, found in one walk
// over the '<' bytes instead of one search per tag (a third of the
// searches). kNoKey when no <KEY> follows, which ends the pairs; kOther for
// anything else, which the tag-by-tag search decides. The walks before
// the <KEY> and between </KEY> and <STR> note what they pass into near.
Plain find_plain_pair(std::string_view source, size_t cursor, PairTags* tags,
                      NearTags* near) {
  tags->stray_key = kNone;
  const GapNotes before_key{near, nullptr};
  const GapNotes before_text{near, &tags->stray_key};
  tags->key_tag =
      next_tag(source, cursor, kKeyOpen, {}, near ? &before_key : nullptr);
  if (tags->key_tag == kNone) return Plain::kNoKey;
  const size_t key_start = tags->key_tag + kKeyOpen.size();
  tags->key_end = next_tag(source, key_start, kKeyClose, kKeyOpen);
  if (tags->key_end == kNone || tags->key_end == key_start) {
    return Plain::kOther;
  }
  tags->str_tag = next_tag(source, tags->key_end + kKeyClose.size(), kStrOpen,
                           {}, near ? &before_text : nullptr);
  if (tags->str_tag == kNone) return Plain::kOther;
  tags->text_end =
      next_tag(source, tags->str_tag + kStrOpen.size(), kStrClose, kStrOpen);
  return tags->text_end != kNone ? Plain::kPair : Plain::kOther;
}

}  // namespace

size_t end_of(std::string_view source) {
  size_t end = source.size();
  if (source.ends_with('\n')) --end;
  if (source.substr(0, end).ends_with('\r')) --end;
  return end;
}

// find_pair() comes here only for a malformed pair, so each scan takes
// this path once.
PairSearch find_pair_by_rule(std::string_view source, size_t cursor,
                             PairTags* tags, PairError* error) {
  auto fail = [error](ScanErrorKind kind, std::string_view key, size_t offset,
                      size_t opened = kNone) {
    *error = PairError{kind, key, offset, opened};
    return PairSearch::kError;
  };
  tags->stray_key = kNone;
  tags->key_tag = source.find(kKeyOpen, cursor);
  if (tags->key_tag == kNone) return PairSearch::kEnd;
  const size_t key_start = tags->key_tag + kKeyOpen.size();

  tags->key_end = source.find(kKeyClose, key_start);
  if (tags->key_end == kNone) {
    return fail(ScanErrorKind::kUnterminatedKey, {}, end_of(source),
                tags->key_tag);
  }
  const size_t next_key_tag = source.find(kKeyOpen, key_start);
  if (next_key_tag < tags->key_end) {
    return fail(ScanErrorKind::kBleedingKey,
                source.substr(key_start, next_key_tag - key_start),
                next_key_tag, tags->key_tag);
  }
  if (tags->key_end == key_start) {
    return fail(ScanErrorKind::kEmptyKey, {}, tags->key_tag);
  }
  const std::string_view key =
      source.substr(key_start, tags->key_end - key_start);

  // The first <STR> anywhere further on opens this key's text, even past
  // later <KEY> tags.
  tags->str_tag = source.find(kStrOpen, tags->key_end + kKeyClose.size());
  if (tags->str_tag == kNone) {
    return fail(ScanErrorKind::kKeyWithoutEntry, key, tags->key_tag);
  }
  if (const size_t stray = source.find(kKeyOpen, tags->key_end);
      stray < tags->str_tag) {
    tags->stray_key = stray;
  }
  const size_t text_start = tags->str_tag + kStrOpen.size();
  tags->text_end = source.find(kStrClose, text_start);
  if (tags->text_end == kNone) {
    return fail(ScanErrorKind::kUnterminatedString, key, end_of(source),
                tags->str_tag);
  }
  const size_t next_str_tag = source.find(kStrOpen, text_start);
  if (next_str_tag < tags->text_end) {
    return fail(ScanErrorKind::kBleedingString, key, next_str_tag,
                tags->str_tag);
  }
  return PairSearch::kPair;
}

PairSearch find_pair(std::string_view source, size_t cursor, PairTags* tags,
                     PairError* error, NearTags* near) {
  switch (find_plain_pair(source, cursor, tags, near)) {
    case Plain::kPair:
      return PairSearch::kPair;
    case Plain::kNoKey:
      return PairSearch::kEnd;
    case Plain::kOther:
      break;
  }
  return find_pair_by_rule(source, cursor, tags, error);
}

size_t near_tag_length(std::string_view source, size_t at) {
  const auto blank = [&](size_t i) {
    return i < source.size() && (source[i] == ' ' || source[i] == '\t');
  };
  const auto lower = [&](size_t i) {
    return i < source.size() ? static_cast<char>(source[i] | 0x20) : '\0';
  };
  size_t i = at + 1;
  while (blank(i)) ++i;
  if (i < source.size() && source[i] == '/') ++i;
  while (blank(i)) ++i;
  const bool key =
      lower(i) == 'k' && lower(i + 1) == 'e' && lower(i + 2) == 'y';
  const bool str =
      lower(i) == 's' && lower(i + 1) == 't' && lower(i + 2) == 'r';
  if (!key && !str) return 0;
  i += 3;
  while (blank(i)) ++i;
  if (i >= source.size() || source[i] != '>') return 0;
  const std::string_view tag = source.substr(at, i + 1 - at);
  const bool exact = tag == kKeyOpen || tag == kKeyClose || tag == kStrOpen ||
                     tag == kStrClose;
  return exact ? 0 : tag.size();
}

PairFinder::PairFinder(std::string_view source)
    : source_(source), lines_(source) {}

PairSearch PairFinder::next_pair(Pair* pair, PairError* error) {
  assert(!ended_);  // nothing is asked after the end or an error
  PairTags tags;
  const PairSearch found =
      cursor_ < source_.size()
          ? find_pair(source_, cursor_, &tags, error, &near_tags_)
          : PairSearch::kEnd;
  if (found != PairSearch::kPair) {
    ended_ = true;
    return found;
  }
  cursor_ = tags.text_end + kStrClose.size();
  const size_t key_start = tags.key_tag + kKeyOpen.size();
  const size_t text_start = tags.str_tag + kStrOpen.size();
  uint64_t line;
  uint64_t column;
  lines_.position(tags.key_tag, &line, &column);
  const auto saturated = [](uint64_t n) {
    return static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX));
  };
  *pair = Pair{source_.substr(key_start, tags.key_end - key_start),
               source_.substr(text_start, tags.text_end - text_start),
               tags.key_tag,
               saturated(line),
               saturated(column),
               tags.stray_key};
  return PairSearch::kPair;
}

}  // namespace stblc
