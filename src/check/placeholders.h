// The placeholders of a text, and how a translation's differ from its
// base text's.
//
// Three syntaxes of placeholder:
//   printf    %s %d %i %u %x %X %o %c %f %e %g %p (and %F %E %G %a %A %C
//             %S %n) with flags, width, precision, '*' and length
//             modifiers (%5.2f, %-10s, %lld, %ls); positional %1$s; %m
//             (an error's text, no argument); %% is a literal. Other
//             letters (%B, %P, %pA) are a program's own conversions:
//             compared as written, and only where the base has some.
//   braces    {0} {name} {0,number} {n, plural, ...}; {{ and }} are
//             literals
//   numbered  %1 to %99, also %L1
// At a '%', printf is tried before numbered: "%1d" is a printf %d of
// width 1, "%1 dogs" numbered.
//
// What is text, not a placeholder (each rule holds in base and translation
// alike):
//   - a '%' followed by a space: printf's space flag is not taken, so that
//     "50% off" stays text;
//   - a printf form that runs on into a word of small letters where its
//     flags or length modifier make no sense there: "%-encoding" (a '-'
//     flag without a width), "%time" (a length modifier 't' before "ime"),
//     "%function" (a conversion letter starting a word of four or more
//     small letters after nothing but the '%');
//   - a brace that does not stand alone: after a letter, digit, '$' or
//     '\' ("\x{41}", "x{2,3}", "${HOME}", "\N{name}") or followed by a
//     letter or digit ("{dis}able"), or whose part after ',' is not a
//     format type ("{a,b}", "{ascending,descending}").
//
// A base whose conversions are all date and time conversions, one of them
// one that printf lacks (%H %M %Y %y %b %e with %H..., see
// reads_as_strftime()), is a date format: translators reorder and change
// those freely, so its translation is only told where it holds a '%' form
// that is no date conversion.
//
// A translation is read for printf conversions always (one added to a text
// that had none reads an argument never passed), for braces and numbered
// placeholders only where its base uses them, so that "{" or "%1" in one
// language is not taken for a placeholder.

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
  // order, '*' taking one; 0 for a conversion that takes none, %m or a
  // program's own); numbered: the number; braces: 0.
  int position = 0;
  bool positional = false;  // printf: written as %N$
  // braces: the name before any ','.
  std::u16string name;
  // What must match: printf the conversion with its length modifier
  // ("d" for %d and %i, "ld", "s", "ls", "x" for %x and %X, "int" for a
  // '*'; a program's own as written, "B", "pA"); braces the part after
  // ','; numbered "L" for %L1, else empty.
  std::string type;
  // printf: of the flags '#', '+', '0' and '-', those that change what
  // this conversion prints ('#' on %x, '+' on %d, '0' and '-' with a
  // width), in that order.
  std::string flags;
  bool own = false;  // printf: a program's own conversion (%B, %P, %pA)
};

// The placeholders of text in the syntaxes given (a mask of
// PlaceholderSyntax), in order.
std::vector<Placeholder> find_placeholders(std::u16string_view text,
                                           unsigned syntaxes = kAllSyntaxes);

// The syntaxes of these placeholders, as a mask.
unsigned syntaxes_of(const std::vector<Placeholder>& placeholders);

// Whether text is a date and time format: it holds a '%' form, every one
// is %% or a date conversion (with glibc's flags '-', '_', '0', '^', '#',
// a width, and E or O), none is %s or %u or a printf form with a length
// modifier, and one is a conversion that printf lacks and dates use:
// %b %h %j %k %l %M %y %Y %z, or one with E, O, '_' or '^'.
bool reads_as_strftime(std::u16string_view text);

// How a translation's placeholders differ from its base text's.
enum class PlaceholderChange {
  kAdded,           // in the translation, not in the base
  kRetyped,         // in both, of another type
  kReflagged,       // in both, with flags that print otherwise (%#x, %x)
  kDropped,         // in the base, not in the translation
  kMixed,           // the translation mixes positional and plain printf forms
  kLiteralDropped,  // fewer %% than the base has
  kNotDate,         // a '%' form in the translation of a date format that is
                    // no date conversion
};
struct PlaceholderDifference {
  PlaceholderChange change;
  // As written in the translation (empty for kDropped and
  // kLiteralDropped); for kMixed its first positional form.
  std::u16string translation;
  // As written in the base (empty for kAdded and kNotDate); for kMixed the
  // translation's first plain form; for kLiteralDropped "%%".
  std::u16string base;
  // Where the translation's placeholder starts (units), npos for kDropped
  // and kLiteralDropped.
  size_t at = std::u16string_view::npos;
};
std::vector<PlaceholderDifference> compare_placeholders(
    std::u16string_view base, std::u16string_view translation);

}  // namespace stblc

#endif  // STBLC_CHECK_PLACEHOLDERS_H_
