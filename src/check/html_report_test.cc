/*
 * Tests the status page's helpers on their own. html_units runs against a table of UTF-16 texts,
 * marks and cut limits, and html_bytes against byte strings that include malformed UTF-8.
 * text_marks is checked through a helper that flattens its marks to one string. shown_before is
 * checked on pairs of reports in which the first must go above the second and never the reverse.
 */
#include "check/html_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/placeholders.h"

namespace stblc {
namespace {

// Builds the span the page puts around a control or invisible character, so the expected strings
// can be written with the visible escape alone.
std::string ctl(const std::string& shown) {
  return "<span class=\"ctl\">" + shown + "</span>";
}

struct UnitsCase {
  std::u16string text;
  std::vector<TextMark> marks;
  size_t limit;
  std::string html;
};

TEST(HtmlReport, TextsEscaped) {
  // The opening of the note html_units adds after a cut text; each cut case closes it with the
  // units left, e.g. "abcdef" at limit 3 leaves 3.
  const std::string cut = "<span class=\"note\"> \xE2\x80\xA6 (";
  // In the "ab%dx" case the mark {2, 4} straddles the limit 3, so only "%" stays inside the mark
  // and 2 units ("dx") remain.
  const UnitsCase cases[] = {
      {u"<script>alert(1)</script>",
       {},
       100,
       "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {u"\"&'", {}, 100, "&quot;&amp;&#39;"},
      {u"a\nb\t\r\x1B\x7F\x85",
       {},
       100,
       std::string("a") + ctl("\\n") + "\nb" + ctl("\\t") + ctl("\\r") +
           ctl("\\x1B") + ctl("\\x7F") + ctl("\\x85")},
      // Characters that hide or reorder text, shown.
      {u"\u202Eab\u200B\u2066\uFEFF",
       {},
       100,
       ctl("\\u202E") + "ab" + ctl("\\u200B") + ctl("\\u2066") +
           ctl("\\uFEFF")},
      {u"\u00FC\u20AC\xD83D\xDE00",
       {},
       100,
       "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {std::u16string(u"\xD800x\xDC00", 3),
       {},
       100,
       ctl("\\uD800") + "x" + ctl("\\uDC00")},
      {u"You carry %d items",
       {{10, 12, "ph"}},
       100,
       "You carry <mark class=\"ph\">%d</mark> items"},
      {u"<b>%d",
       {{0, 3, "tag"}, {3, 5, "ph"}},
       100,
       "<mark class=\"tag\">&lt;b&gt;</mark><mark class=\"ph\">%d</mark>"},
      {u"abcdef", {}, 3, "abc" + cut + "3 more units)</span>"},
      {u"ab%dx",
       {{2, 4, "ph"}},
       3,
       "ab<mark class=\"ph\">%</mark>" + cut + "2 more units)</span>"},
      {u"abc", {}, 3, "abc"},
  };
  for (const UnitsCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.html));
    EXPECT_EQ(html_units(c.text, c.marks, c.limit), c.html);
  }
}

TEST(HtmlReport, BytesEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"de<&>\"'.stbl", "de&lt;&amp;&gt;&quot;&#39;.stbl"},
      {"\xC3\xBC\xF0\x9F\x98\x80", "\xC3\xBC\xF0\x9F\x98\x80"},
      {"a\x1B\xFF", std::string("a") + ctl("\\x1B") + ctl("\\xFF")},
      {"\xC2\x85", ctl("\\x85")},                 // C1, as U+0085
      {"\xC0\xAF", ctl("\\xC0") + ctl("\\xAF")},  // overlong
      {"\xED\xA0\x80", ctl("\\xED") + ctl("\\xA0") + ctl("\\x80")},  // D800
      {"\xE2\x82", ctl("\\xE2") + ctl("\\x82")},  // cut short
      {"\xF4\x90\x80\x80", ctl("\\xF4") + ctl("\\x90") + ctl("\\x80") +
                               ctl("\\x80")},  // past U+10FFFF
  };
  for (const auto& [bytes, html] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(html_bytes(bytes), html);
  }
}

// Flattens the marks to "class begin-end;" so that one string comparison checks their classes,
// bounds and order at once.
std::string marked(std::u16string_view text, unsigned syntaxes) {
  std::string out;
  for (const TextMark& m : text_marks(text, syntaxes)) {
    out += std::string(m.css_class) + " " + std::to_string(m.begin) + "-" +
           std::to_string(m.end) + ";";
  }
  return out;
}

TEST(HtmlReport, PlaceholdersTagsAndOuterSpacesMarked) {
  EXPECT_EQ(marked(u" {0} <b>x</b>\n", kAllSyntaxes),
            "ws 0-1;ph 1-4;tag 5-8;tag 9-13;ws 13-14;");
  // A placeholder inside a tag is the tag's.
  EXPECT_EQ(marked(u"<color={0}>{0}", kAllSyntaxes), "tag 0-11;ph 11-14;");
  // A translation is read in its base's syntaxes: 100% is text there.
  EXPECT_EQ(
      marked(u"100% {0}", static_cast<unsigned>(PlaceholderSyntax::kBraces)),
      "ph 5-8;");
  // A text that is only white space gets one ws mark over all of it, not one for each end.
  EXPECT_EQ(marked(u"  ", kAllSyntaxes), "ws 0-2;");
  EXPECT_EQ(marked(u"", kAllSyntaxes), "");
}

TEST(HtmlReport, WorstFirst) {
  struct Figures {
    uint32_t errors, warnings, translated;
  };
  // The first pair has 50 warnings and 1 translated text against a single error, so errors
  // outweigh the later figures.
  const std::pair<Figures, Figures> before[] = {
      {{1, 0, 100}, {0, 50, 1}},  // errors first
      {{0, 2, 100}, {0, 1, 1}},   // then warnings
      {{0, 1, 5}, {0, 1, 6}},     // then the least complete
  };
  for (const auto& [a, b] : before) {
    Report ra, rb;
    ra.errors = a.errors, ra.warnings = a.warnings,
    ra.translated = a.translated;
    rb.errors = b.errors, rb.warnings = b.warnings,
    rb.translated = b.translated;
    EXPECT_TRUE(shown_before(ra, rb));
    EXPECT_FALSE(shown_before(rb, ra));
  }
  Report a, b;
  // Equal figures give false both ways, as a strict ordering must.
  EXPECT_FALSE(shown_before(a, b));  // ties keep their order
}

}  // namespace
}  // namespace stblc
