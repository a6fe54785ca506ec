// How the programs word what a scan of a source found: its first malformed
// pair or a limit of the table (ScanError), and a source that cannot be
// used at all (SourceScan). The scanner only produces the values; every
// word printed about them is here, and warning_messages.h words the
// compiler's warnings.

#ifndef STBLC_DIAGNOSTIC_SCAN_MESSAGES_H_
#define STBLC_DIAGNOSTIC_SCAN_MESSAGES_H_

#include <string>
#include <string_view>

#include "scan/source_pairs.h"

namespace stblc {

// How a message quotes the key: kPlain as its bytes, as stblc's line on
// standard output always has; kShown as quoted_key() does, for standard
// error and terminals.
enum class KeyForm { kPlain, kShown };

// The error's message, ending with a line break.
std::string scan_error_message(const ScanError& error,
                               KeyForm form = KeyForm::kPlain);

// The note beside an error that left a key or text open, at its tag.
std::string_view opened_note(ScanErrorKind kind);

// Why a source scanned by scan_keys() or scan_pairs() cannot be used, as
// the tools print it: "PROGRAM: PATH: error: cannot open: REASON" (or
// "cannot read"), as they name a table they cannot read, or its first
// malformed pair located, with the echoed line and caret; empty when it
// was scanned whole.
std::string scan_problem(std::string_view program, const char* path,
                         const SourceScan& scan);

}  // namespace stblc

#endif  // STBLC_DIAGNOSTIC_SCAN_MESSAGES_H_
