// Diagnostics in the form editors and IDEs recognise:
//
//   PATH:LINE:COLUMN: error: MESSAGE
//     the source line, with bytes that would upset a terminal escaped
//           ^
//
// Pure formatting, shared by the programs: nothing here prints or fails.

#ifndef STBLC_DIAGNOSTIC_DIAGNOSTIC_H_
#define STBLC_DIAGNOSTIC_DIAGNOSTIC_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "diagnostic/source_snippet.h"

namespace stblc {

enum class Severity { kError, kWarning, kNote };

// The diagnostic line, the echoed source line and the caret line, each
// ending with a line break. PATH is escaped as escaped() does; MESSAGE is
// kept as it is (what it quotes, the caller has escaped). The caret stands
// under the column's character as a terminal draws the line: wide
// characters take two columns, combining marks none (display_width()).
// colour marks the severity with terminal escapes.
std::string format_diagnostic(std::string_view path, const SourceSnippet& where,
                              Severity severity, std::string_view message,
                              bool colour);

// Bytes as they are safe to show on one line of a terminal: printable
// ASCII and printable UTF-8 as they are, every other byte (line breaks,
// tabs, ESC and other controls, invalid UTF-8) as \xHH. Escaping twice
// changes nothing more.
std::string escaped(std::string_view bytes);

// text escaped and between single quotes, as messages name paths and
// arguments: a file name cannot drive the terminal or break the line.
std::string quoted(std::string_view text);

// How many bytes of a key's shown form quoted_key() keeps.
constexpr size_t kKeyShownBytes = 80;

// A key (or another text that may be long, such as a placeholder) as
// messages name it: quoted() whole when its shown form fits in
// kKeyShownBytes; else as much as fits, cut before a whole character or
// escape, then "..." and its length: 'menu.aaaa...' (10485760 bytes).
std::string quoted_key(std::string_view key);

// A file's flaw or failure as stbldump and stblcheck name it, ending with
// a line break: "PROGRAM: FILE: warning: offset N: WHAT", or with "error"
// (and no offset where has_offset is false: a file that cannot be read).
// FILE is escaped; WHAT is kept as it is.
std::string file_message(std::string_view program, std::string_view file,
                         Severity severity, bool has_offset, size_t offset,
                         std::string_view what);

// UTF-8 text quoted, with the escapes of JSON, so that line breaks,
// controls and quotes stay on one line and can be read back: how the
// programs show texts in listings and JSON.
std::string json_quoted(std::string_view utf8);

// Whether diagnostics on standard error should be coloured: only on a
// terminal, and never when NO_COLOR is set.
bool stderr_wants_colour();

}  // namespace stblc

#endif  // STBLC_DIAGNOSTIC_DIAGNOSTIC_H_
