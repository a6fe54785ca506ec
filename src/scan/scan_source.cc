#include "scan_source.h"

#include <algorithm>
#include <cstring>

#include "pair_stream.h"

namespace stblc {
namespace {

// How far the scan moves on between two releases of what lies behind it.
constexpr size_t kReleaseStep = size_t{8} << 20;
// How many pairs ahead index slots are fetched.
constexpr size_t kPrefetchAhead = 16;

std::string quoted(std::string_view s) {
  std::string out = "'";
  out.append(s);
  out.push_back('\'');
  return out;
}

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first place of a mistake that is warned of once per source.
struct FirstOf {
  size_t at = std::string_view::npos;
  std::string_view what;
  uint64_t count = 0;
  void saw(size_t offset, std::string_view bytes, uint64_t n = 1) {
    if (count == 0) at = offset, what = bytes;
    count += n;
  }
};

}  // namespace

bool is_syntax_error(ScanErrorKind kind) {
  return kind != ScanErrorKind::kTextTooLong &&
         kind != ScanErrorKind::kTooManyEntries;
}

std::string scan_error_message(const ScanError& error) {
  const std::string key = quoted(error.key);
  switch (error.kind) {
    case ScanErrorKind::kUnterminatedKey:
      return "Unterminated key found!\n";
    case ScanErrorKind::kBleedingKey:
      return "Bleeding key " + key + " found!\n";
    case ScanErrorKind::kEmptyKey:
      return "Empty key found!\n";
    case ScanErrorKind::kKeyWithoutEntry:
      return "Key " + key + " has no entry!\n";
    case ScanErrorKind::kUnterminatedString:
      return "Unterminated string after key " + key + "!\n";
    case ScanErrorKind::kBleedingString:
      return "Bleeding string in key " + key + "!\n";
    case ScanErrorKind::kTextTooLong:
      return "Text of key " + key + " is longer than 4294967295 bytes!\n";
    case ScanErrorKind::kTooManyEntries:
      return "Too many entries: no room for key " + key +
             " (at most 4294967295)!\n";
  }
  return "Unknown scan error!\n";
}

ScanResult scan_buffer(std::string_view source, StringTable& table,
                       const ScanContext& context) {
  // Nothing after the first zero byte is ever looked at.
  const void* zero = std::memchr(source.data(), 0, source.size());
  const bool cut = zero && static_cast<const char*>(zero) + 1 <
                               source.data() + source.size();
  if (zero) {
    source = source.substr(0, static_cast<const char*>(zero) - source.data());
  }
  // For the lines that diagnostics show; pairs come with their positions.
  LineTracker lines(source);
  const uint32_t file = context.file;
  ScanResult result;
  auto fail = [&](ScanErrorKind kind, std::string_view key, size_t offset,
                  size_t opened = std::string_view::npos) {
    result.error =
        ScanError{kind, std::string(key), offset, lines.snippet(offset), {}};
    if (opened != std::string_view::npos) {
      result.error->opened = lines.snippet(opened);
    }
  };
  auto warn = [&](ScanWarning::Kind kind, std::string_view key, size_t at,
                  Origin previous = {}, uint64_t more = 0) {
    if (context.warn) {
      context.warn(ScanWarning{kind, key, previous, more, &lines, at});
    }
  };

  FirstOf near_tags;
  FirstOf keys_with_space;
  size_t released = 0;
  auto add = [&](const FoundPair& pair) {
    ++result.pairs;
    if (pair.stray_key != std::string_view::npos && context.warn) {
      ScanWarning warning{ScanWarning::Kind::kTextOfNextKey,
                          pair.key,
                          {},
                          0,
                          &lines,
                          pair.key_tag};
      warning.next_key_tag = pair.stray_key;
      context.warn(warning);
    }
    if (is_white_space(pair.key.front()) || is_white_space(pair.key.back())) {
      keys_with_space.saw(pair.key_tag, pair.key);
    }
    if (pair.text.empty()) {
      // Adds nothing; said when that leaves a text someone meant to blank.
      if (const StringEntry* kept = table.find(pair.hashes.key_hash)) {
        warn(ScanWarning::Kind::kEmptyTextKept, pair.key, pair.key_tag,
             kept->origin);
      }
      return true;
    }
    const AddResult added =
        table.put(pair.hashes, pair.text, Origin{file, pair.line, pair.column});
    switch (added.status) {
      case AddStatus::kAdded:
        break;
      case AddStatus::kReplaced:
        if (!added.same_key || added.previous.file == file) {
          warn(added.same_key ? ScanWarning::Kind::kKeyRedefined
                              : ScanWarning::Kind::kHashCollision,
               pair.key, pair.key_tag, added.previous);
        }
        break;
      case AddStatus::kTextTooLong:
        fail(ScanErrorKind::kTextTooLong, pair.key, pair.key_tag);
        return false;
      case AddStatus::kTooManyEntries:
        fail(ScanErrorKind::kTooManyEntries, pair.key, pair.key_tag);
        return false;
    }
    ++result.count;
    if (context.on_key) context.on_key(pair.key, pair.hashes.key_hash);
    if (context.release && pair.key_tag - released >= kReleaseStep) {
      context.release(pair.key_tag);
      released = pair.key_tag;
    }
    return true;
  };

  PairStream stream(source);
  for (;;) {
    const PairBatch& batch = stream.next();
    const std::vector<FoundPair>& pairs = batch.pairs;
    // Each pair's index slot is asked for a few pairs before it is needed,
    // and, once that has arrived, the entry of a key given before, so that
    // neither is waited for.
    for (size_t i = 0; i < std::min(kPrefetchAhead, pairs.size()); ++i) {
      table.prefetch(pairs[i].hashes.key_hash);
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
      if (i + kPrefetchAhead < pairs.size()) {
        table.prefetch(pairs[i + kPrefetchAhead].hashes.key_hash);
      }
      if (i + kPrefetchAhead / 2 < pairs.size()) {
        table.prefetch_entry(pairs[i + kPrefetchAhead / 2].hashes.key_hash);
      }
      if (!add(pairs[i])) return result;
    }
    if (batch.near_tags.count != 0) {
      const size_t at = batch.near_tags.first;
      near_tags.saw(at, source.substr(at, near_tag_length(source, at)),
                    batch.near_tags.count);
    }
    if (const auto& error = batch.error) {
      fail(error->kind, error->key, error->offset, error->opened);
      return result;
    }
    if (batch.last) break;
  }

  // The mistakes said once per source, in the order of their first places.
  FirstOf* summaries[] = {&near_tags, &keys_with_space};
  if (keys_with_space.at < near_tags.at) std::swap(summaries[0], summaries[1]);
  for (const FirstOf* summary : summaries) {
    if (summary->count == 0) continue;
    warn(summary == &near_tags ? ScanWarning::Kind::kNotATag
                               : ScanWarning::Kind::kKeyWithSpace,
         summary->what, summary->at, {}, summary->count - 1);
  }
  if (cut) warn(ScanWarning::Kind::kZeroByte, {}, source.size());
  return result;
}

SourceScan scan_source(StringTable& table, const char* path,
                       ScanContext context) {
  SourceScan scan;
  ReadResult read = read_source(path);
  scan.read_status = read.status;
  scan.read_error = read.error_number;
  if (read.status == ReadStatus::kRead) {
    SourceFile& file = read.file;
    context.release = [&file](size_t offset) { file.release_before(offset); };
    scan.size = file.bytes().size();
    scan.result = scan_buffer(file.bytes(), table, context);
  }
  return scan;
}

}  // namespace stblc
