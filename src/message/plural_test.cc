/*
 * Tests the plural module by hand-checked cases: decimal strings turned into operands, malformed
 * ones rejected with the output left as it was, integer operands up to INT64_MIN, category names
 * both ways, locale names matched with their fallback and `known` flag, and cardinal and ordinal
 * selection for a few locales. Rules are compared by Signature, the categories they select for a
 * fixed set of numbers, rather than by pointer. Most cases reach the rules through
 * plural_rules_for(), so each test also exercises the name matching.
 */
#include "message/plural.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace stblc {
namespace {

using C = PluralCategory;

// A single expected exponent `e` is checked against both operands e and c (see the loop), so each
// case must expect the two to be equal.
struct OperandsCase {
  std::string_view text;
  double n;
  uint64_t i;
  int v, w;
  uint64_t f, t;
  int e;
};

TEST(PluralOperands, FromDecimals) {
  // Traced: "1.50" has two visible fraction digits (v 2) and one without the trailing zero (w 1),
  // so f 50 and t 5. In "1.25c1" the exponent moves the point one place, giving 12.5 with i 12 and
  // v 1. In "007.070" the leading zeros do not count: i 7, v 3, w 2. The last two cases are at the
  // 18-digit limit on each side.
  const OperandsCase cases[] = {
      {"1", 1, 1, 0, 0, 0, 0, 0},
      {"1.0", 1, 1, 1, 0, 0, 0, 0},
      {"1.50", 1.5, 1, 2, 1, 50, 5, 0},
      {"-0.5", 0.5, 0, 1, 1, 5, 5, 0},
      {"1.2e3", 1200, 1200, 0, 0, 0, 0, 3},
      {"1.2c3", 1200, 1200, 0, 0, 0, 0, 3},
      {"1.25c1", 12.5, 12, 1, 1, 5, 5, 1},
      {"1.0000001c6", 1000000.1, 1000000, 1, 1, 1, 1, 6},
      {"1000000", 1e6, 1000000, 0, 0, 0, 0, 0},
      {"007.070", 7.07, 7, 3, 2, 70, 7, 0},
      {"999999999999999999", 999999999999999999.0, 999999999999999999u, 0, 0, 0,
       0, 0},
      {"0.000000000000000001", 1e-18, 0, 18, 18, 1, 1, 0},
  };
  for (const OperandsCase& c : cases) {
    SCOPED_TRACE(c.text);
    PluralOperands o;
    ASSERT_TRUE(plural_operands(c.text, &o));
    EXPECT_DOUBLE_EQ(o.n, c.n);
    EXPECT_EQ(o.i, c.i);
    EXPECT_EQ(o.v, c.v);
    EXPECT_EQ(o.w, c.w);
    EXPECT_EQ(o.f, c.f);
    EXPECT_EQ(o.t, c.t);
    EXPECT_EQ(o.e, c.e);
    // c is expected to equal e, from the same field.
    EXPECT_EQ(o.c, c.e);
  }
}

// "1e18" is rejected as well: it would be a 1 with 18 zeros, 19 integer digits. A negative
// exponent, a sign other than a leading '-', and a non-ASCII digit also fail.
TEST(PluralOperands, RejectsWhatIsNoDecimal) {
  for (std::string_view bad :
       {"", "-", ".5", "1.", "1.2.3", "+1", "1e", "1e-3", "1x", " 1", "1 ",
        "1,5", "--1", "1e19", "1000000000000000000", "1e18",
        "0.0000000000000000001", "١"}) {
    SCOPED_TRACE(bad);
    PluralOperands o;
    // A known value in i shows that a failed parse leaves *operands unwritten.
    o.i = 42;
    EXPECT_FALSE(plural_operands(bad, &o));
    EXPECT_EQ(o.i, 42u);  // untouched
  }
}

TEST(PluralOperands, FromIntegers) {
  PluralOperands o = plural_operands(int64_t{-21});
  EXPECT_EQ(o.i, 21u);
  EXPECT_EQ(o.n, 21);
  EXPECT_EQ(o.v, 0);
  // The magnitude of INT64_MIN, 2^63, does not fit int64_t but fits the unsigned i.
  o = plural_operands(INT64_MIN);
  EXPECT_EQ(o.i, uint64_t{1} << 63);
}

TEST(PluralCategoryNames, RoundTrip) {
  for (int k = 0; k < kPluralCategories; ++k) {
    PluralCategory category;
    auto expected = static_cast<PluralCategory>(k);
    ASSERT_TRUE(
        plural_category_from_name(plural_category_name(expected), &category));
    EXPECT_EQ(category, expected);
  }
  PluralCategory category;
  EXPECT_FALSE(plural_category_from_name("One", &category));
  EXPECT_FALSE(plural_category_from_name("", &category));
  EXPECT_EQ(plural_category_name(C::kFew), "few");
}

// A locale's rules are told apart by what they select for a few numbers
// whose categories differ between the candidates.
std::string Signature(const PluralRules* rules) {
  // Each number adds "cardinal,ordinal " to the signature; for en, "1" adds "one,one ".
  std::string signature;
  for (std::string_view number :
       {"0", "1", "2", "3", "5", "11", "21", "1.5", "1000000", "1.0"}) {
    PluralOperands o;
    EXPECT_TRUE(plural_operands(number, &o));
    signature += plural_category_name(select_cardinal(rules, o));
    signature += ',';
    signature += plural_category_name(select_ordinal(rules, o));
    signature += ' ';
  }
  return signature;
}

TEST(PluralRulesFor, MatchesNamesAndFallsBack) {
  struct Case {
    std::string_view name;
    std::string_view same_as;  // the data's name of the rules expected
    bool known;
  };
  // "C", "C.UTF-8", "POSIX" and "und" count as known and give the root rules, while "xx", "",
  // "x-private" and non-ASCII names give root with known false. "pt-AO" reaches pt_PT through the
  // parent locales, and "iw" reaches he.
  const Case cases[] = {
      {"pt-BR", "pt", true},
      {"pt_BR.UTF-8", "pt", true},
      {"PT_pt", "pt_PT", true},
      {"pt-AO", "pt_PT", true},
      {"zh-Hant-TW", "zh", true},
      {"sr-Latn", "sr", true},
      {"sr_RS@latin", "sr", true},
      {"de-AT", "de", true},
      {"de_DE.UTF-8@euro", "de", true},
      {"en_US", "en", true},
      {"en-AU", "en", true},
      {"en-u-nu-latn", "en", true},
      {"ca-ES-valencia", "ca", true},
      {"iw", "he", true},
      {"xx", "root", false},
      {"xx-PT", "root", false},
      {"", "root", false},
      {"C", "root", true},
      {"C.UTF-8", "root", true},
      {"POSIX", "root", true},
      {"und", "root", true},
      {"x-private", "root", false},
      {"e\xc3\xa9", "root", false},
      {"en@", "en", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts known at the opposite of the expected value, so the test fails unless the call writes
    // it.
    bool known = !c.known;
    const PluralRules* rules = plural_rules_for(c.name, &known);
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(known, c.known);
    bool same_known = false;
    EXPECT_EQ(Signature(rules),
              Signature(plural_rules_for(c.same_as, &same_known)));
    // Each same_as name, "root" included, must itself be a locale the data has.
    EXPECT_TRUE(same_known);
  }
  // Names longer than the buffer keep the subtags that fit.
  std::string long_name = "ru";
  // Forty "-variant" subtags make a name too long for the buffer; the leading "ru" still survives
  // and decides the rules.
  for (int k = 0; k < 40; ++k) long_name += "-variant";
  bool known = false;
  EXPECT_EQ(Signature(plural_rules_for(long_name, &known)),
            Signature(plural_rules_for("ru")));
  EXPECT_TRUE(known);
  // These compare pointers: a name that matches nothing must give the very same rules object as
  // "root".
  EXPECT_EQ(plural_rules_for("abcdefghi", &known), plural_rules_for("root"));
  EXPECT_FALSE(known);
  // The embedded NUL keeps "ru\0x" from matching ru.
  EXPECT_EQ(plural_rules_for(std::string_view("ru\0x", 4), &known),
            plural_rules_for("root"));
  EXPECT_FALSE(known);
  EXPECT_EQ(select_cardinal(nullptr, plural_operands(int64_t{1})), C::kOther);
  // The cases above compare rules that differ: pt_PT's are not pt's.
  EXPECT_NE(Signature(plural_rules_for("pt")),
            Signature(plural_rules_for("pt_PT")));
  EXPECT_NE(Signature(plural_rules_for("sr")),
            Signature(plural_rules_for("root")));
  // A language the data lacks uses only `other`, mask 1 << 5 = 32.
  EXPECT_EQ(cardinal_categories(plural_rules_for("xx")), 1u << int(C::kOther));
}

struct SelectCase {
  std::string_view locale;
  std::string_view number;
  C cardinal;
};

// en "1.0" is other because v is 1, not 0. fr "1.2c6" is many through its compact exponent, and
// "1.2c3" is not. ar "103" is few because 103 % 100 = 3. pt "0" is one, where pt_PT "0" is other.
TEST(SelectCardinal, HandCheckedCategories) {
  const SelectCase cases[] = {
      {"en", "1", C::kOne},        {"en", "1.0", C::kOther},
      {"en", "0", C::kOther},      {"en", "2", C::kOther},
      {"ru", "1", C::kOne},        {"ru", "2", C::kFew},
      {"ru", "5", C::kMany},       {"ru", "11", C::kMany},
      {"ru", "21", C::kOne},       {"ru", "22", C::kFew},
      {"ru", "25", C::kMany},      {"ru", "1.5", C::kOther},
      {"ru", "111", C::kMany},     {"ru", "112", C::kMany},
      {"ar", "0", C::kZero},       {"ar", "1", C::kOne},
      {"ar", "2", C::kTwo},        {"ar", "3", C::kFew},
      {"ar", "11", C::kMany},      {"ar", "100", C::kOther},
      {"ar", "103", C::kFew},      {"ar", "0.0", C::kZero},
      {"ar", "0.5", C::kOther},    {"fr", "0.5", C::kOne},
      {"fr", "1000000", C::kMany}, {"fr", "1.2c6", C::kMany},
      {"fr", "1.2c3", C::kOther},  {"fr", "2", C::kOther},
      {"pt_PT", "0", C::kOther},   {"pt", "0", C::kOne},
      {"cy", "6", C::kMany},       {"lv", "0", C::kZero},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + std::string(c.number));
    PluralOperands o;
    ASSERT_TRUE(plural_operands(c.number, &o));
    EXPECT_EQ(select_cardinal(plural_rules_for(c.locale), o), c.cardinal);
  }
}

// The `cardinal` field of SelectCase holds the expected ordinal category here.
TEST(SelectOrdinal, HandCheckedCategories) {
  const SelectCase cases[] = {
      {"en", "1", C::kOne},     {"en", "2", C::kTwo},
      {"en", "3", C::kFew},     {"en", "4", C::kOther},
      {"en", "11", C::kOther},  {"en", "12", C::kOther},
      {"en", "13", C::kOther},  {"en", "21", C::kOne},
      {"en", "22", C::kTwo},    {"en", "23", C::kFew},
      {"en", "111", C::kOther}, {"en", "101", C::kOne},
      {"cy", "0", C::kZero},    {"cy", "1", C::kOne},
      {"cy", "2", C::kTwo},     {"cy", "3", C::kFew},
      {"cy", "4", C::kFew},     {"cy", "5", C::kMany},
      {"cy", "6", C::kMany},    {"cy", "7", C::kZero},
      {"cy", "10", C::kOther},  {"cy", "20", C::kOther},
      {"ru", "3", C::kOther},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + std::string(c.number));
    PluralOperands o;
    ASSERT_TRUE(plural_operands(c.number, &o));
    EXPECT_EQ(select_ordinal(plural_rules_for(c.locale), o), c.cardinal);
  }
  // en ordinals use one, two, few and other: bits 1, 2, 3 and 5, a mask of 46.
  EXPECT_EQ(ordinal_categories(plural_rules_for("en")),
            (1u << int(C::kOne)) | (1u << int(C::kTwo)) | (1u << int(C::kFew)) |
                (1u << int(C::kOther)));
}

// Must match the release of the generated data.
TEST(PluralCldrVersion, NamesTheRelease) {
  EXPECT_EQ(plural_cldr_version(), "41");
}

}  // namespace
}  // namespace stblc
