/*
 * Tests for the PO reader. Most tests build PO text in memory, read it into a fresh Catalog with
 * read_po, and check the entry fields, the warnings, or the first error's message and byte offset.
 * The German file kGerman is shared by several tests. The last group checks read_po_for_table
 * against read_po followed by entries_to_compile, on inline texts and on files from the fuzz
 * corpus. The two readings must agree on keys, texts, order, fuzzy count and error.
 */
#include "convert/po_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace stblc {
namespace {

using Strings = std::vector<std::string>;

// A translator's file as tools write it: header with comments, contexts,
// every comment kind, a plural, a fuzzy entry with previous strings, an
// obsolete entry, strings over several lines, CR LF in one text.
constexpr char kGerman[] =
    R"(# German translation of the file manager.
# Copyright (C) 2026 the file manager's authors
#
msgid ""
msgstr ""
"Project-Id-Version: files 3.2\n"
"Language: de\n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\n"

#. Shown in the title bar.
#. Keep it short.
#: src/window.c:41 src/window.c:97
#: src/menu.c:12
msgid "Files"
msgstr "Dateien"

# Anna: "Ordner" is what users say.
#, c-format
msgctxt "menu"
msgid "Open %s"
msgstr "%s öffnen"

#: src/list.c:80
#, c-format
msgid "%d file"
msgid_plural "%d files"
msgstr[0] "%d Datei"
msgstr[1] "%d Dateien"

#, fuzzy, c-format
#| msgid "Delete %s?"
msgid "Delete %s for ever?"
msgstr "%s löschen?"

msgid ""
"Line one\r\n"
"Line two\n"
msgstr ""
"Zeile eins\r\n"
"Zeile zwei\n"

msgid "Untranslated"
msgstr ""

#~ msgid "Old"
#~ msgstr "Alt"
)";

TEST(ReadPo, ReadsEveryField) {
  Catalog catalog;
  const CatalogRead result = read_po(kGerman, &catalog);
  ASSERT_TRUE(result.ok()) << result.error->message;
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(catalog.target_language, "de");
  ASSERT_TRUE(catalog.po_header);
  EXPECT_TRUE(
      catalog.po_header->starts_with("Project-Id-Version: files 3.2\n"
                                     "Language: de\n"));
  EXPECT_EQ(catalog.po_header_comments,
            (Strings{"# German translation of the file manager.",
                     "# Copyright (C) 2026 the file manager's authors", "#"}));
  // Seven entries, because the header entry is not one of them: Files, Open, the plural, the fuzzy
  // one, the multi-line one, Untranslated and the obsolete Old.
  ASSERT_EQ(catalog.entries.size(), 7u);

  const CatalogEntry& files = catalog.entries[0];
  EXPECT_EQ(files.key, "Files");
  EXPECT_EQ(files.source, "Files");
  EXPECT_EQ(files.text, "Dateien");
  EXPECT_TRUE(files.has_text);
  EXPECT_EQ(files.note, "Shown in the title bar.\nKeep it short.");
  EXPECT_EQ(files.references,
            (Strings{"src/window.c:41", "src/window.c:97", "src/menu.c:12"}));
  EXPECT_FALSE(files.msgctxt);
  // An entry's offset is where its first line starts, which here is the "#." comment and not the
  // msgid line.
  EXPECT_EQ(files.offset, std::string_view(kGerman).find("#. Shown"));

  const CatalogEntry& open = catalog.entries[1];
  // With a msgctxt, the key is the context "menu", not the msgid "Open %s".
  EXPECT_EQ(open.key, "menu");
  EXPECT_EQ(open.msgctxt, "menu");
  EXPECT_EQ(open.msgid, "Open %s");
  EXPECT_EQ(open.text, "%s öffnen");
  EXPECT_EQ(open.translator_comments,
            (Strings{"Anna: \"Ordner\" is what users say."}));
  EXPECT_EQ(open.flags, (Strings{"c-format"}));

  const CatalogEntry& plural = catalog.entries[2];
  EXPECT_EQ(plural.key, "%d file");
  EXPECT_EQ(plural.msgid_plural, "%d files");
  EXPECT_EQ(plural.msgstr_plural, (Strings{"%d Datei", "%d Dateien"}));
  EXPECT_TRUE(plural.has_text);
  // With Plural-Forms nplurals=2 and plural=(n != 1), n=1 picks form 0 and other counts pick form
  // 1. For the language "de" these become the categories one and other.
  EXPECT_EQ(plural.text, "{count, plural, one {%d Datei} other {%d Dateien}}");

  const CatalogEntry& fuzzy = catalog.entries[3];
  EXPECT_TRUE(fuzzy.fuzzy());
  EXPECT_EQ(fuzzy.flags, (Strings{"fuzzy", "c-format"}));
  EXPECT_EQ(fuzzy.previous_msgid, "Delete %s?");
  // Only "#| msgid" is given, so the previous context stays unset.
  EXPECT_FALSE(fuzzy.previous_msgctxt);

  EXPECT_EQ(catalog.entries[4].msgid, "Line one\r\nLine two\n");
  EXPECT_EQ(catalog.entries[4].text, "Zeile eins\r\nZeile zwei\n");
  // An empty msgstr gives has_text false, and the text stays empty.
  EXPECT_FALSE(catalog.entries[5].has_text);
  EXPECT_EQ(catalog.entries[5].text, "");
  EXPECT_TRUE(catalog.entries[6].obsolete);
  // Obsolete entries keep their plain text even though they are never compiled.
  EXPECT_EQ(catalog.entries[6].text, "Alt");

  size_t skipped = 0;
  // Entries 0, 1, 2 and 4 have text and are neither fuzzy nor obsolete, which makes 4. Only the
  // fuzzy entry 3 counts as skipped. Untranslated and obsolete entries drop out without being
  // counted.
  EXPECT_EQ(entries_to_compile(catalog, &skipped).size(), 4u);
  EXPECT_EQ(skipped, 1u);
}

