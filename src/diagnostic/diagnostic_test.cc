/*
 * Compares exact strings from format_diagnostic, escaped, quoted and quoted_key: caret placement,
 * the escaping of bytes that could drive a terminal, display widths, the 80-byte key cut, cut-line
 * markers and colour. at() builds the SourceSnippet each case needs.
 */
#include "diagnostic/diagnostic.h"

#include <gtest/gtest.h>

namespace stblc {
namespace {

// Only caret places the marker; column is just printed, so the two can differ, as in the cut-line
// test.
SourceSnippet at(uint64_t line, uint64_t column, std::string text,
                 size_t caret) {
  SourceSnippet s;
  s.line = line;
  s.column = column;
  s.text = std::move(text);
  s.caret = caret;
  return s;
}

TEST(Diagnostic, PointsAtTheColumn) {
  // Caret 15 is the '<' after the tab: the 14 bytes before the tab become 14 spaces and the tab is
  // copied as a tab, so with the two-space indent the caret line is 16 spaces, a tab, then '^'.
  EXPECT_EQ(format_diagnostic(
                "dir/in.txt", at(3, 16, "  <KEY>k</KEY>\t<STR>x", 15),
                Severity::kError, "Unterminated string after key 'k'!", false),
            "dir/in.txt:3:16: error: Unterminated string after key 'k'!\n"
            "    <KEY>k</KEY>\t<STR>x\n"
            "                \t^\n");
  EXPECT_EQ(format_diagnostic("a.txt", at(1, 1, "<KEY>", 0), Severity::kWarning,
                              "key 'x' is defined again", false),
            "a.txt:1:1: warning: key 'x' is defined again\n"
            "  <KEY>\n"
            "  ^\n");
}

TEST(Diagnostic, EscapesWhatWouldUpsetATerminal) {
  // marker_width counts the columns before the caret: each escaped byte takes four, as its \xHH
  // form does, so 'a', \x01, 'b' and \x7F give 1+4+1+4 = 10; a valid é takes one.
  struct Case {
    std::string text;
    size_t caret;
    std::string shown;
    size_t marker_width;
  } cases[] = {
      {"a\x01"
       "b\x7F<",
       4, "a\\x01b\\x7F<", 10},
      {"\x1B[2J<", 4, "\\x1B[2J<", 7},
      {"caf\xC3\xA9 <", 6, "caf\xC3\xA9 <", 5},      // UTF-8 stays, one column
      {"\xE9<", 1, "\\xE9<", 4},                     // a lone Latin-1 byte
      {"\xC2\x9B<", 2, "\\xC2\\x9B<", 8},            // C1 control CSI
      {"\xED\xA0\x80<", 3, "\\xED\\xA0\\x80<", 12},  // encoded surrogate
  };
  for (const Case& c : cases) {
    const std::string out = format_diagnostic(
        "p", at(1, c.caret + 1, c.text, c.caret), Severity::kError, "m", false);
    EXPECT_EQ(out, "p:1:" + std::to_string(c.caret + 1) + ": error: m\n  " +
                       c.shown + "\n  " + std::string(c.marker_width, ' ') +
                       "^\n")
        << c.shown;
  }
}

TEST(Diagnostic, CaretCountsColumnsAsATerminalDrawsThem) {
  struct Case {
    std::string before;  // the bytes before the caret's
    size_t columns;
  } cases[] = {
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4},  // two wide ideographs
      {"\xEF\xBC\xA1", 2},              // FULLWIDTH LATIN CAPITAL A
      {"e\xCC\x81", 1},                 // e and COMBINING ACUTE
      {"\xE2\x83\x9D", 0},              // COMBINING ENCLOSING CIRCLE
      {"a\xE2\x80\x8D", 1},             // ZERO WIDTH JOINER
      {"\xF0\x9F\x98\x80", 2},          // an emoji, wide
      {"\xF0\xA0\x80\x80", 2},          // CJK Extension B
      {"\xCE\xB1", 1},                  // Greek alpha
      {"\xE3\x82\xA2\x1B", 2 + 4},      // wide, then an escape
  };
  for (const Case& c : cases) {
    const std::string line = c.before + "<";
    const std::string out = format_diagnostic(
        "p", at(1, c.before.size() + 1, line, c.before.size()),
        Severity::kError, "m", false);
    // Takes what follows the last line-break-and-indent before the final line break, which is the
    // caret line without its indent.
    EXPECT_EQ(out.substr(out.rfind("\n  ", out.size() - 2) + 3),
              std::string(c.columns, ' ') + "^\n")
        << c.before;
  }
}

TEST(Diagnostic, EscapesThePath) {
  EXPECT_EQ(format_diagnostic("a\x1B]0;x\x07\n.txt", at(1, 1, "<", 0),
                              Severity::kNote, "m", false),
            "a\\x1B]0;x\\x07\\x0A.txt:1:1: note: m\n  <\n  ^\n");
  // A lone \x9B and a \xC3 with nothing after it are invalid UTF-8, so each is escaped.
  EXPECT_EQ(quoted("dir/\x9B\xC3"), "'dir/\\x9B\\xC3'");
  EXPECT_EQ(stblc::quoted(escaped("\x1B")), quoted("\x1B"));  // stable
}

TEST(Diagnostic, QuotesAKeyUpToEightyBytes) {
  const std::string a80(80, 'a');
  const std::string e = "\xC3\xA9";  // a two-byte character
  // "'" + inner + tail, built by appending: g++ 12 at -O3 takes
  // "literal" + std::string for an overlapping copy (-Wrestrict).
  const auto q = [](const std::string& inner, std::string_view tail) {
    std::string out = "'";
    out += inner;
    out += tail;
    return out;
  };
  // The limit is on shown bytes: 79 'a' and a two-byte é would be 81, so é is cut; 76 'a' and the
  // four-byte \x1B make exactly 80 and stay whole, while 77 'a' are one too many.
  struct Case {
    std::string key;
    std::string quoted;
  } cases[] = {
      {"menu.title", "'menu.title'"},
      {"", "''"},
      {a80, q(a80, "'")},
      {a80 + "b", q(a80, "...' (81 bytes)")},
      {std::string(79, 'a') + e, q(std::string(79, 'a'), "...' (81 bytes)")},
      {std::string(78, 'a') + e + "b",
       q(std::string(78, 'a') + e, "...' (81 bytes)")},
      // an escape is four bytes shown, and never cut
      {std::string(76, 'a') + "\x1B", q(std::string(76, 'a'), "\\x1B'")},
      {std::string(77, 'a') + "\x1B",
       q(std::string(77, 'a'), "...' (78 bytes)")},
      {std::string(76, 'a') + "\n\n",
       q(std::string(76, 'a'), "\\x0A...' (78 bytes)")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quoted_key(c.key), c.quoted) << c.key;
  }
  // 10 << 20 is 10485760; with "menu." the key is 10485765 bytes, and its first 80 shown bytes are
  // "menu." and 75 'a'.
  const std::string huge(10 << 20, 'a');
  EXPECT_EQ(quoted_key("menu." + huge),
            "'menu." + std::string(75, 'a') + "...' (10485765 bytes)");
}

TEST(Diagnostic, MarksCutLinesAndColours) {
  // The marker gets three spaces for the leading "..." and two for "xx", so with the indent '^'
  // stands seven spaces in, under '<'.
  SourceSnippet s = at(7, 500, "xx<yy", 2);
  s.cut_before = true;
  s.cut_after = true;
  EXPECT_EQ(format_diagnostic("p", s, Severity::kError, "m", false),
            "p:7:500: error: m\n  ...xx<yy...\n       ^\n");
  EXPECT_EQ(
      format_diagnostic("p", at(1, 1, "<", 0), Severity::kWarning, "m", true),
      "p:1:1: \033[1;35mwarning\033[0m: m\n  <\n  \033[1;32m^\033[0m\n");
}

}  // namespace
}  // namespace stblc
