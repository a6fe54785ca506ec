// The checks of one translated text against its base text: pure functions
// from the two texts to findings, with no tables, options or printing.
// check.cc applies the levels, locates the findings and prints them.

#ifndef STBLC_CHECK_RULES_H_
#define STBLC_CHECK_RULES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stblc {

// What a finding is about; a check's name may cover two (placeholders).
enum class Rule {
  kMissing,
  kExtra,
  kPlaceholderAdded,  // added, retyped, or printf forms mixed
  kPlaceholderDropped,
  kMarkup,
  kWhitespace,
  kUnchanged,
  kBlank,
};
constexpr int kRules = 8;

struct TextFinding {
  Rule rule;
  std::string message;  // what follows the key: ": the text is ..."
  size_t at = 0;        // where in the translation it lies (units)
};

// Appends to *findings what differs between a base text and its
// translation: unchanged, blank, placeholders, markup, white space, in
// that order. A text with many placeholder differences gets 20 findings
// and one counting the rest.
void compare_texts(std::u16string_view base, std::u16string_view translation,
                   std::vector<TextFinding>* findings);

// The parts of compare_texts() that live in files of their own
// (placeholder_rules.cc; markup_findings() in markup.h), and how their
// messages quote a placeholder or tag: a long one in part, as keys are.
void placeholder_findings(std::u16string_view base,
                          std::u16string_view translation,
                          std::vector<TextFinding>* findings);
std::string quoted_units(std::u16string_view units);

}  // namespace stblc

#endif  // STBLC_CHECK_RULES_H_