TEST(ReadPo, CrLfLinesReadAsLf) {
  std::string crlf;
  // Inserting a CR before each newline byte changes only the line ends. The "\r\n" inside
  // kGerman's strings are backslash escapes in a raw string, not bytes.
  for (const char c : std::string_view(kGerman)) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  Catalog lf, from_crlf;
  ASSERT_TRUE(read_po(kGerman, &lf).ok());
  const CatalogRead result = read_po(crlf, &from_crlf);
  ASSERT_TRUE(result.ok()) << result.error->message;
  ASSERT_EQ(from_crlf.entries.size(), lf.entries.size());
  for (size_t i = 0; i < lf.entries.size(); ++i) {
    EXPECT_EQ(from_crlf.entries[i].text, lf.entries[i].text);
    EXPECT_EQ(from_crlf.entries[i].note, lf.entries[i].note);
    EXPECT_EQ(from_crlf.entries[i].translator_comments,
              lf.entries[i].translator_comments);
  }
  EXPECT_EQ(from_crlf.po_header, lf.po_header);

  // A CR before a line's trailing blanks is no part of the last reference.
  Catalog stray;
  // The line ends in CR, space, LF. The CR must not end up in the reference "a.c:1".
  ASSERT_TRUE(read_po("#: a.c:1\r \nmsgid \"k\"\nmsgstr \"v\"\n", &stray).ok());
  EXPECT_EQ(stray.entries.at(0).references, (Strings{"a.c:1"}));
}

TEST(ReadPo, DecodesEscapes) {
  struct Case {
    const char* written;
    std::string text;
  } cases[] = {
      {R"(a\nb)", "a\nb"},
      {R"(\t\r\\\")", "\t\r\\\""},
      {R"(\a\b\f\v)", "\a\b\f\v"},
      {R"(\101\0612)", "A12"},
      {R"(\1x)", "\1x"},
      {R"(\x41\x4a\x4Bz)", "AJKz"},
      {R"(\xe2\x82\xac)", "€"},
      {R"(\342\202\254)", "€"},
      {"ünïcødé ✓ 🙂", "ünïcødé ✓ 🙂"},
      {"  trailing  ", "  trailing  "},
  };
  for (const Case& c : cases) {
    Catalog catalog;
    // Each case becomes the msgstr of a single entry keyed "k".
    const std::string po =
        std::string("msgid \"k\"\nmsgstr \"") + c.written + "\"\n";
    const CatalogRead result = read_po(po, &catalog);
    ASSERT_TRUE(result.ok()) << c.written << ": " << result.error->message;
    EXPECT_EQ(catalog.entries.at(0).text, c.text) << c.written;
  }
}

