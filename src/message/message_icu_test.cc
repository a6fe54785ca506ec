// The formatter against ICU's MessageFormat, the oracle: a corpus of
// messages (nested plurals, selects and ordinals, offsets, exact matches,
// quoting, categories missing and falling back to other) in twelve
// locales, each with integers from 0 to 999 and a few decimals, must come
// out the same from both.
//
// ICU writes numbers with each locale's digits, signs and separators; ours
// are ASCII as the argument has them. So ICU is asked for Latin digits
// (@numbers=latn), integers stay below 1,000 (no grouping), a decimal
// separator ',' between digits in ICU's result is read as '.' (the corpus
// writes no such comma as text), and decimals have at most three fraction
// digits and no trailing zero (ICU's default format
// drops those, and then counts the fraction digits it shows: "1.0" is 1 to
// it, but v = 1 to us, which the plural rules tell apart). A number less
// an offset may be negative: ICU's minus sign in some locales is U+2212 or
// has a direction mark before it, which are read as '-'.
//
// Our rules are CLDR 41's, ICU 72's CLDR 42's, which changed Hebrew's
// (plural_icu_test.cc): its many (20, 30, ...) became other. Hebrew is
// compared on messages without a `many` variant (where both pick other)
// and on integers only.
#include <gtest/gtest.h>
#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

#include "message/format_both.h"
#include "message/message_format.h"

namespace stblc {
namespace {

const char16_t* const kMessages[] = {
    u"{n, plural, =0 {no files} one {# file} two {# files (two)} few {# "
    u"files (few)} many {# files (many)} other {# files}}",
    u"{n, plural, zero {z #} one {o #} two {t #} few {f #} many {m #} other "
    u"{x #}}",
    u"{n, plural, offset:1 =0 {nobody} =1 {{who} alone} one {{who} and # "
    u"other} other {{who} and # others}}",
    u"{n, plural, offset:2 zero {z #} one {o #} two {t #} few {f #} many {m "
    u"#} other {x #}}",
    u"{n, selectordinal, zero {#z} one {#st} two {#nd} few {#rd} many {#m} "
    u"other {#th}}",
    u"{who, select, female {{n, plural, one {she has # file} other {she has "
    u"# files}}} male {{n, plural, one {he: #} few {he: # (few)} other {he: "
    u"# (other)}}} other {{n, selectordinal, one {#st} two {#nd} few {#rd} "
    u"other {#th}} of them}}",
    u"{n, plural, one {one '{#}' it''s '#' #} other {other '{'# '}' '#'# "
    u"it's}}",
    u"{n, plural, other {# in all: {n, plural, one {one} few {few {n, "
    u"number}} other {{n, number} more}}}}",
    u"{n, plural, few {few only #} other {fallback #}}",
    u"{n, plural, many {many only #} other {fallback #}}",
    u"{n, plural, =5 {five} =1.5 {one and a half} many {many #} other "
    u"{other #}}",
    u"'{'{who}'}' {n} a'b a '| b '#",
    u"{n, plural, other {{who, select, other {# '# ''}}}}",
    u"{who} }a} '' x' {n, plural,other{#}}}",
    u"{who, select, female {she} other {{n, selectordinal, other {#.} one "
    u"{# first}}}}",
    u"{ n , plural , offset: 1 one { a # } other { b # } }",
};

// ICU's locale for each of ours; all with Latin digits.
const char* const kLocales[] = {"en", "de", "fr", "ru", "pl", "cs",
                                "lt", "ar", "cy", "ga", "he", "ja"};

const char* const kDecimals[] = {"0.5",  "1.5",   "2.25",  "3.1",
                                 "10.5", "11.25", "101.1", "0.125"};
const char* const kWho[] = {"female", "male", "x"};

// ICU's minus signs as '-', its decimal commas as '.'.
std::u16string plain_signs(std::u16string s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool mark = s[i] == 0x200E || s[i] == 0x200F || s[i] == 0x061C;
    if (mark && i + 1 < s.size() && (s[i + 1] == '-' || s[i + 1] == 0x2212)) {
      continue;
    }
    const bool comma = s[i] == ',' && i > 0 && i + 1 < s.size() &&
                       s[i - 1] >= '0' && s[i - 1] <= '9' && s[i + 1] >= '0' &&
                       s[i + 1] <= '9';
    out += s[i] == 0x2212 ? u'-' : comma ? u'.' : s[i];
  }
  return out;
}

std::string utf8(const std::u16string& s) {
  std::string out;
  icu::UnicodeString(s.data(), static_cast<int32_t>(s.size()))
      .toUTF8String(out);
  return out;
}

TEST(MessageIcu, SameAsIcu) {
  int compared = 0;
  for (const char* locale : kLocales) {
    const PluralRules* rules = plural_rules_for(locale);
    const icu::Locale icu_locale(
        (std::string(locale) + "@numbers=latn").c_str());
    for (const char16_t* message : kMessages) {
      const std::u16string_view text(message);
      if (std::string_view(locale) == "he" &&
          text.find(u"many") != std::u16string_view::npos) {
        continue;
      }
      UErrorCode status = U_ZERO_ERROR;
      icu::MessageFormat icu_format(
          icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())),
          icu_locale, status);
      ASSERT_TRUE(U_SUCCESS(status)) << utf8(std::u16string(text));
      std::vector<std::string> numbers;
      for (int i = 0; i < 1000; i = i < 30 ? i + 1 : i + 7) {
        numbers.push_back(std::to_string(i));
      }
      if (std::string_view(locale) != "he") {
        numbers.insert(numbers.end(), std::begin(kDecimals),
                       std::end(kDecimals));
      }
      for (const std::string& number : numbers) {
        const bool decimal = number.find('.') != std::string::npos;
        for (const char* who : kWho) {
          const MessageArg args[] = {
              decimal ? MessageArg::decimal("n", number)
                      : MessageArg::integer_value("n", std::stoll(number)),
              MessageArg::string("who", who)};
          char16_t out[512];
          const FormatResult ours =
              format_both(text, rules, args, out, std::size(out));
          ASSERT_TRUE(ours.ok()) << message_error_text(ours.error);

          const icu::UnicodeString names[] = {u"n", u"who"};
          icu::Formattable values[2];
          if (decimal) {
            values[0] = icu::Formattable(number.c_str(), status);
          } else {
            values[0] =
                icu::Formattable(static_cast<int64_t>(std::stoll(number)));
          }
          values[1] = icu::Formattable(who);
          icu::UnicodeString theirs;
          icu_format.format(names, values, 2, theirs, status);
          ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
          const std::u16string expected =
              plain_signs(std::u16string(theirs.getBuffer(), theirs.length()));
          EXPECT_EQ(utf8(std::u16string(out, ours.length)), utf8(expected))
              << locale << " n=" << number << " who=" << who << ": "
              << utf8(std::u16string(text));
          ++compared;
        }
      }
    }
  }
  std::printf("compared %d formatted messages with ICU %s\n", compared,
              U_ICU_VERSION);
}

}  // namespace
}  // namespace stblc
