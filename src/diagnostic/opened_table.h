// What stbldump and stblcheck say of a table they opened. Header-only: it
// is for programs that link the reader, which the diagnostics do not.

#ifndef STBLC_DIAGNOSTIC_OPENED_TABLE_H_
#define STBLC_DIAGNOSTIC_OPENED_TABLE_H_

#include <cstdio>
#include <string_view>

#include "diagnostic/diagnostic.h"
#include "reader/stbl_reader.h"

namespace stblc {

// Prints the table's warnings and, when it could not be opened (valid
// false), why, on standard error; returns valid.
inline bool show_opened(std::string_view program, std::string_view file,
                        const StblReader& reader, bool valid) {
  for (const StblIssue& warning : reader.warnings()) {
    std::fputs(file_message(program, file, Severity::kWarning, true,
                            warning.offset, warning.message)
                   .c_str(),
               stderr);
  }
  if (!valid) {
    // Where the file could not be read, no offset means anything.
    const bool read = reader.error_kind() != StblReader::ErrorKind::kCannotRead;
    std::fputs(file_message(program, file, Severity::kError, read,
                            reader.error().offset, reader.error().message)
                   .c_str(),
               stderr);
  }
  return valid;
}

}  // namespace stblc

#endif  // STBLC_DIAGNOSTIC_OPENED_TABLE_H_
