/*
 * Tests compare_texts() and is_message() on plural, selectordinal and select messages. The
 * findings() helper builds a MessageLocale from a locale name, runs compare_texts() on UTF-16
 * copies of both texts, and flattens each TextFinding to one string. Each case compares that
 * string vector exactly, so order matters. The cases cover the plural categories a locale needs or
 * never uses, malformed texts located at their offset, arguments of another name or kind,
 * placeholder and line-break rules applied per variant, and locales without known rules.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_options.h"
#include "check/rules.h"
#include "message/plural.h"

namespace stblc {
namespace {

// UTF-8 of the Basic Multilingual Plane, as the cases write it.
std::u16string u16(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone gives the length: below 0x80 one unit, below 0xE0 two, else three. For
    // "ф" (D1 84): length 2, c = 0xD1 & 0x1F = 0x11, then (0x11 << 6) | 0x04 = 0x444.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    char32_t c = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
    // Each continuation byte adds its low six bits.
    for (int k = 1; k < length; ++k) c = c << 6 | (utf8[i + k] & 0x3F);
    out.push_back(static_cast<char16_t>(c));
    // Skipping the whole sequence keeps i on a lead byte at the top of the loop.
    i += length;
  }
  return out;
}

// The findings of compare_texts() as "check@at: message" ("base@" for one
// located in the base), with the locale's rules ("" for none at all).
std::vector<std::string> findings(std::string_view base,
                                  std::string_view translation,
                                  std::string_view locale_name,
                                  bool* unchecked = nullptr) {
  MessageLocale locale;
  locale.name = locale_name;
  bool known = false;
  // known is false for names without rules (such as "" or "strings_v2"). Rules are then left null,
  // so compare_texts() skips the category check.
  const PluralRules* rules = plural_rules_for(locale_name, &known);
  locale.rules = known ? rules : nullptr;
  std::vector<TextFinding> found;
  // An empty name passes no locale at all, unlike an unknown name, which still gets a
  // MessageLocale that can report unchecked.
  compare_texts(u16(base), u16(translation), &found,
                locale_name.empty() ? nullptr : &locale);
  // Written on every call, so a true left from an earlier call is replaced.
  if (unchecked) *unchecked = locale.unchecked;
  std::vector<std::string> out;
  for (const TextFinding& f : found) {
    // Builds "rule@at" or "rule@base@at", then the message, which supplies its own leading ": ".
    // For example, "messages@base@3: ..." is a finding at offset 3 of the base.
    out.push_back(std::string(check_name(f.rule)) + (f.in_base ? "@base" : "") +
                  "@" + std::to_string(f.at) + f.message);
  }
  return out;
}

// A one/other plural, valid for English or German but short of 'few' and 'many' for Russian.
constexpr char kFiles[] = "{n, plural, one {# file} other {# files}}";

TEST(MessageRules, TablesOfTexts) {
  const struct {
    const char* base;
    const char* translation;
    const char* locale;
    // Expected strings in the order compare_texts() reports them, because vector equality is
    // order-sensitive.
    std::vector<std::string> want;
  } cases[] = {
      // Categories: those of the locale's rules, exactly.
      {kFiles,
       "{n, plural, one {# файл} few {# файла} many {# файлов} other {# "
       "файла}}",
       "ru",
       {}},
      {kFiles,
       "{n, plural, one {# Datei} other {# Dateien}}",
       "ru",
       {"messages@0: plural 'n' lacks the categories 'few', 'many' that "
        "locale 'ru' needs"}},
      // An exact match covers no category.
      {kFiles,
       "{n, plural, =1 {один} few {# a} many {# b} other {# c}}",
       "ru",
       {"messages@0: plural 'n' lacks the category 'one' that locale 'ru' "
        "needs"}},
      {kFiles,
       "x {n, plural, one {# Datei} two {# Dateien} other {# Dateien}}",
       "de-AT",
       {"messages@2: plural 'n' has the category 'two', which locale "
        "'de-AT' never uses"}},
      // Ordinals by the ordinal rules (English: one two few other).
      {"{n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}}",
       "{n, selectordinal, one {#st} other {#th}}",
       "en",
       {"messages@0: selectordinal 'n' lacks the categories 'two', 'few' "
        "that locale 'en' needs"}},
      {"{n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}}",
       "{n, selectordinal, other {#.}}",
       "de",
       {}},
      // Without known rules the categories are not checked.
      {kFiles, "{n, plural, other {# x}}", "", {}},
      // Malformed texts, at the byte; the base's in the base.
      {kFiles,
       "{n, plural, one {# Datei} other {# Dateien}",
       "de",
       {"messages@0: the text is not a valid message: '{' without its '}'"}},
      {kFiles,
       "{n, plural, one {# Datei}}",
       "de",
       {"messages@0: the text is not a valid message: no 'other' variant"}},
      {kFiles,
       "{n, plurl, one {# Datei} other {# Dateien}}",
       "de",
       {"messages@4: the text is not a valid message: an argument type "
        "other than number, plural, selectordinal or select"}},
      {"ab {n, plural, one {# file}}",
       "ab {n, plural, one {# Datei} other {# Dateien}}",
       "de",
       {"messages@base@3: the base text is not a valid message: no 'other' "
        "variant"}},
      // The same malformed text, unchanged: told once, as the text's.
      {"ab {n, plural, one {# file}}",
       "ab {n, plural, one {# file}}",
       "de",
       {"unchanged@0: the text is the base text itself",
        "messages@3: the text is not a valid message: no 'other' variant"}},
      // Arguments of another name or kind.
      {kFiles,
       "{m, plural, one {# Datei} other {# Dateien}}",
       "de",
       {"messages@0: the base's argument 'n' is not in the translation",
        "messages@0: argument 'm' is not in the base text"}},
      {kFiles,
       "Dateien",
       "de",
       {"messages@0: the base's argument 'n' is not in the translation"}},
      {kFiles,
       "{n, select, one {# Datei} other {# Dateien}}",
       "de",
       {"messages@0: argument 'n' is a select here and a plural in the "
        "base"}},
      {"{n} files",
       "{n, plural, one {# Datei} other {# Dateien}}",
       "de",
       {"messages@0: argument 'n' is a plural here and a value in the base",
        "placeholders@0: placeholder '{n, plural, one {# Datei} other {# "
        "Dateien}}' is of another type than the base's '{n}'"}},
      // number and plain are one kind; the placeholder rules compare them.
      {"{n, plural, other {{n, number} files}}",
       "{n, plural, other {{n} Dateien}}",
       "",
       {"placeholders@19: placeholder '{n}' is of another type than the "
        "base's '{n, number}'"}},
      // Each variant against the base's of its keyword, else `other`
      // (where the base's has no braces, the translation's are text).
      {"{n, plural, one {# file in {dir}} other {# files in {dir}}}",
       "{n, plural, one {# файл в {dir}} few {# файла в {dir}} many {# "
       "файлов в {dir}} other {# файла в {dir}}}",
       "ru",
       {}},
      {"{n, plural, one {One file} other {# files in {dir}}}",
       "{n, plural, one {# файл в {dir}} few {# файла} many {# файлов в "
       "{dir}} other {# файла в {dir}}}",
       "ru",
       {"placeholders@38: the base's placeholder '{dir}' is missing"}},
      // The text outside the variants, markup, and line breaks per part.
      {"<b>{n, plural, one {# file\nleft} other {# files\nleft}}</b> %s",
       "<b>{n, plural, one {# a\nb} few {# c\nd} many {# e\nf} other {# "
       "g\nh}}</b> %d",
       "ru",
       {"placeholders@71: placeholder '%d' is of another type than the "
        "base's '%s'"}},
      {"{n, plural, one {# file\nleft} other {# files\nleft}}",
       "{n, plural, one {# a\nb} other {# c d}}",
       "de",
       {"whitespace@31: 0 line breaks where the base has 1"}},
      {"{who, select, female {her {x}} other {their {x}}} <i>",
       "{who, select, female {ihr} other {ihr {x}}} <i>",
       "de",
       {"placeholders@22: the base's placeholder '{x}' is missing"}},
      // Nested: the inner plural's variants matched by name and kind.
      {"{g, select, female {{n, plural, one {her file} other {her {n} "
       "files}}} other {{n, plural, other {{n} files}}}}",
       "{g, select, other {{n, plural, one {# Datei} other {{k} Dateien}}}}",
       "de",
       {"messages@52: argument 'k' is not in the base text",
        "placeholders@52: placeholder '{k}' is not in the base text",
        "placeholders@52: the base's placeholder '{n}' is missing"}},
  };
  for (const auto& c : cases) {
    // Streams the case's texts and locale so a failure names the case that failed.
    EXPECT_EQ(findings(c.base, c.translation, c.locale), c.want)
        << c.base << " -> " << c.translation << " (" << c.locale << ")";
  }
}

TEST(MessageRules, WhatIsAMessage) {
  // A brace argument naming plural, select or selectordinal after a comma is enough. Texts that
  // are unclosed, lack variants or have a bad later argument still count.
  for (const char* text :
       {"{n, plural, other {x}}", "{ n ,plural,other{x}}", "{n,select,x{y}}",
        "a {g, selectordinal, other {x}", "{n, plural}",
        "{n, plurl, one {x}}x{n, select, other {y}}"}) {
    EXPECT_TRUE(is_message(u16(text))) << text;
  }
  // Simple and number placeholders, JSON, "${...}" and misspelled types fail. So do a missing
  // name, a missing comma and doubled braces.
  for (const char* text :
       {"", "{0}", "{name}", "{n, number}", "{0,number,#.##}", "${HOME}",
        "x{2,3}", "{\"a\": 1, \"plural\": 2}", "{a,b}", "{n, plurals}",
        "{, plural, other {x}}", "{n plural, other {x}}", "{{n, pluralx}}"}) {
    EXPECT_FALSE(is_message(u16(text))) << text;
  }
}

// An unknown locale name sets unchecked only when some plural was left uncategorised.
TEST(MessageRules, UnknownLocaleLeavesCategoriesUnchecked) {
  // Starting false lets the check below show that compare_texts() set the flag.
  bool unchecked = false;
  EXPECT_EQ(
      findings(kFiles, "{n, plural, other {# x}}", "strings_v2", &unchecked),
      std::vector<std::string>{});
  // kFiles's plural met rules that are unknown, so its categories went unchecked.
  EXPECT_TRUE(unchecked);
  // The other message checks still hold.
  EXPECT_EQ(findings(kFiles, "{n, plural, other {# x}", "strings_v2"),
            std::vector<std::string>{"messages@0: the text is not a valid "
                                     "message: '{' without its '}'"});
  // Texts without plurals leave it unset.
  EXPECT_EQ(findings("{g, select, other {x}}", "{g, select, other {y}}",
                     "strings_v2", &unchecked),
            std::vector<std::string>{});
  // The flag was true from the first call. The select-only texts bring it back to false, because
  // findings() writes the locale's value each time.
  EXPECT_FALSE(unchecked);
}

// Braces that are no message go only to the placeholder rules. The renamed "{nmae}" is reported as
// added at 6 and "{name}" as dropped.
TEST(MessageRules, TextsWithoutMessagesAsBefore) {
  // Braces the placeholder rules read: no message finding.
  EXPECT_EQ(findings("Hello {name}", "Hallo {nmae}", "de"),
            (std::vector<std::string>{
                "placeholders@6: placeholder '{nmae}' is not in the base text",
                "placeholders@0: the base's placeholder '{name}' is missing"}));
  // "{0,number,#.##}" is unchanged, and a brace after '$' is no placeholder, so "${HOME}" against
  // "${HEIM}" gives nothing.
  EXPECT_EQ(
      findings("{0,number,#.##} ${HOME}", "{0,number,#.##} ${HEIM}", "de"),
      std::vector<std::string>{});
}

}  // namespace
}  // namespace stblc
