#include "scan/scan_source.h"

#include <algorithm>
#include <optional>

#include "format/hex.h"
#include "format/text_encoding.h"
#include "scan/pair_stream.h"
#include "table/hashed_adder.h"

namespace stblc {
namespace {

// How far the scan moves on between two releases of what lies behind it.
constexpr size_t kReleaseStep = size_t{8} << 20;
// How many pairs ahead index slots are fetched.
constexpr size_t kPrefetchAhead = 16;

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

// One scan's state: the table it adds to, the count, what it has to say.
class Scanner {
 public:
  // `text` is the source up to its first zero byte.
  Scanner(std::string_view text, StringTable& table, const ScanContext& context)
      : text_(text), adder_(table), context_(context), lines_(text) {}

  // Adds a batch of pairs in order; false when the table cannot take one.
  bool add_batch(const std::vector<HashedPair>& pairs);
  void fail(const PairError& error) {
    fail(error.kind, error.key, error.offset, error.opened);
  }
  void warn_of_utf16() { warn(ScanWarning::Kind::kUtf16Source, {}, 0); }
  // The warnings said once per source, after its last pair.
  void finish(const NearTags& near_tags, bool cut_at_zero);

  const ScanResult& result() const { return result_; }

 private:
  bool add(const HashedPair& found);
  void fail(ScanErrorKind kind, std::string_view key, size_t offset,
            size_t opened = std::string_view::npos);
  void warn(ScanWarning::Kind kind, std::string_view key, size_t at,
            Origin previous = {}, uint64_t more = 0, size_t next_key = 0);

