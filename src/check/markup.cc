#include "check/markup.h"

#include <algorithm>
#include <map>

namespace stblc {
namespace {

bool is_letter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Markup tags in one text and not the other, as "'<b>' is missing, ...".
std::string markup_difference(std::u16string_view base,
                              std::u16string_view translation) {
  std::map<std::u16string, int> count;
  for (const std::u16string& tag : find_markup(base)) ++count[tag];
  for (const std::u16string& tag : find_markup(translation)) --count[tag];
  std::string out;
  size_t differing = 0;
  for (const auto& [tag, n] : count) {
    if (n == 0) continue;
    if (++differing > 10) continue;  // the message stays one readable line
    if (!out.empty()) out += ", ";
    out += quoted_units(tag) + (n > 0 ? " is missing" : " is added");
    const int times = n > 0 ? n : -n;
    if (times > 1) out += " (" + std::to_string(times) + " times)";
  }
  if (differing > 10) {
    out += " and " + std::to_string(differing - 10) + " more tags";
  }
  return out;
}

}  // namespace

std::vector<std::u16string> find_markup(std::u16string_view text) {
  std::vector<std::u16string> tags;
  for (size_t i = text.find(u'<'); i != std::u16string_view::npos;
       i = text.find(u'<', i + 1)) {
    size_t j = i + 1;
    if (j < text.size() && text[j] == u'/') ++j;
    if (j >= text.size() || !is_letter(text[j])) continue;
    const size_t limit = std::min(text.size(), j + 65);
    while (j < limit && text[j] != u'<' && text[j] != u'>') ++j;
    if (j < limit && text[j] == u'>') {
      tags.emplace_back(text.substr(i, j + 1 - i));
      i = j;
    }
  }
  return tags;
}

void markup_findings(std::u16string_view base, std::u16string_view text,
                     std::vector<TextFinding>* findings) {
  if (base.find(u'<') == std::u16string_view::npos &&
      text.find(u'<') == std::u16string_view::npos) {
    return;
  }
  const std::string difference = markup_difference(base, text);
  if (!difference.empty()) {
    findings->push_back(
        {Rule::kMarkup, ": markup differs from the base: " + difference});
  }
}

}  // namespace stblc
