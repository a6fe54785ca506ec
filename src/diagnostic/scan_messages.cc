/*
 * Turns scanner results into the words the tools print. scan_error_message gives one fixed
 * sentence per ScanErrorKind around the key, and opened_note labels the note at the tag left open.
 * scan_problem combines them with file_message or format_diagnostic into the finished diagnostic.
 */
#include "diagnostic/scan_messages.h"

#include <cstring>

#include "diagnostic/diagnostic.h"

namespace stblc {

std::string scan_error_message(const ScanError& error, KeyForm form) {
  // kPlain only wraps the raw bytes in single quotes, so the key ab becomes 'ab' and a quote or
  // control byte inside it is printed as it is.
  const std::string key =
      form == KeyForm::kShown ? quoted_key(error.key) : "'" + error.key + "'";
  // The two kinds with no key (unterminated, empty) ignore `key`; kInvalidUtf8 alone begins in
  // lower case, has no '!', and adds error.bytes.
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
    case ScanErrorKind::kInvalidUtf8:
      return "invalid UTF-8 in the text of key " + key + " (bytes " +
             error.bytes + ")\n";
  }
  // Reached only when error.kind holds a value outside the enumerators, since every case returns.
  return "Unknown scan error!\n";
}

std::string_view opened_note(ScanErrorKind kind) {
  // Only the two key errors leave a <KEY> open; every other kind gets the note about the text.
  const bool key = kind == ScanErrorKind::kUnterminatedKey ||
                   kind == ScanErrorKind::kBleedingKey;
  return key ? "the key opened here" : "the text opened here";
}

std::string scan_problem(std::string_view program, const char* path,
                         const SourceScan& scan) {
  // An open or read failure is reported before result is looked at, with no offset (false, 0), and
  // strerror(read_error) gives the reason.
  if (scan.read_status != ReadStatus::kRead) {
    const char* what = scan.read_status == ReadStatus::kCannotOpen
                           ? "cannot open: "
                           : "cannot read: ";
    return file_message(program, path, Severity::kError, false, 0,
                        what + std::string(std::strerror(scan.read_error)));
  }
  // An empty string, not a message, stands for a source scanned whole.
  if (!scan.result.error) return "";
  const ScanError& error = *scan.result.error;
  std::string message = scan_error_message(error, KeyForm::kShown);
  // Every message of scan_error_message ends with '\n', so this drops exactly that byte before
  // format_diagnostic shows error.where with its line and caret.
  message.pop_back();  // its line break: the diagnostic ends the line
  return format_diagnostic(path, error.where, Severity::kError, message, false);
}

}  // namespace stblc
