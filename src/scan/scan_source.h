// The scanner of tagged source files: finds every
//   <KEY>key</KEY> ... <STR>text</STR>
// pair by forward tag search and adds each pair with a non-empty text to a
// StringTable. Scanning stops at the end of the bytes or at the first zero
// byte, whichever comes first.
//
// Nothing here prints or exits: the first malformed pair, a text or entry
// the table cannot hold, and a file that cannot be read all come back as
// values for the caller to report. What looks like a mistake in a source
// that is not an error (a text that replaces another by mistake, a tag
// written almost right, ...) is handed to a warning callback.

#ifndef STBLC_SCAN_SCAN_SOURCE_H_
#define STBLC_SCAN_SCAN_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "file_bytes.h"
#include "line_tracker.h"
#include "string_table.h"

namespace stblc {

enum class ScanErrorKind {
  // Malformed sources, in the order the scanner checks for them.
  kUnterminatedKey,     // a <KEY> without any later </KEY>
  kBleedingKey,         // another <KEY> before the key's </KEY>
  kEmptyKey,            // nothing between <KEY> and </KEY>
  kKeyWithoutEntry,     // no <STR> after the key's </KEY>
  kUnterminatedString,  // a <STR> without any later </STR>
  kBleedingString,      // another <STR> before the text's </STR>
  // Well-formed, but beyond what an STBL file can hold.
  kTextTooLong,
  kTooManyEntries,
  // Not valid in the table's encoding.
  kInvalidUtf8,
};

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

// True for the six malformed-source errors, false for the table's limits.
bool is_syntax_error(ScanErrorKind kind);

// How a message quotes the key: kPlain as its bytes, as stblc's line on
// standard output always has; kShown as quoted_key() does, for standard
// error and terminals.
enum class KeyForm { kPlain, kShown };

// The error's message, ending with a line break.
std::string scan_error_message(const ScanError& error,
                               KeyForm form = KeyForm::kPlain);

struct ScanWarning {
  enum class Kind {
    // Once for each time it happens.
    kKeyRedefined,   // the same key again, in the same file
    kHashCollision,  // a different key with an equal key hash, any file
    kTextOfNextKey,  // no <STR> before the next <KEY>: it takes that text
    kEmptyTextKept,  // an empty text, which leaves the key's text as it is
    // Once for each source, at the first place; `more` counts the others.
    kNotATag,       // a tag written almost right, outside pairs
    kKeyWithSpace,  // a key that begins or ends with white space
    kZeroByte,      // a zero byte ends the source before its last byte
    kUtf8Text,      // texts in UTF-8, compiled one unit per byte
    kUtf16Source,   // the source begins with a UTF-16 byte order mark
  };
  Kind kind;
  // The key; for kNotATag the near tag's bytes; empty for kZeroByte and
  // kUtf16Source.
  std::string_view key;
  // kKeyRedefined, kHashCollision: the <KEY> of the text it replaces;
  // kEmptyTextKept: that of the text that stays.
  Origin previous;
  uint64_t more = 0;  // for the once-per-source kinds
  // Where the warning points, with the line it stands in. Worked out only
  // when asked for, since most warnings of a flood are only counted, and
  // only while the handler runs.
  SourceSnippet where() const { return lines->snippet(at); }
  // kTextOfNextKey: where the <KEY> whose text this key takes stands.
  SourceSnippet next_key() const { return lines->snippet(next_key_tag); }
  LineTracker* lines;
  size_t at;
  size_t next_key_tag = 0;

  bool once_per_source() const { return kind >= Kind::kNotATag; }
};
using WarningHandler = std::function<void(const ScanWarning&)>;

// How the pairs of a source are searched for: on a second thread, while
// those found are added, or in between. The result is the same.
enum class ScanThreads {
  kAuto,  // a second thread for a source large enough to gain from it
  kOne,
  kTwo,
};

// What a scan needs besides the bytes and the table; all of it optional.
struct ScanContext {
  ScanThreads threads = ScanThreads::kAuto;  // tests choose, to try both
  // Whether texts in UTF-8 compiled one unit per byte are warned of: when
  // no encoding was chosen.
  bool warn_of_utf8 = false;
  uint32_t file = 0;    // recorded as the origin of the texts added
  WarningHandler warn;  // told of texts that replace others by mistake
  // Told now and then of an offset before which the scan will not read
  // again (unless to show a diagnostic), so that memory can be released.
  std::function<void(size_t)> release;
};

struct ScanResult {
  uint64_t count = 0;  // pairs added, including those that replaced a text
  uint64_t pairs = 0;  // pairs found, those with empty texts too
  std::optional<ScanError> error;
};

// Scans source bytes into the table. Pairs before a malformed one stay
// added.
ScanResult scan_buffer(std::string_view source, StringTable& table,
                       const ScanContext& context = {});

struct SourceScan {
  ReadStatus read_status = ReadStatus::kRead;
  int read_error = 0;  // errno, when read_status is not kRead
  ScanResult result;   // meaningful when read_status is kRead
  size_t size = 0;     // bytes read, up to the first zero byte's chunk
};

// Reads the file at path whole, then scans it into the table.
SourceScan scan_source(StringTable& table, const char* path,
                       ScanContext context = {});

// Reads the file at path and tells on_key of every pair's key and its key
// hash, in source order, adding nothing anywhere: for tools that label
// hashes with keys. Stops at the first malformed pair, as a scan does; the
// result counts the pairs.
SourceScan scan_keys(
    const char* path,
    const std::function<void(std::string_view key, uint64_t key_hash)>& on_key);

// Why a source scanned by scan_keys() or scan_pairs() cannot be used, as
// the tools print it: "PROGRAM: PATH: error: cannot open: REASON" (or
// "cannot read"), as they name a table they cannot read, or its first
// malformed pair located, with the echoed line and caret; empty when it
// was scanned whole.
std::string scan_problem(std::string_view program, const char* path,
                         const SourceScan& scan);

struct Pair;  // pair_finder.h
// The same with each whole pair, and the source's bytes it lies in (up to
// the first zero byte), which live only during the call.
SourceScan scan_pairs(
    const char* path,
    const std::function<void(const Pair& pair, uint64_t key_hash,
                             std::string_view source)>& on_pair);

}  // namespace stblc

#endif  // STBLC_SCAN_SCAN_SOURCE_H_
