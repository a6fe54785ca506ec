// Plural categories by the rules of each language, as the Unicode CLDR
// data defines them: the operands of a number written in decimal, the
// cardinal and ordinal rules of every locale the data names (generated
// from the data into plural_data.cc by tools/gen-plural-rules), and the
// locale a name stands for, falling back by the data's parent locales to
// the language and then to the root rules (only `other`).

#ifndef STBLC_MESSAGE_PLURAL_H_
#define STBLC_MESSAGE_PLURAL_H_

#include <cstdint>
#include <string_view>

namespace stblc {

enum class PluralCategory : uint8_t { kZero, kOne, kTwo, kFew, kMany, kOther };
constexpr int kPluralCategories = 6;

// "zero", "one", ... "other"; and back (false for any other word).
std::string_view plural_category_name(PluralCategory category);
bool plural_category_from_name(std::string_view name, PluralCategory* category);

// The operands of CLDR's plural rules for a number as written: n (its
// absolute value), i (integer digits), v and w (visible fraction digits,
// with and without trailing zeros), f and t (those fraction digits as an
// integer, with and without trailing zeros), e and c (the exponent of a
// compact form such as "1.2c6"; 0 otherwise). "1" and "1.0" differ: v is
// 0 and 1.
struct PluralOperands {
  double n = 0;
  uint64_t i = 0;
  int v = 0;
  int w = 0;
  uint64_t f = 0;
  uint64_t t = 0;
  int e = 0;
  int c = 0;
};

// The operands of an integer, and of a decimal written with ASCII digits,
// an optional '-', an optional '.' and fraction digits, and an optional
// exponent "e6" or "c6" ("1.50" has v 2). False for anything else, and
// for numbers too large for the operands (over 18 integer or fraction
// digits).
PluralOperands plural_operands(int64_t number);
bool plural_operands(std::string_view decimal, PluralOperands* operands);

// The rules of one locale: cardinal (plural) and ordinal
// (selectordinal). Valid for the whole process; never null for a locale
// that plural_rules_for() returned.
struct PluralRules;

// The rules for a locale name: a BCP 47 tag or a POSIX name ("pt-BR",
// "pt_BR.UTF-8", "zh-Hant-TW", "sr-Latn", "de@euro"), matched without
// regard to case, falling back by the data's parent locales and then to
// the language; the root rules (only `other`) when the language is not
// in the data. *known, if given, says whether the name gave a locale the
// data has (false: the root rules).
const PluralRules* plural_rules_for(std::string_view locale_name,
                                    bool* known = nullptr);

// A null rules pointer acts as the root's (only `other`).
PluralCategory select_cardinal(const PluralRules* rules,
                               const PluralOperands& operands);
PluralCategory select_ordinal(const PluralRules* rules,
                              const PluralOperands& operands);

// The categories a locale uses, as a mask of 1 << category.
unsigned cardinal_categories(const PluralRules* rules);
unsigned ordinal_categories(const PluralRules* rules);

// The CLDR release the rules come from ("41").
std::string_view plural_cldr_version();

}  // namespace stblc

#endif  // STBLC_MESSAGE_PLURAL_H_
