// The PO reader and writer on any bytes. Nothing may crash; every error's
// and warning's offset lies inside the input; a file that reads is written
// and read again to the same catalog (every field PO keeps), and writing
// that gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/po_reader.h"
#include "convert/po_writer.h"

namespace {

bool same_entry(const stblc::CatalogEntry& a, const stblc::CatalogEntry& b) {
  return a.key == b.key && a.text == b.text && a.has_text == b.has_text &&
         a.source == b.source && a.note == b.note && a.msgctxt == b.msgctxt &&
         a.msgid == b.msgid && a.msgid_plural == b.msgid_plural &&
         a.msgstr_plural == b.msgstr_plural &&
         a.translator_comments == b.translator_comments &&
         a.references == b.references && a.flags == b.flags &&
         a.previous_msgctxt == b.previous_msgctxt &&
         a.previous_msgid == b.previous_msgid &&
         a.previous_msgid_plural == b.previous_msgid_plural &&
         a.obsolete == b.obsolete;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  stblc::Catalog first;
  const stblc::CatalogRead read = stblc::read_po(bytes, &first);
  for (const stblc::ConvertProblem& warning : read.warnings) {
    if (warning.offset >= size) __builtin_trap();
  }
  if (!read.ok()) {
    if (read.error->offset > size) __builtin_trap();
    return 0;
  }
  const std::string written = stblc::write_po(first);
  stblc::Catalog second;
  if (!stblc::read_po(written, &second).ok()) __builtin_trap();
  // Without a header the writer gives a minimal one.
  if (first.po_header &&
      (first.po_header != second.po_header ||
       first.po_header_comments != second.po_header_comments)) {
    __builtin_trap();
  }
  if (first.target_language != second.target_language) __builtin_trap();
  if (first.entries.size() != second.entries.size()) __builtin_trap();
  for (size_t i = 0; i < first.entries.size(); ++i) {
    if (!same_entry(first.entries[i], second.entries[i])) __builtin_trap();
  }
  if (stblc::write_po(second) != written) __builtin_trap();
  return 0;
}