  std::string_view text_;
  HashedAdder adder_;
  const ScanContext& context_;
  // For the lines that diagnostics show. The pairs carry their own line
  // and column, counted where they are found (on the search thread, for a
  // large source), but a diagnostic also shows the line's text, and this
  // counts only up to what is shown: warnings and errors are few.
  LineTracker lines_;
  ScanResult result_;
  FirstOf keys_with_space_;
  FirstOf utf8_texts_;
  size_t released_ = 0;  // the offset before which memory was released
};

bool Scanner::add_batch(const std::vector<HashedPair>& pairs) {
  // Each pair's index slot is asked for a few pairs before it is needed,
  // and, once that has arrived, the entry of a key given before, so that
  // neither is waited for.
  const size_t n = pairs.size();
  for (size_t i = 0; i < std::min(kPrefetchAhead, n); ++i) {
    adder_.prefetch_slot(pairs[i].hashes.key_hash);
  }
  for (size_t i = 0; i < n; ++i) {
    if (i + kPrefetchAhead < n) {
      adder_.prefetch_slot(pairs[i + kPrefetchAhead].hashes.key_hash);
    }
    if (i + kPrefetchAhead / 2 < n) {
      adder_.prefetch_entry(pairs[i + kPrefetchAhead / 2].hashes.key_hash);
    }
    if (!add(pairs[i])) return false;
  }
  return true;
}

bool Scanner::add(const HashedPair& found) {
  const Pair& pair = found.pair;
  ++result_.pairs;
  if (pair.stray_key != std::string_view::npos) {
    warn(ScanWarning::Kind::kTextOfNextKey, pair.key, pair.key_tag, {}, 0,
         pair.stray_key);
  }
  if (is_white_space(pair.key.front()) || is_white_space(pair.key.back())) {
    keys_with_space_.saw(pair.key_tag, pair.key);
  }
  if (found.holds_utf8) {
    utf8_texts_.saw(pair.key_tag, pair.key);
  }
  // An empty text adds nothing; said when that leaves a text that someone
  // perhaps meant to blank.
  if (pair.text.empty()) {
    if (const StringEntry* kept = adder_.find(found.hashes.key_hash)) {
      warn(ScanWarning::Kind::kEmptyTextKept, pair.key, pair.key_tag,
           kept->origin);
    }
    return true;
  }
  const AddResult added =
      adder_.add(found.hashes, pair.text,
                 Origin{context_.file, pair.line, pair.column}, found.utf8);
  switch (added.status) {
    case AddStatus::kAdded:
      break;
    case AddStatus::kReplaced:
      // Across files a key given again is the intended override.
      if (!added.same_key || added.previous.file == context_.file) {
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
    case AddStatus::kInvalidText: {
      const size_t at = static_cast<size_t>(pair.text.data() - text_.data()) +
                        added.invalid.offset;
      fail(ScanErrorKind::kInvalidUtf8, pair.key, at);
      std::string& shown = result_.error->bytes;
      for (size_t i = 0; i < added.invalid.length; ++i) {
        if (i) shown += ' ';
        shown += hex(static_cast<uint8_t>(text_[at + i]), 2);
      }
      return false;
    }
  }
  ++result_.count;
  if (context_.release && pair.key_tag - released_ >= kReleaseStep) {
    context_.release(pair.key_tag);
    released_ = pair.key_tag;
  }
  return true;
}

void Scanner::finish(const NearTags& near_tags, bool cut_at_zero) {
  FirstOf near;
  if (near_tags.count != 0) {
    const size_t at = near_tags.first;
    near.saw(at, text_.substr(at, near_tag_length(text_, at)), near_tags.count);
  }
  // In the order of their first places.
  std::pair<const FirstOf*, ScanWarning::Kind> summaries[] = {
      {&near, ScanWarning::Kind::kNotATag},
      {&keys_with_space_, ScanWarning::Kind::kKeyWithSpace},
      {&utf8_texts_, ScanWarning::Kind::kUtf8Text},
  };
  std::sort(
      std::begin(summaries), std::end(summaries),
      [](const auto& a, const auto& b) { return a.first->at < b.first->at; });
  for (const auto& [summary, kind] : summaries) {
    if (summary->count == 0) continue;
    warn(kind, summary->what, summary->at, {}, summary->count - 1);
  }
  if (cut_at_zero) warn(ScanWarning::Kind::kZeroByte, {}, text_.size());
}

void Scanner::fail(ScanErrorKind kind, std::string_view key, size_t offset,
                   size_t opened) {
  result_.error = located_error(lines_, kind, key, offset, opened);
}

void Scanner::warn(ScanWarning::Kind kind, std::string_view key, size_t at,
                   Origin previous, uint64_t more, size_t next_key) {
  if (!context_.warn) return;
  ScanWarning warning{kind, key, previous, more, &lines_, at};
  warning.next_key_tag = next_key;
  context_.warn(warning);
}

}  // namespace

ScanResult scan_buffer(std::string_view source, StringTable& table,
                       const ScanContext& context) {
  const auto on_thread = [&context](size_t size) {
    return context.threads == ScanThreads::kAuto
               ? PairStream::worth_a_thread(size)
               : context.threads == ScanThreads::kTwo;
  };
  const TextCheck check = table.encoding() == Encoding::kUtf8
                              ? TextCheck::kCountUtf8
                          : context.warn_of_utf8 ? TextCheck::kHoldsUtf8
                                                 : TextCheck::kNone;
  // Nothing after the first zero byte is ever looked at. Finding it takes
  // a pass over the source, which the second thread's search of the whole
  // source overlaps (at a million entries, 175 MB, 20 ms of 330); a source
  // seldom holds one, and where it does the search starts again before it,
  // before a pair was taken.
  std::optional<PairStream> stream;
  if (on_thread(source.size())) stream.emplace(source, true, check);
  bool cut_at_zero;
  const std::string_view text = before_first_zero(source, &cut_at_zero);
  if (!stream || text.size() != source.size()) {
    stream.reset();
    stream.emplace(text, on_thread(text.size()), check);
  }

  Scanner scanner(text, table, context);
  // A UTF-16 source holds its tags as units, not bytes: none is found.
  if (source.starts_with("\xFF\xFE") || source.starts_with("\xFE\xFF")) {
    scanner.warn_of_utf16();
  }
  for (;;) {
    const PairBatch& batch = stream->next();
    if (!scanner.add_batch(batch.pairs)) break;  // a limit of the table
    if (batch.error) {
      scanner.fail(*batch.error);
      break;
    }
    if (batch.last) {
      scanner.finish(batch.near_tags, cut_at_zero);
      break;
    }
  }
  return scanner.result();
}

SourceScan scan_source(StringTable& table, const char* path,
                       ScanContext context) {
  SourceScan scan;
  ReadResult read = read_file(path, ReadUntil::kFirstZero);
  scan.read_status = read.status;
  scan.read_error = read.error_number;
  if (read.status == ReadStatus::kRead) {
    FileBytes& file = read.file;
    context.release = [&file](size_t offset) { file.release_before(offset); };
    scan.size = file.bytes().size();
    const bool told = file.is_mapped() && context.while_mapped;
    if (told) context.while_mapped(path);
    scan.result = scan_buffer(file.bytes(), table, context);
    if (told) context.while_mapped(nullptr);
  }
  return scan;
}

}  // namespace stblc
