#include "driver/catalog_input.h"

#include <cctype>

#include "convert/po_reader.h"
#include "convert/xliff_reader.h"

namespace stblc {
namespace {

bool ends_with_any_case(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  s.remove_prefix(s.size() - suffix.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != suffix[i]) {
      return false;
    }
  }
  return true;
}

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::optional<CatalogFormat> catalog_format_of(std::string_view path) {
  if (ends_with_any_case(path, ".po")) return CatalogFormat::kPo;
  if (ends_with_any_case(path, ".xlf") || ends_with_any_case(path, ".xliff")) {
    return CatalogFormat::kXliff;
  }
  return std::nullopt;
}

CatalogInput compile_catalog(StringTable& table, const char* path,
                             CatalogFormat format, uint32_t file) {
  CatalogInput input;
  // Copied, not mapped: the readers keep no views, and a file that shrinks
  // meanwhile cannot end the run.
  ReadResult read = read_file(path, ReadUntil::kEnd, FileAccess::kCopy);
  input.read_status = read.status;
  input.read_error = read.error_number;
  if (read.status != ReadStatus::kRead) return input;
  input.file = std::move(read.file);
  // A PO file whose header names no language takes it from its name
  // (de.po, pt_BR.po), for its plural forms.
  Catalog catalog;
  std::string_view name = path;
  name.remove_prefix(name.find_last_of('/') + 1);
  catalog.target_language = name.substr(0, name.find('.'));
  input.read = format == CatalogFormat::kPo
                   ? read_po(input.file.bytes(), &catalog)
                   : read_xliff(input.file.bytes(), &catalog);
  if (!input.read.ok()) return input;
  input.had_entries = !catalog.entries.empty();
  // Texts of these files are UTF-8 whatever the run's encoding: a table of
  // one unit per byte takes them only where that is the same (ASCII).
  const bool one_per_byte = one_unit_per_byte(table.encoding());
  for (const CatalogEntry* entry :
       entries_to_compile(catalog, &input.skipped)) {
    using Kind = CatalogInput::AddError::Kind;
    auto fail = [&](Kind kind) {
      input.add_error = CatalogInput::AddError{kind, entry->key, entry->offset};
      return std::move(input);
    };
    if (one_per_byte && !is_ascii(entry->text)) return fail(Kind::kNotAscii);
    const AddResult added = table.add(entry->key, entry->text, {file, 0, 0});
    switch (added.status) {
      case AddStatus::kAdded:
      case AddStatus::kReplaced:
        ++input.added;
        break;
      case AddStatus::kTextTooLong:
        return fail(Kind::kTextTooLong);
      case AddStatus::kTooManyEntries:
        return fail(Kind::kTooManyEntries);
      case AddStatus::kInvalidText:
        return fail(Kind::kInvalidText);
    }
  }
  return input;
}

}  // namespace stblc
