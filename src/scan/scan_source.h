// The scanner of tagged source files: finds every
//   <KEY>key</KEY> ... <STR>text</STR>
// pair by forward tag search and adds each pair with a non-empty text to a
// StringTable. Scanning stops at the end of the bytes or at the first zero
// byte, whichever comes first.
//
// Nothing here prints or exits: the first malformed pair, a text or entry
// the table cannot hold, and a file that cannot be read all come back as
// values for the caller to report (scan_messages.h and warning_messages.h
// word them). What looks like a mistake in a source
// that is not an error (a text that replaces another by mistake, a tag
// written almost right, ...) is handed to a warning callback.

#ifndef STBLC_SCAN_SCAN_SOURCE_H_
#define STBLC_SCAN_SCAN_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "scan/line_tracker.h"
#include "scan/source_pairs.h"
#include "table/string_table.h"

namespace stblc {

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
  // Told by scan_source() of the source's path while the bytes it reads
  // are a mapping of the file, which raises SIGBUS if the file shrinks
  // meanwhile, and of null once they no longer are: a program that
  // handles the signal names the file.
  std::function<void(const char*)> while_mapped;
};

// Scans source bytes into the table. Pairs before a malformed one stay
// added.
ScanResult scan_buffer(std::string_view source, StringTable& table,
                       const ScanContext& context = {});

// Reads the file at path whole, then scans it into the table.
SourceScan scan_source(StringTable& table, const char* path,
                       ScanContext context = {});

}  // namespace stblc

#endif  // STBLC_SCAN_SCAN_SOURCE_H_
