#include "check/markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stblc {
namespace {

std::u16string u16(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

TEST(Markup, FindsTagsThatAreMarkup) {
  const struct {
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {"<b>bold</b><br/> <color=#FF0000>red</color> a < b, <3",
       {"<b>", "</b>", "<br/>", "<color=#FF0000>", "</color>"}},
      // Metavariables of help texts, and words in brackets, are text.
      {"Usage: %s [OPTION]... <FILE>", {}},
      {"--file-alignment <size>  <color>  <name> <unknown>", {}},
      // Known names, in any case; some only with an attribute.
      {"a<br>b<P>c<HR>", {"<br>", "<P>", "<HR>"}},
      {"<size=12>big <font color=red>", {"<size=12>", "<font color=red>"}},
      // Any name the text closes, and any self-closing tag.
      {"<note>x</note> <Note>y", {"<note>", "</note>", "<Note>"}},
      {"<image/> <provides />", {"<image/>", "<provides />"}},
      // Addresses, and paths written as metavariables, are not markup.
      {"<https://example.org/team/> <mailto:a@example.org>", {}},
      {"git add </path/to/dir> <x", {}},
      // A tag holds at most 64 units after its first letter.
      {"<b" + std::string(63, 'x') + "/>",
       {"<b" + std::string(63, 'x') + "/>"}},
      {"<b" + std::string(64, 'x') + "/>", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const std::u16string& tag : find_markup(u16(c.text))) {
      got.emplace_back(tag.begin(), tag.end());
    }
    EXPECT_EQ(got, c.want) << c.text;
  }
}

TEST(Markup, ComparesTranslationWithBase) {
  const struct {
    const char* base;
    const char* translation;
    const char* want;  // what follows "markup differs from the base: "
  } cases[] = {
      // Metavariables may be translated.
      {"Usage: %s [OPTION]... <FILE>", "Aufruf: %s [OPTION]... <DATEI>", ""},
      {"--file-alignment <size>", "--file-alignment <taille>", ""},
      {"-j|--join <part> <part>", "-j|--join <del> <del>", ""},
      {"Report bugs to <https://example.org/team/>",
       "Fehler an <https://example.org/team/de.html>", ""},
      {"git add <paths>", "git add </cac/duong/dan>", ""},
      // Dropped, broken or added markup.
      {"<b>Bold</b>", "Fett", "'</b>' is missing, '<b>' is missing"},
      {"<b>Bold</b>", "<b>Fett", "'</b>' is missing"},
      {"<b>Bold</b>", "Fett</b>", "'<b>' is missing"},
      {"<b>Bold</b>", "<b>Fett<b>", "'</b>' is missing, '<b>' is added"},
      {"<b>Bold</b>", "<b>Fett</ b>", "'</b>' is missing"},
      {"<note>x</note>", "<note>y", "'</note>' is missing"},
      {"Details", "<b>Details</b>", "'</b>' is added, '<b>' is added"},
      {"Line<br>two", "Zeile zwei", "'<br>' is missing"},
      {"a<br/>b<br/>c", "a b<br/>c", "'<br/>' is missing"},
      {"<color=#FF0000>red</color>", "rot</color>",
       "'<color=#FF0000>' is missing"},
      {"<color=#FF0000>red</color>", "<color=#00FF00>rot</color>",
       "'<color=#00FF00>' is added, '<color=#FF0000>' is missing"},
      // Markup written otherwise but alike.
      {"<B>Bold</B>", "<b>Fett</b>", ""},
      {"a<br />b", "a<br/>b", ""},
      {"<a href=\"%s\">%s</a>", "<a href='%s'>%s</a>", ""},
      {"<alias value='%s'/> and <choice value='%s'/>",
       "<choice value='%2$s'/> und <alias value='%1$s'/>", ""},
      // A known name counts only where the base has such a tag.
      {"Bold", "<b>Fett", ""},
  };
  for (const auto& c : cases) {
    std::vector<TextFinding> found;
    markup_findings(u16(c.base), u16(c.translation), &found);
    const std::string want =
        *c.want ? std::string(": markup differs from the base: ") + c.want : "";
    EXPECT_EQ(found.empty() ? "" : found[0].message, want)
        << c.base << " -> " << c.translation;
    EXPECT_LE(found.size(), 1u);
  }
}

}  // namespace
}  // namespace stblc
