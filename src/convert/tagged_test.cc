/*
 * Tests read_tagged on pairs, notes, offsets, errors and warnings, and write_tagged on round
 * trips, on how it normalises notes and on what it refuses. The read helper flattens the catalog
 * into parallel vectors so that whole columns can be compared at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/tagged_reader.h"
#include "convert/tagged_writer.h"

namespace stblc {
namespace {

struct Read {
  std::vector<std::string> keys, texts, notes;
  std::vector<size_t> offsets;
};

// Copies the CatalogRead out only when the caller asks for it.
Read read(std::string_view bytes, CatalogRead* result = nullptr) {
  Catalog catalog;
  CatalogRead r = read_tagged(bytes, &catalog);
  if (result) *result = r;
  Read out;
  for (const CatalogEntry& e : catalog.entries) {
    out.keys.push_back(e.key);
    out.texts.push_back(e.text);
    out.notes.push_back(e.note);
    out.offsets.push_back(e.offset);
  }
  return out;
}

// The source mixes '#' and '//' marks, CR LF line ends, indented marks, text with CR LF and
// trailing spaces kept, and a key with spaces around it.
TEST(ReadTagged, PairsTextsAndNotes) {
  const std::string source =
      "Main menu texts.\n"
      "\n"
      "<KEY>menu.title</KEY>   <STR>Main Menu</STR>\n"
      "# Shown when the player quits;\r\n"
      "//   the line break is kept.\r\n"
      "  #\r\n"
      "  # last\r\n"
      "<KEY>menu.quit.confirm</KEY>\r\n"
      "<STR>Quit?\r\nUnsaved progress  </STR>"
      "<KEY> spaced </KEY><STR></STR>\n";
  CatalogRead result;
  const Read r = read(source, &result);
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(r.keys, (std::vector<std::string>{"menu.title", "menu.quit.confirm",
                                              " spaced "}));
  EXPECT_EQ(r.texts, (std::vector<std::string>{
                         "Main Menu", "Quit?\r\nUnsaved progress  ", ""}));
  // "//   the" loses its mark and one space, the bare "  #" line becomes an empty line, and the
  // CRs at line ends are dropped.
  EXPECT_EQ(r.notes, (std::vector<std::string>{
                         "Main menu texts.",
                         "Shown when the player quits;\n  the line break is "
                         "kept.\n\nlast",
                         ""}));
  // 18 is the length of "Main menu texts.\n\n": the offset is the <KEY> tag itself, not the key.
  EXPECT_EQ(r.offsets, (std::vector<size_t>{18, source.find("<KEY>menu.q"),
                                            source.find("<KEY> sp")}));
}

// Each offset is the one the pair finder reports. For example, "Bleeding key" points at the second
// <KEY> at 6, and "Empty key" points at the <KEY> after the leading newline.
TEST(ReadTagged, ErrorsAsStblcWordsThem) {
  struct Case {
    std::string source;
    size_t offset;
    std::string message;
  } cases[] = {
      {"<KEY>a</KEY><STR>x</STR>\n<KEY>b", 31, "Unterminated key found!"},
      {"<KEY>a<KEY>b</KEY><STR>x</STR>", 6, "Bleeding key 'a' found!"},
      {"\n<KEY></KEY><STR>x</STR>", 1, "Empty key found!"},
      {"<KEY>k</KEY> no text", 0, "Key 'k' has no entry!"},
      {"<KEY>k</KEY><STR>x\n", 18, "Unterminated string after key 'k'!"},
      {"<KEY>k</KEY><STR>x<STR>y</STR>", 18, "Bleeding string in key 'k'!"},
  };
  for (const Case& c : cases) {
    CatalogRead result;
    read(c.source, &result);
    ASSERT_FALSE(result.ok()) << c.source;
    EXPECT_EQ(result.error->offset, c.offset) << c.source;
    EXPECT_EQ(result.error->message, c.message) << c.source;
  }
}

TEST(ReadTagged, WarnsOfZeroByteAndStrayKey) {
  CatalogRead result;
  // The explicit length of 44 keeps the embedded zero byte and the bytes after it, which a
  // C-string literal would cut off.
  const Read r =
      read(std::string("<KEY>a</KEY>\n<KEY>b</KEY><STR>x</STR>\0<KEY>c", 44),
           &result);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(r.keys, std::vector<std::string>{"a"});
  EXPECT_EQ(r.texts, std::vector<std::string>{"x"});
  ASSERT_EQ(result.warnings.size(), 2u);
  // The 13 bytes of "<KEY>a</KEY>\n" plus the 24 of the second pair put the zero byte at 37. The
  // zero-byte warning is pushed before any pair is read, so it comes first.
  EXPECT_EQ(result.warnings[0].offset, 37u);
  EXPECT_EQ(result.warnings[1].message,
            "key 'a' has no <STR> before the next <KEY>, at 2:1; it takes the "
            "text after that key, which gets none");
}

// Sets has_text from the text the same way read_tagged does, so entries compare like read ones.
CatalogEntry entry(std::string key, std::string text, std::string note = "") {
  CatalogEntry e;
  e.key = std::move(key);
  e.text = std::move(text);
  e.has_text = !e.text.empty();
  e.note = std::move(note);
  return e;
}

// Notes hold lines that look like marks, blank lines and "<STR>", and keys hold spaces and
// "<STR>". All of these must come back unchanged through the reader.
TEST(WriteTagged, ReadsBackByteForByte) {
  Catalog catalog;
  catalog.entries = {
      entry("menu.title", "Main Menu", "Main menu texts."),
      entry("menu.quit.confirm", "Quit?\r\nUnsaved  \n",
            "# not a mark\n\n  indented\n// two\n<STR> is fine here"),
      entry(" spaced key ", " <KEY>x</KEY> in a text "),
      entry("k<STR>", "", "\nleading line"),
      entry("ünïcödé", "\xff\xfe bytes", "trailing break\n"),
  };
  std::string out;
  ConvertProblem why;
  ASSERT_TRUE(write_tagged(catalog, &out, &why)) << why.message;
  const Read r = read(out);
  ASSERT_EQ(r.keys.size(), catalog.entries.size()) << out;
  for (size_t i = 0; i < r.keys.size(); ++i) {
    EXPECT_EQ(r.keys[i], catalog.entries[i].key);
    EXPECT_EQ(r.texts[i], catalog.entries[i].text);
    EXPECT_EQ(r.notes[i], catalog.entries[i].note) << out;
  }
  // 62 is 19 bytes of note line, 22 of key line and 21 of text line: the note is written as a "# "
  // comment directly above its pair.
  EXPECT_EQ(
      out.substr(0, 62),
      "# Main menu texts.\n<KEY>menu.title</KEY>\n<STR>Main Menu</STR>\n");
}

TEST(WriteTagged, NoteEndsAndCarriageReturnsDropped) {
  Catalog catalog;
  catalog.entries = {entry("a", "x", "one\r\ntwo  \n \t"),
                     entry("b", "y", "\n")};
  std::string out;
  ConvertProblem why;
  ASSERT_TRUE(write_tagged(catalog, &out, &why));
  // The CR is dropped and the whitespace-only last line becomes a bare "#". Later pairs are
  // preceded by a blank line before their note.
  EXPECT_EQ(out,
            "# one\n# two  \n#\n<KEY>a</KEY>\n<STR>x</STR>\n"
            "\n#\n#\n<KEY>b</KEY>\n<STR>y</STR>\n");
  Catalog back;
  ASSERT_TRUE(read_tagged(out, &back).ok());
  // The reader trims the block and reads the bare "#" as an empty line, so "two  " keeps its
  // spaces and the note gets back a trailing '\n'.
  EXPECT_EQ(back.entries[0].note, "one\ntwo  \n");
  // After the blank separator line, two bare marks read back as one line break.
  EXPECT_EQ(back.entries[1].note, "\n");
}

TEST(WriteTagged, RefusesWhatTheSyntaxCannotHold) {
  struct Case {
    CatalogEntry entry;
    std::string message;
  } cases[] = {
      {entry("", "x"), "an empty key cannot be written as a tagged pair"},
      {entry("a</KEY>b", "x"),
       "key 'a</KEY>b' holds '</KEY>', which would end it in a tagged source"},
      {entry("a<KEY>", "x"),
       "key 'a<KEY>' holds '<KEY>', which would end it in a tagged source"},
      {entry("t", "a </STR> b <STR>"),
       "the text of key 't' holds '</STR>', which would end it in a tagged "
       "source"},
      {entry("t", "a <STR>"),
       "the text of key 't' holds '<STR>', which would end it in a tagged "
       "source"},
      {entry("t", std::string("a\0b", 3)),
       "the text of key 't' holds a zero byte, which a tagged source cannot "
       "hold"},
      {entry(std::string("k\0", 2), "x"),
       "key 'k\\x00' holds a zero byte, which a tagged source cannot hold"},
      {entry("n", "x", "see <KEY>other</KEY>"),
       "the note of key 'n' holds '<KEY>', which would open a pair in a "
       "tagged source"},
  };
  for (Case& c : cases) {
    Catalog catalog;
    // A valid entry comes first, so the failure must come from the second one.
    catalog.entries = {entry("ok", "fine"), c.entry};
    catalog.entries[1].offset = 77;
    std::string out;
    ConvertProblem why;
    EXPECT_FALSE(write_tagged(catalog, &out, &why)) << c.message;
    EXPECT_EQ(why.message, c.message);
    // The problem's offset is taken from the refused entry's own offset.
    EXPECT_EQ(why.offset, 77u);
  }
}

}  // namespace
}  // namespace stblc