TEST(ReadPo, ErrorsAtTheirByte) {
  struct Case {
    std::string po;
    // The offset is a byte index into po. In the "\q" case, msgid "a" and its newline take bytes 0
    // to 9, msgstr's quote is at 17, x is at 18 and the backslash at 19. A raw invalid byte is
    // reported where it stands (18), but invalid UTF-8 produced by escapes is reported at the
    // string's opening quote (17).
    size_t offset;
    const char* message;
  } cases[] = {
      {"msgid \"a\nmsgstr \"\"\n", 6, "unterminated string"},
      {"msgid \"a\\", 8, "unterminated string"},
      {"msgid \"a\"\nmsgstr \"x\\qy\"\n", 19, "bad escape '\\q'"},
      {"msgid \"a\"\nmsgstr \"x\\é\"\n", 19, "bad escape '\\é'"},
      {"msgid \"a\"\nmsgstr \"\\x\"\n", 18, "bad escape '\\x' (no hex digit)"},
      {"msgid \"a\"\nmsgstr \"\\777\"\n", 18, "bad escape '\\777' (above 255)"},
      {"msgstr \"x\"\n", 0, "'msgstr' without 'msgid' before it"},
      {"msgid \"a\"\nmsgid \"b\"\n", 10,
       "'msgid' out of order ('msgstr' expected)"},
      {"msgid \"a\"\nmsgstr \"b\"\nmsgstr \"c\"\n", 21,
       "a second 'msgstr' in one entry"},
      {"msgid \"a\"\nmsgid_plural \"b\"\nmsgstr \"c\"\n", 27,
       "'msgstr[0]' expected after 'msgid_plural'"},
      {"msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"c\"\nmsgstr[2] \"d\"\n",
       41, "'msgstr[2]' out of sequence ('msgstr[1]' expected)"},
      {"msgid \"a\"\nmsgstr[0] \"c\"\n", 10,
       "'msgstr[0]' in an entry without 'msgid_plural'"},
      {"msgid \"a\"\nmsgstr[x] \"c\"\n", 16, "a bad form index after 'msgstr'"},
      {"msgid \"a\" junk\nmsgstr \"\"\n", 10, "junk after the string"},
      {"msgid \"a\"\nmsgstr \"\"\nhello\n", 20, "unknown keyword 'hello'"},
      {"msgid \"a\"\nmsgstr \"\"\n*\n", 20, "unexpected '*'"},
      {"msgid\nmsgstr \"\"\n", 5, "a string expected after 'msgid'"},
      {"\"x\"\n", 0, "a string without a keyword before it"},
      {"msgid \"a\"\n# c\nmsgstr \"\"\n", 10,
       "a comment inside an entry ('msgstr' expected first)"},
      {"msgid \"a\"\n", 0, "an entry without 'msgstr'"},
      {"msgid \"a\"\n#~ msgstr \"\"\n", 13,
       "an obsolete keyword in an entry that is not"},
      {"msgid \"a\"\nmsgstr \"\xC3(\"\n", 18, "invalid UTF-8 in a string"},
      {"msgid \"a\"\nmsgstr \"\\303(\"\n", 17,
       "the string's escapes give invalid UTF-8"},
      {"# \xFF\nmsgid \"a\"\nmsgstr \"\"\n", 2, "invalid UTF-8 in a comment"},
      {"msgid \"\"\nmsgstr \"Content-Type: text/plain; "
       "charset=ISO-8859-1\\n\"\n",
       9,
       "the header's charset 'ISO-8859-1' is not UTF-8 (texts must be UTF-8)"},
      {"msgid \"\"\nmsgstr \"\"\n\nmsgid \"\"\nmsgstr \"x\"\n", 20,
       "a second header entry (msgid \"\")"},
  };
  for (const Case& c : cases) {
    Catalog catalog;
    // Reading stops at the first fault, so each case expects exactly one error.
    const CatalogRead result = read_po(c.po, &catalog);
    ASSERT_FALSE(result.ok()) << c.po;
    EXPECT_EQ(result.error->message, c.message) << c.po;
    EXPECT_EQ(result.error->offset, c.offset) << c.po;
  }
}

