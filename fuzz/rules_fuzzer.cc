// The rules of stblcheck on any two texts (two_texts.h). Nothing may
// crash, every finding lies within its text (the translation's, or the
// base's for a malformed base), and a text compared with itself gives no
// finding but `unchanged` and, for a malformed message, that fault.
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
    if (f.at > (f.in_base ? base : translation).size()) __builtin_trap();
  }
  for (const std::u16string& text : {base, translation}) {
    findings.clear();
    stblc::compare_texts(text, text, &findings);
    for (const stblc::TextFinding& f : findings) {
      const bool own_fault = f.rule == stblc::Rule::kMessageError &&
                             !f.in_base && f.at <= text.size();
      if (f.rule != stblc::Rule::kUnchanged && !own_fault) __builtin_trap();
    }
  }
  return 0;
}
