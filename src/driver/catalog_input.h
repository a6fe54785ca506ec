// Translators' files as stblc inputs: a PO or XLIFF file read into a
// catalog and its entries added to the table, in file order, as a tagged
// source's pairs are. What happened comes back as values; run.cc words
// and places it.

#ifndef STBLC_DRIVER_CATALOG_INPUT_H_
#define STBLC_DRIVER_CATALOG_INPUT_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "convert/catalog.h"
#include "format/file_bytes.h"
#include "scan/scan_source.h"
#include "table/string_table.h"

namespace stblc {

enum class CatalogFormat { kPo, kXliff };

// The format an input's name gives: ".po", ".xlf" or ".xliff" in any case;
// nullopt for a tagged source (every other name).
std::optional<CatalogFormat> catalog_format_of(std::string_view path);

struct CatalogInput {
  ReadStatus read_status = ReadStatus::kRead;
  int read_error = 0;  // errno, when read_status is not kRead
  FileBytes file;      // the bytes, for placing problems
  CatalogRead read;    // the reader's warnings, and its error
  // An entry the table cannot take, which ends the run.
  struct AddError {
    enum class Kind {
      kNotAscii,  // a table of one unit per byte, and a text that is not
                  // ASCII (the files' texts are UTF-8)
      kTextTooLong,
      kTooManyEntries,
      kInvalidText,
    };
    Kind kind;
    std::string key;
    size_t offset = 0;  // the entry's
  };
  std::optional<AddError> add_error;
  uint64_t added = 0;        // entries added or replaced
  size_t skipped = 0;        // fuzzy or not ready
  bool had_entries = false;  // any entry at all, even untranslated
};

// Reads the file at path and adds what it gives the compiler to table,
// each entry with its line and column as origin; stops at the first
// error. A key given again in the same file, or another key of an equal
// key hash, is told to warn as a tagged source's scan tells it (an XLIFF
// reader tells keys given twice itself).
// A regular file is mapped: while its bytes are read, while_mapped (if
// given) is told its path, and then null, so that a program can name a file
// that shrinks meanwhile (reading it then raises SIGBUS). A PO file is read
// on a second thread while this one adds its entries when it is large
// (kAuto), or as `threads` says (tests try both: the result is the same).
CatalogInput compile_catalog(
    StringTable& table, const char* path, CatalogFormat format, uint32_t file,
    const WarningHandler& warn,
    const std::function<void(const char*)>& while_mapped = nullptr,
    ScanThreads threads = ScanThreads::kAuto);

}  // namespace stblc

#endif  // STBLC_DRIVER_CATALOG_INPUT_H_
