// stblconv's own pieces on any bytes: a tagged source read and written,
// and pseudo-translated. Nothing may crash; every offset lies inside the
// input; a source that reads is written (which must succeed: what the
// pair rule gives, the syntax holds) and reads back with the same keys and
// texts, and writing once more gives the same bytes (a note is normalized
// once, then kept). Pseudo-translation with every change off gives the
// text back, and with all on stays within its bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/pseudo.h"
#include "convert/tagged_reader.h"
#include "convert/tagged_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const stblc::PseudoOptions none{false, 0, false, false};
  if (stblc::pseudo_text(bytes, none) != bytes) __builtin_trap();
  const stblc::PseudoOptions all{true, 100, true, true};
  // Each unit at most three bytes with a word's marks either side (9), and
  // filler of at most three units for each unit with a letter, marked
  // alike (27), and the brackets.
  if (stblc::pseudo_text(bytes, all).size() > 36 * size + 8) {
    __builtin_trap();
  }

  stblc::Catalog first;
  const stblc::CatalogRead read = stblc::read_tagged(bytes, &first);
  for (const stblc::ConvertProblem& warning : read.warnings) {
    if (warning.offset > size) __builtin_trap();
  }
  if (!read.ok()) {
    if (read.error->offset > size) __builtin_trap();
    return 0;
  }
  std::string written;
  stblc::ConvertProblem why;
  if (!stblc::write_tagged(first, &written, &why)) __builtin_trap();
  stblc::Catalog second;
  if (!stblc::read_tagged(written, &second).ok()) __builtin_trap();
  if (first.entries.size() != second.entries.size()) __builtin_trap();
  for (size_t i = 0; i < first.entries.size(); ++i) {
    if (first.entries[i].key != second.entries[i].key ||
        first.entries[i].text != second.entries[i].text) {
      __builtin_trap();
    }
  }
  std::string again;
  if (!stblc::write_tagged(second, &again, &why) || again != written) {
    __builtin_trap();
  }
  return 0;
}
