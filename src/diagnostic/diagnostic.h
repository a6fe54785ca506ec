// Diagnostics in the form editors and IDEs recognise:
//
//   PATH:LINE:COLUMN: error: MESSAGE
//     the source line, with bytes that would upset a terminal escaped
//           ^
//
// Pure formatting, shared by the programs: nothing here prints or fails.

#ifndef STBLC_DIAGNOSTIC_DIAGNOSTIC_H_
#define STBLC_DIAGNOSTIC_DIAGNOSTIC_H_

#include <string>
#include <string_view>

#include "source_snippet.h"

namespace stblc {

enum class Severity { kError, kWarning, kNote };

// The diagnostic line, the echoed source line and the caret line, each
// ending with a line break. PATH and MESSAGE are kept as they are; colour
// marks the severity with terminal escapes.
std::string format_diagnostic(std::string_view path, const SourceSnippet& where,
                              Severity severity, std::string_view message,
                              bool colour);

// text between single quotes, as messages name paths and keys.
inline std::string quoted(std::string_view text) {
  std::string out = "'";
  out.append(text).push_back('\'');
  return out;
}

// Bytes as they are safe to show on one line of a terminal: printable
// ASCII and printable UTF-8 as they are, every other byte (line breaks,
// tabs, ESC and other controls, invalid UTF-8) as \xHH.
std::string escaped(std::string_view bytes);

// UTF-8 text quoted, with the escapes of JSON, so that line breaks,
// controls and quotes stay on one line and can be read back: how the
// programs show texts in listings and JSON.
std::string json_quoted(std::string_view utf8);

// Whether diagnostics on standard error should be coloured: only on a
// terminal, and never when NO_COLOR is set.
bool stderr_wants_colour();

}  // namespace stblc

#endif  // STBLC_DIAGNOSTIC_DIAGNOSTIC_H_
