// The placeholder parser on any two texts (two_texts.h). Nothing may
// crash, every placeholder must stand where it says it does, and a text
// compared with itself differs in nothing but mixing positional and plain
// printf forms, which is a finding in any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check/markup.h"
#include "check/placeholders.h"
#include "two_texts.h"

namespace {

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
  std::u16string base, translation;
  split_texts(data, size, &base, &translation);
  check_positions(base);
  check_positions(translation);
  (void)stblc::compare_placeholders(base, translation);
  (void)stblc::find_markup(translation);
  for (const auto& d : stblc::compare_placeholders(base, base)) {
    if (d.change != stblc::PlaceholderChange::kMixed) __builtin_trap();
  }
  return 0;
}
