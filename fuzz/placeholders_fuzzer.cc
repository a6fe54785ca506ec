// The placeholder parser on any text: the input's bytes split in two at
// its first zero byte, as base and translation, each byte pair one UTF-16
// unit. Nothing may crash, every placeholder must stand where it says it
// does, and a text compared with itself differs in nothing but mixing
// positional and plain printf forms, which is a finding in any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check/placeholders.h"

namespace {

std::u16string units(const uint8_t* data, size_t size) {
  std::u16string out;
  for (size_t i = 0; i + 1 < size; i += 2) {
    out.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  }
  if (size % 2) out.push_back(data[size - 1]);  // an ASCII byte
  return out;
}

void check_positions(const std::u16string& text) {
  for (const stblc::Placeholder& p : stblc::find_placeholders(text)) {
    if (p.at >= text.size() ||
        text.compare(p.at, p.written.size(), p.written) != 0) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t split = 0;
  while (split < size && data[split]) ++split;
  const std::u16string base = units(data, split);
  const std::u16string translation =
      split < size ? units(data + split + 1, size - split - 1) : u"";
  check_positions(base);
  check_positions(translation);
  (void)stblc::compare_placeholders(base, translation);
  (void)stblc::find_markup(translation);
  for (const auto& d : stblc::compare_placeholders(base, base)) {
    if (d.change != stblc::PlaceholderChange::kMixed) __builtin_trap();
  }
  return 0;
}
