// The XLIFF reader on any bytes. Nothing may crash, every problem must be
// located inside the input, and a file that reads must, written in either
// version, read again without error into a catalog that writes the same
// file (reading and writing are stable after one round).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/catalog.h"
#include "convert/xliff_reader.h"
#include "convert/xliff_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  stblc::Catalog catalog;
  const stblc::CatalogRead read = stblc::read_xliff(bytes, &catalog);
  for (const stblc::ConvertProblem& warning : read.warnings) {
    if (warning.offset > size) __builtin_trap();
  }
  if (!read.ok()) {
    if (read.error->offset > size || read.error->message.empty()) {
      __builtin_trap();
    }
    return 0;
  }
  for (stblc::XliffVersion version :
       {stblc::XliffVersion::k12, stblc::XliffVersion::k20}) {
    const std::string written = stblc::write_xliff(catalog, version);
    stblc::Catalog again;
    if (!stblc::read_xliff(written, &again).ok()) __builtin_trap();
    if (again.entries.size() != catalog.entries.size()) __builtin_trap();
    if (stblc::write_xliff(again, version) != written) __builtin_trap();
  }
  return 0;
}
