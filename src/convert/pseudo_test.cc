/*
 * Tests pseudo_text against a table of expected outputs, then checks that a fully
 * pseudo-translated text keeps what find_placeholders and check_message read from it, then tests
 * parse_pseudo_options. The utf16 helper turns UTF-8 into the UTF-16 strings those two checkers
 * take.
 */
#include "convert/pseudo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/placeholders.h"
#include "message/message_format.h"

namespace stblc {
namespace {

// Decodes one-, two- and three-byte UTF-8 sequences without validating them, so it relies on
// well-formed input and reads past the end on a truncated sequence.
std::u16string utf16(std::string_view utf8) {
  // Test texts are ASCII or hold the BMP letters of the table only.
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += b;
      i += 1;
    } else if (b < 0xE0) {
      // A two-byte lead keeps its low five bits: "á" is C3 A1, and (0x03 << 6) | 0x21 gives 0xE1.
      out += static_cast<char16_t>((b & 0x1F) << 6 | (utf8[i + 1] & 0x3F));
      i += 2;
    } else {
      out += static_cast<char16_t>(
          (b & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F));
      i += 3;
    }
  }
  return out;
}

TEST(PseudoText, Table) {
  const PseudoOptions defaults;
  // Aggregate order is accents, expand, brackets, bidi, so expand 0 here means no filler words.
  PseudoOptions accents_only{true, 0, false, false};
  PseudoOptions bidi{false, 0, false, true};
  // Under the defaults a text gains filler words after its last word and the whole text is
  // bracketed. An empty text stays empty, and the non-UTF-8 bytes \xff\xfe pass through unchanged.
  struct Case {
    std::string text;
    PseudoOptions options;
    std::string pseudo;
  } cases[] = {
      {"Quit", defaults, "[Ǫûîţ ļö]"},
      {"", defaults, ""},
      {"The quick brown fox jumps over the lazy dog", accents_only,
       "Ţĥé ǫûîçķ ƀŕöŵñ ƒöẋ ĵûɱþš öṽéŕ ţĥé ļážý ðöĝ"},
      {"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG", accents_only,
       "ŢĤÉ ǪÛÎÇĶ ƁŔÖŴÑ ƑÖẊ ĴÛṀÞŠ ÖṼÉŔ ŢĤÉ ĻÅŽÝ ÐÖĜ"},
      {"Hello %s, you have %1$d new\\n<b>items</b> &amp; {0}%%", accents_only,
       "Ĥéļļö %s, ýöû ĥáṽé %1$d ñéŵ\\n<b>îţéɱš</b> &amp; {0}%%"},
      {"Du trägst %s Gegenstände", defaults,
       "[Ðû ţŕäĝšţ %s Ĝéĝéñšţäñðé ļöŕéɱ îþ]"},
      {"{count, plural, one {# file} other {# files in {dir}}}", accents_only,
       "{count, plural, one {# ƒîļé} other {# ƒîļéš îñ {dir}}}"},
      {"{count, plural, one {# file} other {# files}}", defaults,
       "[{count, plural, one {# ƒîļé ļö} other {# ƒîļéš ļö}}]"},
      {"{who, select, female {her} other {their}} turn", defaults,
       "[{who, select, female {ĥéŕ ļö} other {ţĥéîŕ ļö}} ţûŕñ ļö]"},
      {"Press '{'here'}'", accents_only, "Þŕéšš '{'ĥéŕé'}'"},
      {"Go left", bidi, "\u202EGo\u202C \u202Eleft\u202C"},
      {"%d%%", defaults, "[%d%%]"},
      {"a\xff\xfe b", accents_only, "á\xff\xfe ƀ"},
  };
  // The source text is streamed into the failure message so that a failing row can be identified.
  for (const Case& c : cases) {
    EXPECT_EQ(pseudo_text(c.text, c.options), c.pseudo) << c.text;
  }
}

// What a program reads in a text is the same after: placeholders in
// order, and a message's arguments, types and keywords.
TEST(PseudoText, KeepsWhatProgramsRead) {
  // Every transformation is on and expand is 100, so filler, brackets and bidi marks all have to
  // leave the program-visible parts intact.
  PseudoOptions all{true, 100, true, true};
  const std::string texts[] = {
      "Hello %s, you have %1$d new items in %2",
      "{n, plural, offset:1 =0 {no one} one {{who}} other {{who} and # "
      "others}}",
      "{n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}} place",
      "It''s {name}''s turn: {count, number} points",
      "<a href=\"x\">Link</a> &#39;quoted&#39; \\u00e9",
  };
  for (const std::string& text : texts) {
    const std::u16string before = utf16(text);
    const std::u16string after = utf16(pseudo_text(text, all));
    std::vector<std::u16string> a, b;
    // Only the written form of each placeholder is compared, in order, so a reordered, lost or
    // altered placeholder fails the test.
    for (const auto& p : find_placeholders(before, 5)) a.push_back(p.written);
    for (const auto& p : find_placeholders(after, 5)) b.push_back(p.written);
    EXPECT_EQ(a, b) << text;
    // The parse error must match, and so must each argument's name and type and each variant's
    // keyword.
    const MessageParse x = check_message(before);
    const MessageParse y = check_message(after);
    EXPECT_EQ(x.error, y.error) << text;
    // ASSERT rather than EXPECT, so the loop below never indexes past the shorter list.
    ASSERT_EQ(x.uses.size(), y.uses.size()) << text;
    for (size_t i = 0; i < x.uses.size(); ++i) {
      EXPECT_EQ(x.uses[i].name, y.uses[i].name);
      EXPECT_EQ(x.uses[i].type, y.uses[i].type);
    }
    ASSERT_EQ(x.variants.size(), y.variants.size()) << text;
    for (size_t i = 0; i < x.variants.size(); ++i) {
      EXPECT_EQ(x.variants[i].keyword, y.variants[i].keyword);
    }
  }
}

TEST(PseudoOptions, Parse) {
  PseudoOptions o;
  std::string why;
  // An empty value yields the defaults.
  ASSERT_TRUE(parse_pseudo_options("", &o, &why));
  EXPECT_TRUE(o.accents && o.brackets && !o.bidi && o.expand == 40);
  // A given list replaces the defaults rather than adding to them, so accents and brackets end up
  // off.
  ASSERT_TRUE(parse_pseudo_options("bidi,expand=100", &o, &why));
  EXPECT_TRUE(!o.accents && !o.brackets && o.bidi && o.expand == 100);
  EXPECT_FALSE(parse_pseudo_options("accents,loud", &o, &why));
  EXPECT_EQ(why,
            "unknown pseudo-translation 'loud'; known: accents, expand=N, "
            "brackets, bidi");
  // A value outside 0 to 1000 is refused with its own wording.
  EXPECT_FALSE(parse_pseudo_options("expand=-1", &o, &why));
  EXPECT_EQ(why, "expand takes a percentage from 0 to 1000, not '-1'");
}

}  // namespace
}  // namespace stblc
