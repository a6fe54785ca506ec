// The plural rules compared with ICU's, the oracle: for every locale that
// both the generated data and ICU have, cardinal and ordinal, the same
// category for integers and for decimals with 1 to 3 visible fraction
// digits. Only this test links ICU.

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>
#include <unicode/uversion.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "message/plural.h"
#include "message/plural_data.h"

namespace stblc {
namespace {

// The CLDR releases differ: ICU 72 carries CLDR 42, the generated data
// CLDR 41. These locales' rules changed between the two.
struct Changed {
  const char* locale;
  const char* why;
};
const Changed kChanged[] = {
    {"ca", "gains many for a million and for compact exponents, as es"},
    {"he", "many (20, 30, ...) merged into other; one gains 0.x"},
    {"iw", "the old code of he"},
    {"is", "one for decimals only when t ends in 1 but not 11"},
    {"mo", "few also for n % 100 = 1 except 1 itself (101, 201)"},
    {"ro", "as mo"},
    {"mt", "two split from few (2 alone; 102 other)"},
};

bool IsChanged(const std::string& locale) {
  for (const Changed& changed : kChanged) {
    if (locale == changed.locale) return true;
  }
  return false;
}

// The numbers compared, as decimal strings: every integer to 999, a
// sample to 1,000,000, decimals with 1, 2 and 3 fraction digits.
std::vector<std::string> Numbers() {
  std::vector<std::string> numbers;
  for (int k = 0; k <= 999; ++k) numbers.push_back(std::to_string(k));
  for (int k = 1000; k <= 1000000; k += 997) {
    numbers.push_back(std::to_string(k));
  }
  for (int base : {1000, 10000, 100000, 1000000, 101000, 111000, 1000001}) {
    for (int add : {0, 1, 2, 3, 11, 12, 21, 100}) {
      numbers.push_back(std::to_string(base + add));
    }
  }
  char text[32];
  for (int k = 0; k <= 1000; ++k) {  // 0.0 to 100.0
    std::snprintf(text, sizeof text, "%d.%d", k / 10, k % 10);
    numbers.push_back(text);
  }
  for (int k = 0; k <= 2500; ++k) {  // 0.00 to 25.00
    std::snprintf(text, sizeof text, "%d.%02d", k / 100, k % 100);
    numbers.push_back(text);
  }
  for (int k = 0; k <= 3000; k += 7) {  // 0.000 to 3.000, and round ones
    std::snprintf(text, sizeof text, "%d.%03d", k / 1000, k % 1000);
    numbers.push_back(text);
  }
  for (int k = 0; k <= 30; ++k) {
    std::snprintf(text, sizeof text, "%d.000", k);
    numbers.push_back(text);
    std::snprintf(text, sizeof text, "%d.100", k);
    numbers.push_back(text);
  }
  return numbers;
}

PluralCategory FromIcu(const icu::UnicodeString& keyword) {
  std::string name;
  keyword.toUTF8String(name);
  PluralCategory category = PluralCategory::kOther;
  EXPECT_TRUE(plural_category_from_name(name, &category)) << name;
  return category;
}

TEST(PluralRulesAgainstIcu, EveryCommonLocaleAndNumber) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::StringEnumeration> available(
      icu::PluralRules::getAvailableLocales(status));
  ASSERT_TRUE(U_SUCCESS(status));
  std::set<std::string> ours;
  for (int k = 0; k < plural_data::kLocaleCount; ++k) {
    ours.emplace(plural_data::kLocales[k].name);
  }

  const std::vector<std::string> numbers = Numbers();
  std::vector<PluralOperands> operands(numbers.size());
  for (size_t k = 0; k < numbers.size(); ++k) {
    ASSERT_TRUE(plural_operands(numbers[k], &operands[k])) << numbers[k];
  }
  // ICU sees the visible fraction digits through a formatted number.
  std::vector<icu::number::FormattedNumber> formatted;
  formatted.reserve(numbers.size());
  for (size_t k = 0; k < numbers.size(); ++k) {
    int v = operands[k].v;
    formatted.push_back(
        icu::number::NumberFormatter::withLocale(icu::Locale::getEnglish())
            .precision(icu::number::Precision::minMaxFraction(v, v))
            .formatDecimal(numbers[k].c_str(), status));
    ASSERT_TRUE(U_SUCCESS(status)) << numbers[k];
  }

