// The checks of one translated text against its base text: pure functions
// from the two texts to findings, with no tables, options or printing.
// check.cc applies the levels, locates the findings and prints them.

#ifndef STBLC_CHECK_RULES_H_
#define STBLC_CHECK_RULES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "message/plural.h"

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
  kMessageError,    // a malformed message, a category lacking, an argument
                    // of another name or kind
  kMessageWarning,  // a category the locale never uses
};
constexpr int kRules = 10;

struct TextFinding {
  Rule rule;
  std::string message;   // what follows the key: ": the text is ..."
  size_t at = 0;         // where in the translation it lies (units)
  bool in_base = false;  // `at` is in the base text (a malformed base)
};

// What the message checks know of a translation's locale. Each thread of
// a check has its own, so that the flag needs no lock.
struct MessageLocale {
  std::string name;  // as given or taken from the file name
  // The locale's plural rules; null when the name gives no known locale:
  // then the categories are not checked.
  const PluralRules* rules = nullptr;
  // Set when a text's plural or selectordinal went unchecked for want of
  // rules, so that the run says so once.
  bool unchecked = false;
};

// Appends to *findings what differs between a base text and its
// translation: unchanged, blank, messages, placeholders, markup, white
// space, in that order. A text with many placeholder differences gets 20
// findings and one counting the rest. Where either text is a message
// (is_message()), the messages are checked (the categories with the
// locale's rules; none checked without `locale`), and the placeholder,
// markup and line break rules compare each variant of the translation
// with the base's (message_parts()).
void compare_texts(std::u16string_view base, std::u16string_view translation,
                   std::vector<TextFinding>* findings,
                   MessageLocale* locale = nullptr);

// Whether a text is read as a message: it holds a plural, selectordinal or
// select argument, `{` NAME `,` `plural`|`selectordinal`|`select` followed
// by `,` or `}` (white space allowed around each), outside of quoting
// apostrophes or not. `{0}`, `{n, number}`, `${HOME}` and JSON are not.
bool is_message(std::u16string_view text);

// The message findings of a translation and its base, either of which
// is_message(): a malformed text (the base's located in the base), the
// categories of each plural and selectordinal against `locale` (when its
// rules are known), and arguments of another name or kind.
void message_findings(std::u16string_view base, std::u16string_view translation,
                      MessageLocale* locale,
                      std::vector<TextFinding>* findings);

// A part of a message that the placeholder rules read as a text of its
// own: the text outside any plural, selectordinal or select, or one
// variant's text outside those nested in it; `from` maps its units back to
// the message's: (start in the part, start in the message) of each run.
struct MessagePart {
  std::u16string text;
  std::vector<std::pair<size_t, size_t>> from;
  size_t in_message(size_t at) const;
};

// How compare_texts() reads a translation for its placeholders, markup and
// line breaks: whole (the base is no message), not at all (the base or
// the translation is a malformed message: that is its finding), or part by
// part.
enum class MessageReading { kWhole, kNone, kParts };

// With kParts, appends to *parts the pairs of parts that compare_texts()
// reads as texts of their own: the translation's outer text with the
// base's, and each variant of the translation with the base's variant of
// the same keyword of the argument of the same name and kind, else its
// `other`.
MessageReading message_parts(
    std::u16string_view base, std::u16string_view translation,
    std::vector<std::pair<MessagePart, MessagePart>>* parts);

// The parts of compare_texts() that live in files of their own
// (placeholder_rules.cc; markup_findings() in markup.h), and how their
// messages quote a placeholder or tag: a long one in part, as keys are.
void placeholder_findings(std::u16string_view base,
                          std::u16string_view translation,
                          std::vector<TextFinding>* findings);
std::string quoted_units(std::u16string_view units);

}  // namespace stblc

#endif  // STBLC_CHECK_RULES_H_