TEST(ReadPo, AcceptedCharsetsAndOddLayouts) {
  // Both "UTF-8" and "utf8" are accepted in either case. "CHARSET" is the placeholder that
  // templates carry.
  for (const char* charset : {"UTF-8", "utf-8", "utf8", "ASCII", "CHARSET"}) {
    Catalog catalog;
    const std::string po =
        std::string("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=") +
        charset + "\\n\"\n";
    EXPECT_TRUE(read_po(po, &catalog).ok()) << charset;
    // A file holding only a header yields an empty entry list.
    EXPECT_TRUE(catalog.entries.empty());
  }
  // Keywords and strings indented, msgstr continued, no final newline,
  // comments that no entry follows.
  Catalog catalog;
  // Leading blanks and tabs before keywords and continuation strings are allowed, as are a
  // trailing tab, a final comment with no entry after it, and no final newline.
  const CatalogRead result =
      read_po("  msgctxt \"c\"\n\tmsgid \"a\"\nmsgstr \"x\"\n  \"y\"\t\n# end",
              &catalog);
  ASSERT_TRUE(result.ok()) << result.error->message;
  ASSERT_EQ(catalog.entries.size(), 1u);
  EXPECT_EQ(catalog.entries[0].key, "c");
  // The continuation line "y" is appended to msgstr "x".
  EXPECT_EQ(catalog.entries[0].text, "xy");
  // Without a msgid "" entry, po_header stays unset.
  EXPECT_FALSE(catalog.po_header);
  // A byte order mark; offsets still count its bytes.
  const CatalogRead bom =
      read_po("\xEF\xBB\xBFmsgid \"a\"\nmsgstr \"b\"\nx\n", &catalog);
  ASSERT_FALSE(bom.ok());
  // The offset is 24: 3 bytes of byte order mark, 10 for the msgid line and 11 for the msgstr
  // line, so x starts at byte 24.
  EXPECT_EQ(bom.error->offset, 24u);
  EXPECT_EQ(bom.error->message, "unknown keyword 'x'");
}

TEST(ReadPo, ObsoleteEntriesWithPreviousStrings) {
  Catalog catalog;
  const CatalogRead result = read_po(
      "# kept\n#~| msgctxt \"old\"\n#~| msgid \"Ol\"\n#~| \"d\"\n"
      "#~ msgctxt \"c\"\n#~ msgid \"Old\"\n#~ msgid_plural \"Olds\"\n"
      "#~ msgstr[0] \"Alt\"\n#~ \"e\"\n#~ msgstr[1] \"Alte\"\n",
      &catalog);
  ASSERT_TRUE(result.ok()) << result.error->message;
  ASSERT_EQ(catalog.entries.size(), 1u);
  const CatalogEntry& entry = catalog.entries[0];
  EXPECT_TRUE(entry.obsolete);
  // The "# kept" comment before the obsolete lines becomes the obsolete entry's translator
  // comment.
  EXPECT_EQ(entry.translator_comments, (Strings{"kept"}));
  EXPECT_EQ(entry.previous_msgctxt, "old");
  // The obsolete previous msgid "Ol" is continued by the "#~|" line "d", giving "Old".
  EXPECT_EQ(entry.previous_msgid, "Old");
  // msgstr[0] "Alt" with its "#~" continuation "e" becomes "Alte", the same as msgstr[1].
  EXPECT_EQ(entry.msgstr_plural, (Strings{"Alte", "Alte"}));
  EXPECT_EQ(entry.text, "");  // obsolete: never joined
}

