/*
 * Picks a plural category (zero, one, two, few, many, other) for a number under a locale's
 * cardinal or ordinal rules. A locale name is first rewritten in a fixed buffer by CanonicalName
 * into the form the generated tables use. It is then looked up by binary search, and on a miss the
 * lookup follows the parent table or drops the last subtag until the root rules are reached.
 * Numbers become PluralOperands either from an int64_t or from a decimal string with an optional
 * fraction and exponent. The select and mask functions treat null rules as a locale whose only
 * category is "other".
 */
#include "message/plural.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "message/plural_data.h"

namespace stblc {
namespace {

// Indexed by the PluralCategory value through static_cast, so this order must match the enum's
// order for both name conversions below.
constexpr std::string_view kCategoryNames[kPluralCategories] = {
    "zero", "one", "two", "few", "many", "other"};

// 18 digits: every such integer and fraction fits in uint64_t.
constexpr int kMaxDigits = 18;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char Lower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Multiplies one step at a time, and a zero or negative exponent gives 1; callers here pass at
// most kMaxDigits.
double PowerOfTen(int exponent) {
  double power = 1;
  for (int k = 0; k < exponent; ++k) power *= 10;
  return power;
}

// A locale name as the data writes it ("zh_Hant_TW"), built in place: no
// allocation on the way to the rules.
class CanonicalName {
 public:
  // False when the name is no locale name at all (no language).
  bool Parse(std::string_view name) {
    // A POSIX name's codeset and modifier ("de_DE.UTF-8@euro") say
    // nothing of the plural rules.
    name = name.substr(0, name.find_first_of(".@"));
    // Stays true until a language subtag is accepted, so a bad character fails the whole parse
    // only while the language is still missing.
    bool first = true;
    while (!name.empty()) {
      // Splitting on either separator makes "zh-Hant-TW" and "zh_Hant_TW" give the same result.
      size_t end = name.find_first_of("-_");
      std::string_view subtag = name.substr(0, end);
      name = end == std::string_view::npos ? std::string_view()
                                           : name.substr(end + 1);
      for (char c : subtag) {
        // After the language, a bad subtag ends parsing but keeps what is built: "en_US!x" yields
        // "en".
        if (!IsAlpha(c) && !IsDigit(c)) return !first;
      }
      if (first) {
        if (!Language(subtag)) return false;
        first = false;
        continue;
      }
      // A singleton starts extensions or private use: not the locale's.
      if (subtag.size() <= 1) break;
      // A subtag that no longer fits in the buffer ends parsing with the shorter name rather than
      // failing.
      if (!Append(subtag)) break;
    }
    return !first;
  }

  std::string_view view() const { return std::string_view(buffer_, size_); }

  // Clamps to the buffer size, so an overlong name is cut to 64 bytes.
  void Assign(std::string_view name) {
    size_ = std::min(name.size(), sizeof buffer_);
    std::copy_n(name.data(), size_, buffer_);
  }

  // Drops the last subtag; false when only the language is left.
  bool Truncate() {
    std::string_view name = view();
    size_t last = name.rfind('_');
    if (last == std::string_view::npos) return false;
    size_ = last;
    return true;
  }

 private:
  // Accepts 2 to 8 letters only; that size check keeps the writes into lower[8] in bounds.
  bool Language(std::string_view subtag) {
    if (subtag.size() < 2 || subtag.size() > 8) return false;
    for (char c : subtag) {
      if (!IsAlpha(c)) return false;
    }
    char lower[8];
    for (size_t k = 0; k < subtag.size(); ++k) lower[k] = Lower(subtag[k]);
    std::string_view language(lower, subtag.size());
    // The root locale under its names in BCP 47 and POSIX ("C" is too
    // short for a language, so it is checked before the size).
    if (language == "und" || language == "posix" || language == "root") {
      Assign("root");
      return true;
    }
    Assign(language);
    return true;
  }

