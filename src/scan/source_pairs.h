// The pairs of a source file, for the tools that read a source without
// compiling it (stbldump --keys, stblcheck --source): the pair rule and
// line tracking, with reading the file, and nothing of the compiler's
// table. What a scan found comes back as values; scan_messages.h words
// them.

#ifndef STBLC_SCAN_SOURCE_PAIRS_H_
#define STBLC_SCAN_SOURCE_PAIRS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "format/file_bytes.h"
#include "scan/line_tracker.h"
#include "scan/pair_finder.h"

namespace stblc {

struct ScanError {
  ScanErrorKind kind;
  // The key; for kBleedingKey the bytes between the two <KEY> tags; empty
  // where the message names no key.
  std::string key;
  // Offset in the source the error points at: the key's <KEY>, the second
  // <KEY> or <STR> of a bleeding key or text, or the end of the scanned
  // bytes for an unterminated key or text.
  size_t offset;
  SourceSnippet where;  // line and column of offset, and its line
  // For kInvalidUtf8: the bytes that show it, in hexadecimal ("C3 28").
  std::string bytes;
  // For unterminated and bleeding keys and texts: the <KEY> or <STR> that
  // was left open.
  std::optional<SourceSnippet> opened;
};

// The error at offset, with its place (and that of the tag left open, if
// any) found by lines.
ScanError located_error(LineTracker& lines, ScanErrorKind kind,
                        std::string_view key, size_t offset,
                        size_t opened = std::string_view::npos);

// The source up to its first zero byte, where scanning stops; *cut tells
// whether bytes follow that zero.
std::string_view before_first_zero(std::string_view source, bool* cut);

struct ScanResult {
  uint64_t count = 0;  // pairs added, including those that replaced a text
  uint64_t pairs = 0;  // pairs found, those with empty texts too
  std::optional<ScanError> error;
};

struct SourceScan {
  ReadStatus read_status = ReadStatus::kRead;
  int read_error = 0;  // errno, when read_status is not kRead
  ScanResult result;   // meaningful when read_status is kRead
  size_t size = 0;     // bytes read, up to the first zero byte's chunk
};

// Reads the file at path and tells on_key of every pair's key and its key
// hash, in source order, adding nothing anywhere: for tools that label
// hashes with keys. Stops at the first malformed pair, as a scan does; the
// result counts the pairs.
SourceScan scan_keys(
    const char* path,
    const std::function<void(std::string_view key, uint64_t key_hash)>& on_key);

// The same with each whole pair, and the source's bytes it lies in (up to
// the first zero byte), which live only during the call.
SourceScan scan_pairs(
    const char* path,
    const std::function<void(const Pair& pair, uint64_t key_hash,
                             std::string_view source)>& on_pair);

}  // namespace stblc

#endif  // STBLC_SCAN_SOURCE_PAIRS_H_