TEST(ReadPo, DuplicateKeysWarnAtTheSecond) {
  Catalog catalog;
  const std::string po =
      "msgctxt \"k\"\nmsgid \"a\"\nmsgstr \"1\"\n\n"
      "msgctxt \"k\"\nmsgid \"b\"\nmsgstr \"2\"\n\n"
      "#~ msgctxt \"k\"\n#~ msgid \"c\"\n#~ msgstr \"3\"\n";
  const CatalogRead result = read_po(po, &catalog);
  ASSERT_TRUE(result.ok());
  // The third entry repeats key "k" but is obsolete, so only the second entry draws a warning.
  ASSERT_EQ(result.warnings.size(), 1u);
  // Searching from byte 1 skips the first msgctxt at byte 0 and finds the second entry's msgctxt.
  EXPECT_EQ(result.warnings[0].offset, po.find("msgctxt", 1));
  EXPECT_EQ(result.warnings[0].message,
            "a second entry for the key 'k' (its text replaces the first's)");
  // Both duplicates and the obsolete entry stay in the catalog.
  EXPECT_EQ(catalog.entries.size(), 3u);
}

}  // namespace
}  // namespace stblc

namespace stblc {
namespace {

// The compiler's reading gives, entry by entry, what read_po() and
// entries_to_compile() give: the same keys and texts in the same order,
// the same fuzzy count, the same error. Run on this file's catalogs and on
// the fuzz corpus's real-looking files.
void expect_same_for_table(std::string_view bytes, const std::string& what) {
  SCOPED_TRACE(what);
  Catalog catalog;
  // This matches the language passed to read_po_for_table, so files whose header names no language
  // join plurals by the same categories in both readings.
  catalog.target_language = "de";
  const CatalogRead whole = read_po(bytes, &catalog);
  std::vector<std::pair<std::string, std::string>> want;
  size_t want_skipped = 0;
  // When read_po fails, want stays empty and only the errors are compared below.
  if (whole.ok()) {
    for (const CatalogEntry* entry :
         entries_to_compile(catalog, &want_skipped)) {
      want.emplace_back(entry->key, entry->text);
    }
  }
  std::vector<std::pair<std::string, std::string>> got;
  size_t skipped = 0;
  const CatalogRead table = read_po_for_table(
      bytes, "de",
      [&](const CatalogEntry& entry) {
        got.emplace_back(entry.key, entry.text);
      },
      &skipped);
  // Both readings must succeed or fail together. On failure they must report the same offset and
  // message.
  ASSERT_EQ(table.ok(), whole.ok());
  if (!whole.ok()) {
    EXPECT_EQ(table.error->offset, whole.error->offset);
    EXPECT_EQ(table.error->message, whole.error->message);
    return;
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(skipped, want_skipped);
}

TEST(ReadPoForTable, SameEntriesAsTheCatalog) {
  expect_same_for_table(kGerman, "kGerman");
  // The second plural entry has an empty msgstr[1], so it lacks text and must be left out by both
  // readings.
  expect_same_for_table(
      "msgid \"\"\nmsgstr \"Language: ru\\nPlural-Forms: nplurals=3; "
      "plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 "
      "|| n%100>=20) ? 1 : 2);\\n\"\n\nmsgid \"a\"\nmsgid_plural \"b\"\n"
      "msgstr[0] \"x\"\nmsgstr[1] \"y\"\nmsgstr[2] \"z\"\n\n"
      "msgid \"c\"\nmsgid_plural \"d\"\nmsgstr[0] \"x\"\nmsgstr[1] \"\"\n"
      "msgstr[2] \"z\"\n",
      "Russian plurals, one untranslated");
  // A bad escape must stop both readings at the same byte with the same message.
  expect_same_for_table("msgid \"a\"\nmsgstr \"b\\q\"\n", "a bad escape");
  // With no header, the default nplurals=2 applies, so three forms are an error that both readings
  // must report alike.
  expect_same_for_table(
      "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"x\"\nmsgstr[1] \"y\"\n"
      "msgstr[2] \"z\"\n",
      "more forms than the default header's");
  for (const char* name :
       {"arabic.po", "bad_expression.po", "errors.po", "german.po",
        "german_crlf.po", "no_header.po", "russian_plural.po"}) {
    const std::string path = std::string(STBLC_PO_CORPUS) + "/" + name;
    // The file is opened in binary mode so that CR LF bytes such as those in german_crlf.po reach
    // the reader unchanged.
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    std::string bytes;
    char buffer[4096];
    size_t n;
    // Reads in 4096-byte chunks until fread returns 0, at end of file or on a read error.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
      bytes.append(buffer, n);
    }
    std::fclose(f);
    expect_same_for_table(bytes, name);
  }
}

}  // namespace
}  // namespace stblc
