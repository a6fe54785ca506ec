#include "check/rules.h"

#include <algorithm>

#include "check/markup.h"
#include "check/placeholders.h"
#include "diagnostic/diagnostic.h"
#include "reader/utf16_to_utf8.h"

namespace stblc {
namespace {

bool holds_letter(std::u16string_view text) {
  for (char16_t c : text) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0xC0) {
      return true;
    }
  }
  return false;
}

bool is_space(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0 ||
         c == 0x3000 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F;
}

bool is_blank(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), is_space);
}

size_t line_breaks(std::u16string_view text) {
  size_t n = 0;
  for (char16_t c : text) n += c == u'\n';
  return n;
}

void whitespace_findings(std::u16string_view base, std::u16string_view text,
                         std::vector<TextFinding>* findings) {
  if (!base.empty() && !text.empty()) {
    if (is_space(base.front()) != is_space(text.front())) {
      findings->push_back(
          {Rule::kWhitespace,
           is_space(base.front())
               ? ": the base begins with white space, the translation does "
                 "not"
               : ": the translation begins with white space, the base does "
                 "not"});
    }
    if (is_space(base.back()) != is_space(text.back())) {
      findings->push_back(
          {Rule::kWhitespace,
           is_space(base.back())
               ? ": the base ends with white space, the translation does not"
               : ": the translation ends with white space, the base does not",
           is_space(text.back()) ? text.size() - 1 : text.size()});
    }
  }
  const size_t base_breaks = line_breaks(base), breaks = line_breaks(text);
  if (base_breaks != breaks) {
    findings->push_back({Rule::kWhitespace,
                         ": " + std::to_string(breaks) + " line break" +
                             (breaks == 1 ? "" : "s") + " where the base has " +
                             std::to_string(base_breaks)});
  }
}

}  // namespace

std::string quoted_units(std::u16string_view units) {
  return quoted_key(utf16_to_utf8(units));
}

void compare_texts(std::u16string_view base, std::u16string_view translation,
                   std::vector<TextFinding>* findings) {
  if (base == translation) {
    if (holds_letter(translation)) {
      findings->push_back(
          {Rule::kUnchanged, ": the text is the base text itself"});
    }
    return;
  }
  // A blank translation is one finding, not a list of what it lacks.
  if (is_blank(translation) && !is_blank(base)) {
    findings->push_back(
        {Rule::kBlank,
         ": the translation is blank (empty or only white space); the base "
         "is not"});
    return;
  }
  placeholder_findings(base, translation, findings);
  markup_findings(base, translation, findings);
  whitespace_findings(base, translation, findings);
}

}  // namespace stblc