  // Casing follows the subtag's shape: "hant" becomes "Hant", "tw" becomes "TW", "419" stays as
  // is, and any other shape, such as a three-letter or five-letter subtag, is lowercased.
  bool Append(std::string_view subtag) {
    if (size_ + 1 + subtag.size() > sizeof buffer_) return false;
    buffer_[size_++] = '_';
    bool all_alpha = std::all_of(subtag.begin(), subtag.end(), IsAlpha);
    bool all_digit = std::all_of(subtag.begin(), subtag.end(), IsDigit);
    for (size_t k = 0; k < subtag.size(); ++k) {
      char c = subtag[k];
      if (subtag.size() == 4 && all_alpha) {
        c = k == 0 ? Upper(c) : Lower(c);  // script: "Hant"
      } else if ((subtag.size() == 2 && all_alpha) ||
                 (subtag.size() == 3 && all_digit)) {
        c = Upper(c);  // region: "TW", "419"
      } else {
        c = Lower(c);  // variant
      }
      buffer_[size_++] = c;
    }
    return true;
  }

  char buffer_[64];
  size_t size_ = 0;
};

// std::lower_bound needs kLocales sorted by name in string_view order; only an exact match counts,
// and its rules index selects the entry in kRules.
const PluralRules* FindLocale(std::string_view name) {
  const plural_data::LocaleRules* begin = plural_data::kLocales;
  const plural_data::LocaleRules* end = begin + plural_data::kLocaleCount;
  const plural_data::LocaleRules* found =
      std::lower_bound(begin, end, name,
                       [](const plural_data::LocaleRules& entry,
                          std::string_view key) { return entry.name < key; });
  if (found == end || found->name != name) return nullptr;
  return &plural_data::kRules[found->rules];
}

// Returns an empty view when the name has no parent entry; this also relies on kParents being
// sorted by child.
std::string_view FindParent(std::string_view name) {
  const plural_data::ParentLocale* begin = plural_data::kParents;
  const plural_data::ParentLocale* end = begin + plural_data::kParentCount;
  const plural_data::ParentLocale* found =
      std::lower_bound(begin, end, name,
                       [](const plural_data::ParentLocale& entry,
                          std::string_view key) { return entry.child < key; });
  if (found == end || found->child != name) return {};
  return found->parent;
}

const PluralRules* RootRules() { return FindLocale("root"); }

}  // namespace

// Out-of-range values map to "other" instead of reading past the table.
std::string_view plural_category_name(PluralCategory category) {
  auto index = static_cast<size_t>(category);
  return index < kPluralCategories ? kCategoryNames[index] : "other";
}

// Writes *category only on a match, so on false the caller's value is left unchanged.
bool plural_category_from_name(std::string_view name,
                               PluralCategory* category) {
  for (int k = 0; k < kPluralCategories; ++k) {
    if (kCategoryNames[k] == name) {
      *category = static_cast<PluralCategory>(k);
      return true;
    }
  }
  return false;
}

// Only i and n are set here. For example, -5 gives i = 5 and n = 5.0, and INT64_MIN gives i =
// 9223372036854775808.
PluralOperands plural_operands(int64_t number) {
  PluralOperands operands;
  // The magnitude in unsigned arithmetic: -INT64_MIN has no int64_t.
  operands.i = number < 0 ? 0 - static_cast<uint64_t>(number)
                          : static_cast<uint64_t>(number);
  operands.n = static_cast<double>(operands.i);
  return operands;
}

// Accepts an optional '-', one or more digits, an optional '.' with one or more digits, and an
// optional 'e' or 'c' with digits; "1." and ".5" are rejected. The sign affects no operand.
bool plural_operands(std::string_view decimal, PluralOperands* operands) {
  size_t pos = 0;
  if (pos < decimal.size() && decimal[pos] == '-') ++pos;
  size_t int_begin = pos;
  while (pos < decimal.size() && IsDigit(decimal[pos])) ++pos;
  std::string_view int_digits = decimal.substr(int_begin, pos - int_begin);
  if (int_digits.empty()) return false;
  std::string_view fraction_digits;
  if (pos < decimal.size() && decimal[pos] == '.') {
    size_t fraction_begin = ++pos;
    while (pos < decimal.size() && IsDigit(decimal[pos])) ++pos;
    fraction_digits = decimal.substr(fraction_begin, pos - fraction_begin);
    if (fraction_digits.empty()) return false;
  }
  int exponent = 0;
  if (pos < decimal.size() && (decimal[pos] == 'e' || decimal[pos] == 'c')) {
    size_t exponent_begin = ++pos;
    while (pos < decimal.size() && IsDigit(decimal[pos])) {
      exponent = exponent * 10 + (decimal[pos] - '0');
      // Any larger exponent makes more than 18 integer digits anyway.
      if (exponent > kMaxDigits) return false;
      ++pos;
    }
    if (pos == exponent_begin) return false;
  }
  // Any trailing character, such as a space or a second sign, rejects the whole string.
  if (pos != decimal.size()) return false;

  // The exponent moves fraction digits into the integer, then appends
  // zeros: "1.25c1" is 12.5, "1.2c3" is 1200.
  size_t moved =
      std::min(fraction_digits.size(), static_cast<size_t>(exponent));
  std::string_view moved_digits = fraction_digits.substr(0, moved);
  fraction_digits.remove_prefix(moved);
  // Only the fraction digits left after the shift are counted, so their value fits in uint64_t.
  if (fraction_digits.size() > static_cast<size_t>(kMaxDigits)) return false;
  uint64_t integer = 0;
  int integer_digits = 0;  // leading zeros not counted
  auto push = [&](char digit) {
    // Leading zeros are skipped so "0001" counts as one digit; an all-zero integer part stays 0.
    if (integer_digits == 0 && digit == '0') return true;
    if (++integer_digits > kMaxDigits) return false;
    integer = integer * 10 + static_cast<uint64_t>(digit - '0');
    return true;
  };
  for (char c : int_digits) {
    if (!push(c)) return false;
  }
  for (char c : moved_digits) {
    if (!push(c)) return false;
  }
  // Pads with zeros when the exponent exceeds the fraction length: for "1.2c3", "1" and "2" are
  // pushed, then two zeros, giving 1200.
  for (size_t k = moved; k < static_cast<size_t>(exponent); ++k) {
    if (!push('0')) return false;
  }

  PluralOperands result;
  result.i = integer;
  // v and f keep trailing zeros, while t and w drop them: "1.50" gives v = 2, f = 50, t = 5, w =
  // 1.
  result.v = static_cast<int>(fraction_digits.size());
  uint64_t fraction = 0;
  for (char c : fraction_digits) {
    fraction = fraction * 10 + static_cast<uint64_t>(c - '0');
  }
  result.f = fraction;
  result.t = fraction;
  result.w = result.v;
  while (result.t != 0 && result.t % 10 == 0) {
    result.t /= 10;
    --result.w;
  }
  // For a fraction of only zeros ("1.00"), the loop never runs and w would stay at v, so it is
  // reset here.
  if (result.t == 0) result.w = 0;
  // n is the double nearest the value; the exact parts stay in i and f.
  result.n = static_cast<double>(result.i) +
             static_cast<double>(result.f) / PowerOfTen(result.v);
  result.e = exponent;
  result.c = exponent;
  *operands = result;
  return true;
}

// *known becomes true only on an exact table hit or for a "C" name; every other fallback to root
// leaves it false. Each round tries the name, then its parent entry, then the name with its last
// subtag dropped.
const PluralRules* plural_rules_for(std::string_view locale_name, bool* known) {
  if (known) *known = false;
  CanonicalName name;
  if (!name.Parse(locale_name)) {
    // POSIX's own locale names, too short for a language.
    std::string_view base = locale_name.substr(0, locale_name.find('.'));
    if (base == "C" || base == "c") {
      if (known) *known = true;
    }
    return RootRules();
  }
  while (true) {
    if (const PluralRules* rules = FindLocale(name.view())) {
      if (known) *known = true;
      return rules;
    }
    std::string_view parent = FindParent(name.view());
    if (!parent.empty()) {
      name.Assign(parent);
    } else if (!name.Truncate()) {
      return RootRules();
    }
  }
}

// Null rules, as RootRules could return, select kOther.
PluralCategory select_cardinal(const PluralRules* rules,
                               const PluralOperands& operands) {
  return rules ? rules->cardinal(operands) : PluralCategory::kOther;
}

PluralCategory select_ordinal(const PluralRules* rules,
                              const PluralOperands& operands) {
  return rules ? rules->ordinal(operands) : PluralCategory::kOther;
}

// One bit per category index; null rules report only the "other" bit.
unsigned cardinal_categories(const PluralRules* rules) {
  return rules ? rules->cardinal_mask : 1u << int(PluralCategory::kOther);
}

unsigned ordinal_categories(const PluralRules* rules) {
  return rules ? rules->ordinal_mask : 1u << int(PluralCategory::kOther);
}

// Comes straight from the generated data tables.
std::string_view plural_cldr_version() { return plural_data::kCldrVersion; }

}  // namespace stblc