  int locales = 0;
  int skipped = 0;
  long comparisons = 0;
  std::string only_icu;
  while (const char* name = available->next(nullptr, status)) {
    std::string locale = name;
    if (!ours.count(locale)) {
      only_icu += " " + locale;
      continue;
    }
    if (IsChanged(locale)) {
      ++skipped;
      continue;
    }
    ++locales;
    const PluralRules* rules = plural_rules_for(locale);
    for (UPluralType type : {UPLURAL_TYPE_CARDINAL, UPLURAL_TYPE_ORDINAL}) {
      std::unique_ptr<icu::PluralRules> icu_rules(icu::PluralRules::forLocale(
          icu::Locale(locale.c_str()), type, status));
      ASSERT_TRUE(U_SUCCESS(status)) << locale;
      int mismatches = 0;
      for (size_t k = 0; k < numbers.size() && mismatches < 5; ++k) {
        // Ordinals are for integers only.
        if (type == UPLURAL_TYPE_ORDINAL && operands[k].v != 0) continue;
        PluralCategory expected =
            FromIcu(icu_rules->select(formatted[k], status));
        ASSERT_TRUE(U_SUCCESS(status));
        PluralCategory got = type == UPLURAL_TYPE_CARDINAL
                                 ? select_cardinal(rules, operands[k])
                                 : select_ordinal(rules, operands[k]);
        ++comparisons;
        if (operands[k].v == 0) {
          // The operands of the same integer given as one.
          PluralOperands integer = plural_operands(std::stoll(numbers[k]));
          PluralCategory got_integer = type == UPLURAL_TYPE_CARDINAL
                                           ? select_cardinal(rules, integer)
                                           : select_ordinal(rules, integer);
          EXPECT_EQ(got_integer, expected) << locale << " " << numbers[k];
        }
        if (got != expected) {
          ++mismatches;
          ADD_FAILURE() << locale
                        << (type == UPLURAL_TYPE_CARDINAL ? " cardinal "
                                                          : " ordinal ")
                        << numbers[k] << ": ours " << plural_category_name(got)
                        << ", ICU " << plural_category_name(expected);
        }
      }
    }
  }
  std::printf(
      "Compared %d locales (%d skipped: rules changed in ICU " U_ICU_VERSION
      "'s CLDR), "
      "%zu numbers, %ld selections; only ICU has:%s\n",
      locales, skipped, numbers.size(), comparisons, only_icu.c_str());
  EXPECT_GT(locales, 150);
}

// A locale's category for each of a few hundred numbers, cardinal then
// ordinal, to compare the rules a name falls back to.
std::string OurSignature(const PluralRules* rules,
                         const std::vector<std::string>& numbers) {
  std::string signature;
  for (const std::string& number : numbers) {
    PluralOperands o;
    EXPECT_TRUE(plural_operands(number, &o));
    signature += static_cast<char>('0' + int(select_cardinal(rules, o)));
    signature += static_cast<char>('0' + int(select_ordinal(rules, o)));
  }
  return signature;
}

std::string IcuSignature(const std::string& locale,
                         const std::vector<std::string>& numbers) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale icu_locale(locale.c_str());
  std::unique_ptr<icu::PluralRules> cardinal(
      icu::PluralRules::forLocale(icu_locale, UPLURAL_TYPE_CARDINAL, status));
  std::unique_ptr<icu::PluralRules> ordinal(
      icu::PluralRules::forLocale(icu_locale, UPLURAL_TYPE_ORDINAL, status));
  EXPECT_TRUE(U_SUCCESS(status)) << locale;
  std::string signature;
  for (const std::string& number : numbers) {
    PluralOperands o;
    EXPECT_TRUE(plural_operands(number, &o));
    icu::number::FormattedNumber formatted =
        icu::number::NumberFormatter::withLocale(icu::Locale::getEnglish())
            .precision(icu::number::Precision::minMaxFraction(o.v, o.v))
            .formatDecimal(number.c_str(), status);
    signature += static_cast<char>(
        '0' + int(FromIcu(cardinal->select(formatted, status))));
    signature += static_cast<char>(
        '0' + int(FromIcu(ordinal->select(formatted, status))));
  }
  EXPECT_TRUE(U_SUCCESS(status)) << locale;
  return signature;
}

// Names the data does not have fall back as ICU's do: by region, script
// and variant to the language, through the data's parent locales, to
// root for languages neither has. The exception is deliberate: the data
// makes pt_PT the parent of the Portuguese of Africa, Asia and Europe
// outside Brazil (pt_AO, pt_MZ, pt_CH, ...), and those take pt_PT's
// rules here, where ICU goes by the language to pt.
TEST(PluralRulesAgainstIcu, FallbackOfNamesTheDataLacks) {
  std::vector<std::string> numbers;
  for (int k = 0; k <= 120; ++k) numbers.push_back(std::to_string(k));
  for (const char* number : {"1000000", "0.0", "0.5", "1.0", "1.5", "2.0",
                             "2.5", "0.01", "1.10", "21.5"}) {
    numbers.push_back(number);
  }
  std::vector<std::string> names = {
      "sr_Latn", "sr_Latn_RS", "hi_Latn",  "zh_Hant_TW", "en_AU", "en_US_POSIX",
      "de_AT",   "de_CH_1996", "pt_BR",    "nb_NO",      "no_NO", "es_419",
      "az_Cyrl", "uz_Arab",    "yue_Hans", "iu_Latn",    "ru_UA", "fr_CA",
      "ar_EG",   "xx",         "xx_YY",    "zz_Latn",
  };
  for (int k = 0; k < plural_data::kParentCount; ++k) {
    names.emplace_back(plural_data::kParents[k].child);
  }
  int compared = 0;
  int portuguese = 0;
  const std::string pt_pt = OurSignature(plural_rules_for("pt_PT"), numbers);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string ours = OurSignature(plural_rules_for(name), numbers);
    if (name.rfind("pt_", 0) == 0 && name != "pt_BR") {
      EXPECT_EQ(ours, pt_pt);
      EXPECT_EQ(IcuSignature(name, numbers), IcuSignature("pt", numbers));
      ++portuguese;
      continue;
    }
    EXPECT_EQ(ours, IcuSignature(name, numbers));
    ++compared;
  }
  std::printf("Fallback compared for %d names (%d Portuguese ones apart)\n",
              compared, portuguese);
}

}  // namespace
}  // namespace stblc
