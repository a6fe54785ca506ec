#include "check/rules.h"

#include <algorithm>
#include <map>

#include "check/placeholders.h"
#include "diagnostic/diagnostic.h"
#include "reader/utf16_to_utf8.h"

namespace stblc {
namespace {

// A placeholder or tag as a finding quotes it: a long one in part, as
// keys are.
std::string quoted_units(std::u16string_view units) {
  return quoted_key(utf16_to_utf8(units));
}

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

void placeholder_findings(std::u16string_view base, std::u16string_view text,
                          std::vector<TextFinding>* findings) {
  if (base.find_first_of(u"%{") == std::u16string_view::npos) return;
  const std::vector<PlaceholderDifference> differences =
      compare_placeholders(base, text);
  // A text with thousands of differences gets a few findings and one for
  // the rest, so that the report and locating it stay small.
  constexpr size_t kShown = 20;
  for (size_t i = 0; i < std::min(differences.size(), kShown); ++i) {
    const PlaceholderDifference& d = differences[i];
    switch (d.change) {
      case PlaceholderChange::kAdded:
        findings->push_back({Rule::kPlaceholderAdded,
                             ": placeholder " + quoted_units(d.translation) +
                                 " is not in the base text",
                             d.at});
        break;
      case PlaceholderChange::kRetyped:
        findings->push_back({Rule::kPlaceholderAdded,
                             ": placeholder " + quoted_units(d.translation) +
                                 " is of another type than the base's " +
                                 quoted_units(d.base),
                             d.at});
        break;
      case PlaceholderChange::kDropped:
        findings->push_back({Rule::kPlaceholderDropped,
                             ": the base's placeholder " +
                                 quoted_units(d.base) + " is missing"});
        break;
      case PlaceholderChange::kMixed:
        findings->push_back({Rule::kPlaceholderAdded,
                             ": the text mixes positional and plain printf "
                             "placeholders"});
        break;
    }
  }
  if (differences.size() > kShown) {
    // An error if any of the rest is one, else a warning.
    const bool only_dropped =
        std::all_of(differences.begin() + kShown, differences.end(),
                    [](const PlaceholderDifference& d) {
                      return d.change == PlaceholderChange::kDropped;
                    });
    const std::string more = std::to_string(differences.size() - kShown);
    findings->push_back(
        {only_dropped ? Rule::kPlaceholderDropped : Rule::kPlaceholderAdded,
         only_dropped
             ? ": " + more + " more of the base's placeholders are missing"
             : ": " + more + " more placeholders differ from the base's"});
  }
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
