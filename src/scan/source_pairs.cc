/*
 * Reads a source file up to its first zero byte and walks its pairs with PairFinder, passing each
 * pair and its key hash to a callback in source order. scan_keys narrows that to the key alone. A
 * failed read returns only the read status; a malformed pair ends the scan with a located error.
 */
#include "scan/source_pairs.h"

#include "format/hash_key.h"

namespace stblc {

ScanError located_error(LineTracker& lines, ScanErrorKind kind,
                        std::string_view key, size_t offset, size_t opened) {
  ScanError error{kind, std::string(key), offset, lines.snippet(offset), {},
                  {}};
  // npos means no tag was left open, so opened stays empty.
  if (opened != std::string_view::npos) error.opened = lines.snippet(opened);
  return error;
}

std::string_view before_first_zero(std::string_view source, bool* cut) {
  const size_t zero = source.find('\0');
  *cut = zero != std::string_view::npos && zero + 1 < source.size();
  return source.substr(0, zero);
}

SourceScan scan_keys(const char* path,
                     const std::function<void(std::string_view key,
                                              uint64_t key_hash)>& on_key) {
  return scan_pairs(
      path, [&on_key](const Pair& pair, uint64_t key_hash, std::string_view) {
        on_key(pair.key, key_hash);
      });
}

SourceScan scan_pairs(
    const char* path,
    const std::function<void(const Pair& pair, uint64_t key_hash,
                             std::string_view source)>& on_pair) {
  SourceScan scan;
  ReadResult read = read_file(path, ReadUntil::kFirstZero);
  scan.read_status = read.status;
  scan.read_error = read.error_number;
  if (read.status != ReadStatus::kRead) return scan;
  scan.size = read.file.bytes().size();
  bool cut;
  const std::string_view text = before_first_zero(read.file.bytes(), &cut);
  PairFinder finder(text);
  Pair pair;
  PairError error;
  for (;;) {
    switch (finder.next_pair(&pair, &error)) {
      case PairSearch::kPair:
        ++scan.result.pairs;
        // text points into read's buffer, so the callback may keep none of it past this call.
        on_pair(pair, hash_key(pair.key), text);
        continue;
      case PairSearch::kError: {
        // Lines are tracked only once an error needs a place, so a clean scan never counts them.
        LineTracker lines(text);
        scan.result.error = located_error(lines, error.kind, error.key,
                                          error.offset, error.opened);
        return scan;
      }
      case PairSearch::kEnd:
        return scan;
    }
  }
}

}  // namespace stblc
