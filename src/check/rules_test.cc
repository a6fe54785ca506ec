#include "check/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_options.h"

namespace stblc {
namespace {

// Texts of these tests are ASCII, or UTF-16 where the case says.
std::u16string u16(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// The findings as "check@at: message", in order.
std::vector<std::string> findings(std::u16string_view base,
                                  std::u16string_view translation) {
  std::vector<TextFinding> found;
  compare_texts(base, translation, &found);
  std::vector<std::string> out;
  for (const TextFinding& f : found) {
    out.push_back(std::string(check_name(f.rule)) + "@" + std::to_string(f.at) +
                  f.message);
  }
  return out;
}

TEST(Rules, TablesOfTexts) {
  const struct {
    const char* base;
    const char* translation;
    std::vector<std::string> want;
  } cases[] = {
      // The same text: unchanged only where it holds letters.
      {"Quit", "Quit", {"unchanged@0: the text is the base text itself"}},
      {"42 / 7", "42 / 7", {}},
      // Blank: one finding, whatever else the base holds.
      {"Save %s?\n",
       "  \n",
       {"blank@0: the translation is blank (empty or only white space); the "
        "base is not"}},
      {"Quit",
       "",
       {"blank@0: the translation is blank (empty or only white space); the "
        "base is not"}},
      {" ", "\t", {}},
      {"", " ", {}},
      // Placeholders.
      {"%d files",
       "%s Dateien",
       {"placeholders@0: placeholder '%s' is of another type than the "
        "base's '%d'"}},
      {"Hello", "Hallo {name}", {}},
      {"Hello {name}",
       "Hallo {name} {x}",
       {"placeholders@13: placeholder '{x}' is not in the base text"}},
      {"%s of %d",
       "von %s",
       {"placeholders@0: the base's placeholder '%d' is missing"}},
      {"%1$s %2$s",
       "%2$s %s",
       {"placeholders@0: the text mixes positional and plain printf "
        "placeholders: '%2$s', '%s'"}},
      // Markup, white space and line breaks, each located.
      {"<b>Bold</b>",
       "Fett</b>",
       {"markup@0: markup differs from the base: '<b>' is missing"}},
      {" Name",
       "Name",
       {"whitespace@0: the base begins with white space, the translation "
        "does not"}},
      {"Name",
       "Name ",
       {"whitespace@4: the translation ends with white space, the base does "
        "not"}},
      {"Name:", "Nom :", {}},
      {"a\nb", "a b", {"whitespace@0: 0 line breaks where the base has 1"}},
      {"a", "a\nb\nc", {"whitespace@0: 2 line breaks where the base has 0"}},
      // Control characters: a lone carriage return, and a line break or
      // carriage return typed as its escape, each where the base has none.
      {"Name",
       "Na\rme",
       {"whitespace@2: a carriage return without a line break after it, "
        "where the base has none"}},
      {"a\r\nb", "x\r\ny", {}},
      {"a\rb", "x\ry", {}},
      {"a\nb",
       "x\\ny",
       {"whitespace@1: '\\n' typed as two characters where the base has a "
        "line break"}},
      {"a\nb\nc",
       "x\\ny z",
       {"whitespace@1: '\\n' typed as two characters where the base has a "
        "line break",
        "whitespace@0: 0 line breaks where the base has 2"}},
      {"a\nb",
       "x\\n\ny",
       {"whitespace@1: '\\n' typed as two characters where the base has a "
        "line break"}},
      {"a\r\nb",
       "x\\r\\ny",
       {"whitespace@3: '\\n' typed as two characters where the base has a "
        "line break",
        "whitespace@1: '\\r' typed as two characters where the base has a "
        "carriage return"}},
      {"a\nb", "x\\\\ny", {"whitespace@0: 0 line breaks where the base has 1"}},
      {"Use \\n for a line break\n", "Mit \\n bricht die Zeile\n", {}},
      {"a b", "x\\ny", {}},
      // An escape set apart as a word is named, not typed for a break.
      {"lines\nsplit by newlines", "Zeilen\ngetrennt durch (\\n)", {}},
      {"lines\nsplit by newlines", "Zeilen\ngetrennt durch \\n", {}},
      {"end lines with \\n\n", "Zeilenende:\\n\n", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findings(u16(c.base), u16(c.translation)), c.want)
        << c.base << " -> " << c.translation;
  }
}

TEST(Rules, WhiteSpaceBeyondAscii) {
  // U+00A0 and U+3000 are white space; an ideographic full stop is not.
  EXPECT_EQ(findings(u"Name\u00A0", u"\u540D\u3002"),
            std::vector<std::string>{
                "whitespace@2: the base ends with white space, the "
                "translation does not"});
  EXPECT_EQ(findings(u"Name", u"\u3000"),
            std::vector<std::string>{
                "blank@0: the translation is blank (empty or only white "
                "space); the base is not"});
}

TEST(Rules, ManyPlaceholderDifferencesAreCapped) {
  for (const int n : {20, 21, 22}) {
    std::string base;
    for (int i = 0; i < n; ++i) {
      base += '%';
      base += std::to_string(i + 1);
      base += "$s ";
    }
    const std::vector<std::string> got = findings(u16(base), u"x ");
    const size_t want = n <= 20 ? n : 21;
    ASSERT_EQ(got.size(), want) << n;
    if (n > 20) {
      EXPECT_EQ(got.back(), "placeholders@0: " + std::to_string(n - 20) +
                                " more of the base's placeholders are missing");
    }
  }
}

}  // namespace
}  // namespace stblc
