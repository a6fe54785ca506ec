// The placeholders and markup of a text, and how a translation's differ
// from its base text's.
//
// Three syntaxes of placeholder:
//   printf    %s %d %i %u %x %X %o %c %f %e %g %p (and %F %E %G %a %A) with
//             flags, width, precision, '*' and length modifiers (%5.2f,
//             %-10s, %lld, %ls); positional %1$s; %% is a literal
//   braces    {0} {name} {0,number}; {{ and }} are literals
//   numbered  %1 to %99, also %L1
// A '%' or '{' that starts none of these is text; printf's space flag is
// not taken, so that "50% off" stays text. At a '%', printf is tried
// before numbered: "%1d" is a printf %d of width 1, "%1 dogs" numbered.
//
// A translation is read only in the syntaxes its base text uses, so that
// "100%" or "{" in one language is not taken for a placeholder.

#ifndef STBLC_CHECK_PLACEHOLDERS_H_
#define STBLC_CHECK_PLACEHOLDERS_H_

#include <string>
#include <string_view>
#include <vector>

namespace stblc {

enum class PlaceholderSyntax { kPrintf = 1, kBraces = 2, kNumbered = 4 };
constexpr unsigned kAllSyntaxes = 7;

struct Placeholder {
  PlaceholderSyntax syntax;
  std::u16string written;  // as it stands in the text
  size_t at = 0;           // where it starts in the text (units)
  // printf: the argument position (from 1; for plain forms, counted in
  // order, '*' taking one); numbered: the number; braces: 0.
  int position = 0;
  bool positional = false;  // printf: written as %N$
  // braces: the name before any ','.
  std::u16string name;
  // What must match: printf the conversion with its length modifier
  // ("d" for %d and %i, "ld", "s", "ls", "x" for %x and %X, "int" for a
  // '*'); braces the part after ','; numbered "L" for %L1, else empty.
  std::string type;
};

// The placeholders of text in the syntaxes given (a mask of
// PlaceholderSyntax), in order.
std::vector<Placeholder> find_placeholders(std::u16string_view text,
                                           unsigned syntaxes = kAllSyntaxes);

// The syntaxes of these placeholders, as a mask.
unsigned syntaxes_of(const std::vector<Placeholder>& placeholders);

// How a translation's placeholders differ from its base text's.
enum class PlaceholderChange {
  kAdded,    // in the translation, not in the base
  kRetyped,  // in both, of another type
  kDropped,  // in the base, not in the translation
  kMixed,    // the translation mixes positional and plain printf forms
};
struct PlaceholderDifference {
  PlaceholderChange change;
  std::u16string translation;  // as written there (empty for kDropped)
  std::u16string base;         // as written there (empty for kAdded)
  // Where the translation's placeholder starts (units), npos for kDropped.
  size_t at = std::u16string_view::npos;
};
std::vector<PlaceholderDifference> compare_placeholders(
    std::u16string_view base, std::u16string_view translation);

}  // namespace stblc

#endif  // STBLC_CHECK_PLACEHOLDERS_H_
