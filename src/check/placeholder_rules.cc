// The placeholder findings of compare_texts().
#include <algorithm>

#include "check/placeholders.h"
#include "check/rules.h"

namespace stblc {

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

}  // namespace stblc
