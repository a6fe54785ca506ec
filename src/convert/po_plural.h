// A PO file's plural forms as one message the compiler can keep: the
// header's `Plural-Forms: nplurals=N; plural=EXPR;` is evaluated for the
// integers, each form index is matched with the CLDR cardinal category of
// the file's language that the same integers fall in, and the forms are
// joined as {count, plural, one {...} few {...} other {...}}.
//
// The expression is C's, as PO headers write it: n, decimal integer
// literals, unary ! and -, * / % + -, < > <= >= == !=, && ||, ?: and
// parentheses; arithmetic on unsigned 64-bit values. Division or modulo by
// zero is an error of the evaluation, never a crash; nesting is bounded.

#ifndef STBLC_CONVERT_PO_PLURAL_H_
#define STBLC_CONVERT_PO_PLURAL_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/catalog.h"
#include "message/plural.h"

namespace stblc {

// How deep an expression's operators and parentheses may nest.
constexpr int kMaxPluralExpressionDepth = 64;

// A parsed `plural=` expression.
class PluralExpression {
 public:
  PluralExpression();
  ~PluralExpression();
  PluralExpression(PluralExpression&&) noexcept;
  PluralExpression& operator=(PluralExpression&&) noexcept;

  // Parses text (the part after "plural=", up to but without the ';').
  // On failure returns false with *error worded for people.
  bool parse(std::string_view text, std::string* error);
  // The value for n; false (with *error) on division or modulo by zero.
  // Precondition: parse() succeeded.
  bool evaluate(uint64_t n, uint64_t* value, std::string* error) const;

  struct Node;

 private:
  std::vector<Node> nodes_;  // nodes_[0] is the root once parsed
};

// The header's Plural-Forms line: nplurals and the expression. When the
// header has none, gettext's default (nplurals=2; plural=n != 1).
struct PluralForms {
  int nplurals = 2;
  PluralExpression expression;
};
// Reads the Plural-Forms line of a header (the header entry's msgstr);
// false with *error when it is there but malformed. *found says whether
// the header had one.
bool parse_plural_forms(std::string_view header, PluralForms* forms,
                        bool* found, std::string* error);

// For each form index, the categories it stands for (a mask of 1 <<
// PluralCategory). Each category integers 0..1000 reach must map to exactly
// one index, and each index be reached; an index may stand for several
// categories (a catalog that gives Czech two forms, or Georgian one);
// `other`, when no integer reaches it (as in ru or pl, where only
// fractions are `other`), takes the last index. False with *error ("the
// Plural-Forms expression maps category 'one' of 'ru' to forms 0 and 1 (for
// 1 and 21)") otherwise.
//
// With `shared`, a category that integers send to several forms is no
// error here: it is listed there (the forms as a mask, and the error it is
// for an entry whose texts in those forms differ), and each entry is
// judged by its own texts (zh catalogs written with English's
// `n != 1` and the same words in both forms); and a form the expression
// never gives (for 0 to 1000) stands for no category, its texts left out,
// as they never show.
struct SharedCategory {
  unsigned forms;     // a mask of form indices
  std::string error;  // "the Plural-Forms expression maps category ..."
};
bool map_plural_forms(const PluralForms& forms, std::string_view language,
                      std::vector<unsigned>* categories_of_index,
                      std::string* error,
                      std::vector<SharedCategory>* shared = nullptr);

// text quoted for a plural variant of a message: formatted, it gives text
// back ('' for each apostrophe; runs of { } # quoted).
std::string quote_for_plural(std::string_view text);

// {count, plural, zero {..} one {..} ... other {..}} from the forms and the
// map map_plural_forms() made. Precondition: forms.size() ==
// categories_of_index.size().
std::string join_plural_forms(const std::vector<std::string>& forms,
                              const std::vector<unsigned>& categories_of_index);

// The argument the joined message's plural reads.
inline constexpr char kPluralArgument[] = "count";

}  // namespace stblc

#endif  // STBLC_CONVERT_PO_PLURAL_H_
