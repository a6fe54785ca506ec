#include "driver/catalog_input.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "convert/po_reader.h"
#include "convert/xliff_reader.h"
#include "scan/line_tracker.h"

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

CatalogInput compile_catalog(
    StringTable& table, const char* path, CatalogFormat format, uint32_t file,
    const WarningHandler& warn,
    const std::function<void(const char*)>& while_mapped) {
  CatalogInput input;
  // Mapped, as tagged sources are: a copy of a large catalog costs more
  // than reading it (its pages cleared, then filled).
  ReadResult read = read_file(path, ReadUntil::kEnd, FileAccess::kMap);
  input.read_status = read.status;
  input.read_error = read.error_number;
  if (read.status != ReadStatus::kRead) return input;
  input.file = std::move(read.file);
  const std::string_view bytes = input.file.bytes();
  // A PO file whose header names no language takes it from its name
  // (de.po, pt_BR.po), for its plural forms.
  std::string_view name = path;
  name.remove_prefix(name.find_last_of('/') + 1);
  const std::string_view language = name.substr(0, name.find('.'));

  // Texts of these files are UTF-8 whatever the run's encoding: a table of
  // one unit per byte takes them only where that is the same (ASCII).
  const bool one_per_byte = one_unit_per_byte(table.encoding());
  LineTracker lines(bytes);  // entries come in file order
  auto add = [&](const CatalogEntry& entry) {
    input.had_entries = true;
    if (input.add_error) return;  // the reader reads on; nothing is added
    using Kind = CatalogInput::AddError::Kind;
    auto fail = [&](Kind kind) {
      input.add_error = CatalogInput::AddError{kind, entry.key, entry.offset};
    };
    if (one_per_byte && !is_ascii(entry.text)) return fail(Kind::kNotAscii);
    uint64_t line = 0;
    uint64_t column = 0;
    lines.position(entry.offset, &line, &column);
    const Origin origin{
        file, static_cast<uint32_t>(std::min<uint64_t>(line, UINT32_MAX)),
        static_cast<uint32_t>(std::min<uint64_t>(column, UINT32_MAX))};
    const AddResult added = table.add(entry.key, entry.text, origin);
    switch (added.status) {
      case AddStatus::kAdded:
        ++input.added;
        break;
      case AddStatus::kReplaced:
        ++input.added;
        // Across files a key given again is the intended override.
        if (!added.same_key ||
            (added.previous.file == file && format == CatalogFormat::kPo)) {
          warn(ScanWarning{added.same_key ? ScanWarning::Kind::kKeyRedefined
                                          : ScanWarning::Kind::kHashCollision,
                           entry.key, added.previous, 0, &lines, entry.offset});
        }
        break;
      case AddStatus::kTextTooLong:
        return fail(Kind::kTextTooLong);
      case AddStatus::kTooManyEntries:
        return fail(Kind::kTooManyEntries);
      case AddStatus::kInvalidText:
        return fail(Kind::kInvalidText);
    }
  };
  const bool told = input.file.is_mapped() && while_mapped;
  if (told) while_mapped(path);
  if (format == CatalogFormat::kPo) {
    // Read entry by entry into the table: a catalog of a million entries
    // is never held whole.
    input.read = read_po_for_table(bytes, language, add, &input.skipped);
    if (told) while_mapped(nullptr);
    return input;
  }
  Catalog catalog;
  input.read = read_xliff(bytes, &catalog);
  if (told) while_mapped(nullptr);
  if (!input.read.ok()) return input;
  for (const CatalogEntry* entry :
       entries_to_compile(catalog, &input.skipped)) {
    add(*entry);
    if (input.add_error) break;
  }
  input.had_entries = !catalog.entries.empty();
  return input;
}

}  // namespace stblc
