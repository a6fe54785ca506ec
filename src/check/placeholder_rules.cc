// The placeholder findings of compare_texts().
#include <algorithm>

#include "check/placeholders.h"
#include "check/rules.h"

namespace stblc {
namespace {

// Dropped placeholders, a dropped "%%" and a stray form in a date format
// are warnings (kPlaceholderDropped); the rest errors.
bool is_warning(PlaceholderChange change) {
  return change == PlaceholderChange::kDropped ||
         change == PlaceholderChange::kLiteralDropped ||
         change == PlaceholderChange::kNotDate;
}

std::string message_of(const PlaceholderDifference& d) {
  switch (d.change) {
    case PlaceholderChange::kAdded:
      return ": placeholder " + quoted_units(d.translation) +
             " is not in the base text";
    case PlaceholderChange::kRetyped:
      return ": placeholder " + quoted_units(d.translation) +
             " is of another type than the base's " + quoted_units(d.base);
    case PlaceholderChange::kReflagged:
      return ": placeholder " + quoted_units(d.translation) +
             " has other flags than the base's " + quoted_units(d.base);
    case PlaceholderChange::kDropped:
      return ": the base's placeholder " + quoted_units(d.base) + " is missing";
    case PlaceholderChange::kMixed:
      return ": the text mixes positional and plain printf placeholders: " +
             quoted_units(d.translation) + ", " + quoted_units(d.base);
    case PlaceholderChange::kLiteralDropped:
      return ": the base's literal " + quoted_units(d.base) + " is missing";
    case PlaceholderChange::kNotDate:
      return ": " + quoted_units(d.translation) +
             " is no date or time conversion, and the base is a date format";
  }
  return "";
}

}  // namespace

void placeholder_findings(std::u16string_view base, std::u16string_view text,
                          std::vector<TextFinding>* findings) {
  // Nothing to read: no '%' in either text (printf forms are looked for in
  // the translation always), no '{' in the base.
  if (base.find_first_of(u"%{") == std::u16string_view::npos &&
      text.find(u'%') == std::u16string_view::npos) {
    return;
  }
  const std::vector<PlaceholderDifference> differences =
      compare_placeholders(base, text);
  // A text with thousands of differences gets a few findings and one for
  // the rest, so that the report and locating it stay small.
  constexpr size_t kShown = 20;
  for (size_t i = 0; i < std::min(differences.size(), kShown); ++i) {
    const PlaceholderDifference& d = differences[i];
    findings->push_back({is_warning(d.change) ? Rule::kPlaceholderDropped
                                              : Rule::kPlaceholderAdded,
                         message_of(d),
                         d.at == std::u16string_view::npos ? 0 : d.at});
  }
  if (differences.size() > kShown) {
    // An error if any of the rest is one, else a warning.
    const bool only_warnings = std::all_of(
        differences.begin() + kShown, differences.end(),
        [](const PlaceholderDifference& d) { return is_warning(d.change); });
    const bool only_dropped =
        std::all_of(differences.begin() + kShown, differences.end(),
                    [](const PlaceholderDifference& d) {
                      return d.change == PlaceholderChange::kDropped;
                    });
    const std::string more = std::to_string(differences.size() - kShown);
    findings->push_back(
        {only_warnings ? Rule::kPlaceholderDropped : Rule::kPlaceholderAdded,
         only_dropped
             ? ": " + more + " more of the base's placeholders are missing"
             : ": " + more + " more placeholders differ from the base's"});
  }
}

}  // namespace stblc
