// The rules of stblcheck on any two texts (two_texts.h). Nothing may
// crash, every finding lies within the translation, and a text compared
// with itself gives no finding but `unchanged`.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/rules.h"
#include "two_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string base, translation;
  split_texts(data, size, &base, &translation);
  std::vector<stblc::TextFinding> findings;
  stblc::compare_texts(base, translation, &findings);
  for (const stblc::TextFinding& f : findings) {
    if (f.at > translation.size()) __builtin_trap();
  }
  for (const std::u16string& text : {base, translation}) {
    findings.clear();
    stblc::compare_texts(text, text, &findings);
    for (const stblc::TextFinding& f : findings) {
      if (f.rule != stblc::Rule::kUnchanged) __builtin_trap();
    }
  }
  return 0;
}
