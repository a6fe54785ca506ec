/*
 * Exercises the XLIFF reader and writer together. A catalog full of hard text is written in each
 * version, read back, compared field by field and written again to the same bytes. Other tests
 * check how states map between versions, the exact markup of inline codes, files as translation
 * tools write them, errors placed at byte offsets, and the refusal of DTDs and entity
 * declarations. Two tests hand the written files to outside programs, xmllint and
 * translate-toolkit's xliff2po, and skip when those are not installed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "convert/catalog.h"
#include "convert/xliff_reader.h"
#include "convert/xliff_writer.h"

namespace stblc {
namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string rather
// than an error, so the failure shows up in the test that uses it.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
}

// STBLC_XLIFF_FIXTURES is a macro holding the directory of the fixture files; name is joined to it
// with '/'.
std::string fixture(const std::string& name) {
  return read_file(std::string(STBLC_XLIFF_FIXTURES) + "/" + name);
}

// The streamed operands are evaluated only when the expectation fails, so result.error is
// dereferenced only when there is an error. The catalog is returned even then, so the caller's own
// checks still report.
Catalog read_ok(const std::string& bytes) {
  Catalog catalog;
  const CatalogRead result = read_xliff(bytes, &catalog);
  EXPECT_TRUE(result.ok()) << result.error->offset << ": "
                           << result.error->message << "\n"
                           << bytes;
  return catalog;
}

// The msgid is set equal to the source, the form a round trip restores: the writer records such a
// msgid as a marker note, not as a copy of the text.
CatalogEntry entry(std::string key, std::string source, std::string text) {
  CatalogEntry e;
  e.key = std::move(key);
  e.source = std::move(source);
  e.text = std::move(text);
  e.msgid = e.source;
  return e;
}

// A bilingual catalog with every kind of text that must come back whole.
Catalog hard_catalog() {
  Catalog c;
  c.source_language = "en";
  c.target_language = "de-AT";
  c.po_header =
      "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: "
      "nplurals=2; plural=(n != 1);\n";
  c.po_header_comments = {"# German translation.", "#, fuzzy"};
  // This key is used again by a later entry, and the round trip expects exactly one duplicate-key
  // warning for it.
  c.entries.push_back(entry("crlf", "One\r\nTwo\r\n", "Eins\r\nZwei\r\n"));
  c.entries.push_back(entry("tabs", "\ta\tb\t", " \tc\n"));
  c.entries.push_back(entry("space", "  lead and trail  ", "  vorn hinten  "));
  // Every XML special character, plus a literal "]]>" and "&#13;" that must come back as these
  // characters and not as markup or a reference.
  c.entries.push_back(entry("xml", "&<>\"' &amp; ]]> &#13;", "'\"><&"));
  c.entries.push_back(entry("utf8", "Größe café", "Größe ünd 日本語"));
  c.entries.push_back(entry("astral", "😀 𝄞", "𝄞 😀"));
  // Control bytes that XML 1.0 cannot hold. The writer turns them into cp elements (2.0) or x
  // codes (1.2), and the reader must turn them back into the same bytes.
  c.entries.push_back(entry("controls",
                            "a\x01"
                            "b\x1B[0m\x7F\x0B\x0C",
                            "\x01\x1F"));
  c.entries.push_back(entry("printf", "%s of %5.2f and %1$d, 100%% %-10s %m",
                            "%1$d und %s %%"));
  c.entries.push_back(
      entry("braces", "{0} {name} {{literal}} {1, number}", "{name} {0}"));
  // Placeholders inside select and plural variants become codes, while the message syntax around
  // them stays text.
  c.entries.push_back(entry("nested",
                            "{a, select, x {<b>{p}</b> {n, plural, one {{q}} "
                            "other {#}} {r}} other {}}",
                            "{a, select, x {{r} {n, plural, one {{q} "
                            "<b>{p}</b>} other {#}}} other {}}"));
  c.entries.push_back(entry("numbered", "%1 and %L2", "%L2 %1"));
  c.entries.push_back(entry(
      "plural", "{n, plural, =0 {none} one {# file in {dir}} other {# files}}",
      "{n, plural, one {# Datei in {dir}} other {# Dateien %s}}"));
  // `<i>x</I>` pairs because tag names are compared in lower case. `</u>` has no opener and stands
  // alone, and `<FILE>` is never closed, so it stays text.
  c.entries.push_back(entry(
      "markup", "<b>Bold</b> <a href=\"%s\">link</a><br/> <i>x</I> </u> <FILE>",
      "<B>Fett</B> <a href='%s'>Link</a><br /> <FILE>"));
  c.entries.push_back(
      entry("lone_first", "<FILE> <b>x</b> <FILE>", "<b>y</b> <a>"));
  // The key contains tab and CR LF, so it is not a simple id. It gets a made-up id, and the key
  // goes in a name or resname attribute, which can hold these characters as references.
  c.entries.push_back(entry("tag\twhite\r\nspace",
                            "<a\thref=\"x\"\r\nclass='y'>t</a> <br\t/>",
                            "<br\n/><a\thref=\"x\"\r\nclass='y'>t</a>"));
  // Trace for the source: at `</b>` the innermost open tag is `<i>`, so `</b>` stands alone.
  // `</i>` then closes `<i>` as a pair, and `<b>` is never closed, so it stays text.
  c.entries.push_back(entry("crossing", "<b><i>x</b></i>", "<i><b>y</i></b>"));
  c.entries.push_back(entry("empty", "", ""));
  // An empty translation is still a translation: has_text stays true, unlike the next entry.
  c.entries.push_back(entry("empty_target", "Source", ""));
  CatalogEntry untranslated = entry("untranslated", "Not yet", "");
  untranslated.has_text = false;
  // has_text false in a bilingual catalog: the writer writes no target, and the reader gives the
  // entry back untranslated with its source.
  c.entries.push_back(untranslated);
  CatalogEntry notes = entry("notes", "N", "N");
  // The writer splits notes at each LF into one note element per line. This one has an empty line,
  // leading spaces, XML specials and a trailing CR, all of which must come back joined as they
  // were.
  notes.note = "first line\n\n  third & <last>\r\n";
  c.entries.push_back(notes);
  // A note whose first line is empty (written as an empty note first).
  CatalogEntry blank_first = entry("blank_first", "B", "B");
  blank_first.note = "\nsecond line";
  c.entries.push_back(blank_first);
  // Every PO field the writer carries in po: notes, including an empty translator comment.
  CatalogEntry po = entry("ctx", "msg", "Nachricht");
  po.msgctxt = "ctx";
  po.translator_comments = {"checked", ""};
  po.references = {"src/a.c:12", "src/b.c:3"};
  po.flags = {"fuzzy", "c-format"};
  po.previous_msgctxt = "old ctx";
  po.previous_msgid = "old msg";
  po.previous_msgid_plural = "old msgs";
  c.entries.push_back(po);
  // The key and the msgid both equal the source, so the msgid travels as the msgid-is-source
  // marker rather than as text.
  CatalogEntry plural = entry("%d file", "%d file",
                              "{count, plural, one {%d Datei} other {%d "
                              "Dateien}}");
  plural.msgid_plural = "%d files";
  plural.msgstr_plural = {"%d Datei", "%d Dateien"};
  c.entries.push_back(plural);
  CatalogEntry obsolete = entry("gone", "Gone", "Weg");
  // Written as translate="no" plus an obsolete note; with the msgid empty, no msgid note is
  // written.
  obsolete.obsolete = true;
  obsolete.msgid = "";  // a msgid other than the source
  c.entries.push_back(obsolete);
  c.entries.push_back(entry("key with spaces & <marks>", "k", "k"));
  // The second "crlf": used already holds the key, so this unit gets a made-up id and the reader
  // warns of the duplicate.
  c.entries.push_back(entry("crlf", "duplicate key", "doppelt"));
  // Made-up ids skip every simple key in the catalog. Trace: "tag\twhite\r\nspace" is the first
  // entry needing one; "u1" is taken, so it gets "u2". "%d file" then gets "u3", and this entry
  // keeps "u1".
  c.entries.push_back(entry("u1", "a key like a made-up id", "x"));
  // An empty key is not a simple id, so it gets a made-up id and an empty name attribute.
  c.entries.push_back(entry("", "empty key", "x"));
  // A key no attribute can hold: it rides in a note.
  c.entries.push_back(entry("esc\x1b[1m\\key", "esc key", "x"));
  return c;
}

// Entry states are not compared here; StatesAndDefaults checks them, because a state may change
// from one version's vocabulary to the other's.
void expect_same(const Catalog& want, const Catalog& got) {
  EXPECT_EQ(want.source_language, got.source_language);
  EXPECT_EQ(want.target_language, got.target_language);
  EXPECT_EQ(want.po_header, got.po_header);
  EXPECT_EQ(want.po_header_comments, got.po_header_comments);
  // ASSERT rather than EXPECT, so the loop never indexes past the shorter list.
  ASSERT_EQ(want.entries.size(), got.entries.size());
  for (size_t i = 0; i < want.entries.size(); ++i) {
    const CatalogEntry& w = want.entries[i];
    const CatalogEntry& g = got.entries[i];
    SCOPED_TRACE("entry " + std::to_string(i) + " '" + w.key + "'");
    EXPECT_EQ(w.key, g.key);
    EXPECT_EQ(w.text, g.text);
    EXPECT_EQ(w.has_text, g.has_text);
    EXPECT_EQ(w.source, g.source);
    EXPECT_EQ(w.note, g.note);
    EXPECT_EQ(w.msgctxt, g.msgctxt);
    EXPECT_EQ(w.msgid, g.msgid);
    EXPECT_EQ(w.msgid_plural, g.msgid_plural);
    EXPECT_EQ(w.msgstr_plural, g.msgstr_plural);
    EXPECT_EQ(w.translator_comments, g.translator_comments);
    EXPECT_EQ(w.references, g.references);
    EXPECT_EQ(w.flags, g.flags);
    EXPECT_EQ(w.previous_msgctxt, g.previous_msgctxt);
    EXPECT_EQ(w.previous_msgid, g.previous_msgid);
    EXPECT_EQ(w.previous_msgid_plural, g.previous_msgid_plural);
    EXPECT_EQ(w.obsolete, g.obsolete);
  }
}

// Each RoundTrip test runs once with XLIFF 1.2 and once with XLIFF 2.0, through
// INSTANTIATE_TEST_SUITE_P below.
class RoundTrip : public testing::TestWithParam<XliffVersion> {};

TEST_P(RoundTrip, GivesBackEveryField) {
  const Catalog want = hard_catalog();
  const std::string written = write_xliff(want, GetParam());
  Catalog got;
  const CatalogRead result = read_xliff(written, &got);
  ASSERT_TRUE(result.ok()) << result.error->message << "\n" << written;
  // The duplicate key is told of.
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0].message, "duplicate key 'crlf'");
  expect_same(want, got);
  // Written again, the same file.
  EXPECT_EQ(write_xliff(got, GetParam()), written);
}

// No target language and no entry with a source make the catalog monolingual. The writer then puts
// each text in the source, with no target and no target-language attribute, and the reader gives
// it back as text with an empty source and msgid.
TEST_P(RoundTrip, MonolingualTextsAreSources) {
  Catalog want;
  want.source_language = "fr";
  want.entries.push_back(entry("a", "", "Texte\r\n\tà <b>moi</b> %s\x02"));
  want.entries.push_back(entry("b", "", ""));
  want.entries[1].note = "vide";
  const std::string written = write_xliff(want, GetParam());
  EXPECT_EQ(written.find("<target"), std::string::npos) << written;
  EXPECT_EQ(written.find("trgLang"), std::string::npos) << written;
  EXPECT_EQ(written.find("target-language"), std::string::npos) << written;
  expect_same(want, read_ok(written));
}

// want12 and want20 are the states read back after writing with each version. Trace: an empty
// state with fuzzy gives "needs-review-translation" in 1.2, but "initial" in 2.0 because the
// target is fuzzy. Without text, 1.2 writes no target and so no state, while 2.0 still writes a
// segment state of "initial".
TEST_P(RoundTrip, StatesAndDefaults) {
  const bool v2 = GetParam() == XliffVersion::k20;
  struct Case {
    std::string state;
    bool fuzzy, has_text;
    std::string want12, want20;
  } cases[] = {
      {"", false, true, "translated", "translated"},
      {"", true, true, "needs-review-translation", "initial"},
      {"", false, false, "", "initial"},
      {"final", false, true, "final", "final"},
      {"reviewed", false, true, "signed-off", "reviewed"},
      {"signed-off", false, true, "signed-off", "reviewed"},
      {"needs-l10n", false, true, "needs-l10n", "initial"},
      {"initial", false, true, "needs-translation", "initial"},
      {"new", false, true, "new", "initial"},
  };
  Catalog c;
  c.target_language = "de";
  for (const Case& k : cases) {
    // Keys k0, k1, ... come from the entry count so far.
    CatalogEntry e =
        entry(std::string("k").append(std::to_string(c.entries.size())), "s",
              k.has_text ? "t" : "");
    e.state = k.state;
    e.has_text = k.has_text;
    if (k.fuzzy) e.flags = {"fuzzy"};
    c.entries.push_back(e);
  }
  const Catalog got = read_ok(write_xliff(c, GetParam()));
  ASSERT_EQ(got.entries.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(got.entries[i].state, v2 ? cases[i].want20 : cases[i].want12)
        << i;
  }
}

// The written files are well-formed XML to another parser.
TEST_P(RoundTrip, XmllintFindsWellFormed) {
  // std::system gives a nonzero status when the program is missing or fails, and then the test is
  // skipped rather than failed.
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xmllint not installed (libxml2-utils)";
  }
  const std::string path = testing::TempDir() + "/written.xlf";
  std::ofstream(path, std::ios::binary)
      << write_xliff(hard_catalog(), GetParam());
  // xmllint exits with 0 only when the file parses as well-formed XML.
  EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0);
}

// Placeholders, markup pairs and controls as codes that share their ids
// between source and target; message syntax stays text, the placeholders
// in its variants do not.
TEST(XliffWriter, InlineCodes) {
  Catalog c;
  c.target_language = "de";
  c.entries.push_back(entry(
      "k", "<b>Bold</b> %s {n, plural, one {# in {dir}} other {#}}\x01<br/>",
      "%s <b>Fett</b>\r\n"));
  // Source codes are numbered in order: the bold pair 1, %s 2, {dir} 3, `<br/>` 4. The target's %s
  // and bold pair take ids 2 and 1 because their originals match. In 1.2 the control character
  // also uses up an id (4), so `<br/>` becomes 5; in 2.0 it is a cp element without an id.
  const std::string v20 = write_xliff(c, XliffVersion::k20);
  // The plural argument itself stays text; only {dir} inside its variant is a code. The target's
  // CR is written as &#13; and its LF literally.
  EXPECT_NE(v20.find(R"(
      <originalData>
        <data id="d1">&lt;b&gt;</data>
        <data id="d2">&lt;/b&gt;</data>
        <data id="d3">%s</data>
        <data id="d4">{dir}</data>
        <data id="d5">&lt;br/&gt;</data>
      </originalData>
      <segment state="translated">
        <source><pc id="1" dataRefStart="d1" dataRefEnd="d2">Bold</pc> <ph id="2" dataRef="d3" equiv="%s" disp="%s"/> {n, plural, one {# in <ph id="3" dataRef="d4" equiv="{dir}" disp="{dir}"/>} other {#}}<cp hex="0001"/><ph id="4" dataRef="d5" equiv="&lt;br/&gt;" disp="&lt;br/&gt;"/></source>
        <target><ph id="2" dataRef="d3" equiv="%s" disp="%s"/> <pc id="1" dataRefStart="d1" dataRefEnd="d2">Fett</pc>&#13;
</target>)"),
            std::string::npos)
      << v20;
  const std::string v12 = write_xliff(c, XliffVersion::k12);
  EXPECT_NE(v12.find(R"(
        <source><g id="1" ctype="bold" stblc:start="&lt;b&gt;" stblc:end="&lt;/b&gt;">Bold</g> <x id="2" ctype="x-placeholder" equiv-text="%s"/> {n, plural, one {# in <x id="3" ctype="x-placeholder" equiv-text="{dir}"/>} other {#}}<x id="4" ctype="x-stblc-cp" equiv-text="0001"/><x id="5" ctype="x-tag" equiv-text="&lt;br/&gt;"/></source>
        <target state="translated"><x id="2" ctype="x-placeholder" equiv-text="%s"/> <g id="1" ctype="bold" stblc:start="&lt;b&gt;" stblc:end="&lt;/b&gt;">Fett</g>&#13;
</target>)"),
            std::string::npos)
      << v12;
}

INSTANTIATE_TEST_SUITE_P(Versions, RoundTrip,
                         testing::Values(XliffVersion::k12, XliffVersion::k20));

// translate-toolkit's xliff2po reads the files written: the PO it gives
// has the same units, sources and translations.
TEST(XliffOracle, Xliff2poReadsWhatIsWritten) {
  if (std::system("xliff2po --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xliff2po not installed (translate-toolkit)";
  }
  Catalog c;
  c.source_language = "en";
  c.target_language = "de";
  c.entries.push_back(entry("greeting", "Hello, world", "Hallo, Welt"));
  c.entries.push_back(entry("spaces", "  two  spaces\tand tab ", " zwei "));
  c.entries.push_back(entry("escapes", "a & b < c > \"d\"", "ä & ö < ü"));
  c.entries.push_back(entry("lines", "one\ntwo", "eins\nzwei"));
  c.entries.push_back(entry("astral", "𝄞 clef", "𝄞 Schlüssel"));
  const std::string dir = testing::TempDir();
  // A 1.2 file that xliff2po cannot convert fails the test. For 2.0, a failed run or an empty
  // output is printed and skipped, so an xliff2po that does not read 2.0 does not fail it.
  for (const auto& [version, name] :
       {std::pair{XliffVersion::k12, "12"}, {XliffVersion::k20, "20"}}) {
    SCOPED_TRACE(name);
    const std::string xlf = dir + "/oracle" + name + ".xlf";
    const std::string po = dir + "/oracle" + name + ".po";
    const std::string dump = dir + "/oracle" + name + ".txt";
    std::ofstream(xlf, std::ios::binary) << write_xliff(c, version);
    // Removes any PO left by an earlier run, so stale output is never compared.
    std::remove(po.c_str());
    if (std::system(("xliff2po --progress=none -i " + xlf + " -o " + po +
                     " 2>" + dir + "/xliff2po.err")
                        .c_str()) != 0) {
      if (version == XliffVersion::k20) {
        std::printf("xliff2po does not read XLIFF 2.0: %s\n",
                    read_file(dir + "/xliff2po.err").c_str());
        continue;
      }
      FAIL() << read_file(dir + "/xliff2po.err");
    }
    // The PO through translate-toolkit's own reader, one JSON pair a line.
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import json,sys\n"
                           "from translate.storage import factory\n"
                           "for u in factory.getobject(sys.argv[1]).units:\n"
                           "  if u.isheader(): continue\n"
                           "  print(json.dumps([u.source, u.target] + "
                           "(['fuzzy'] if u.isfuzzy() else [])))\" " +
                           po + " > " + dump)
                              .c_str()),
              0);
    std::string want;
    // Escapes only the quote, backslash, LF and tab, which covers every character these entries
    // hold that JSON needs escaped. Non-ASCII text is left raw, and the comparison below parses
    // both sides.
    const auto json = [](const std::string& s) {
      std::string out = "\"";
      for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char ch = s[i];
        if (ch == '"' || ch == '\\') {
          out += '\\';
          out += s[i];
        } else if (ch == '\n') {
          out += "\\n";
        } else if (ch == '\t') {
          out += "\\t";
        } else {
          out += s[i];
        }
      }
      return out + "\"";
    };
    std::string got_lines = read_file(dump);
    if (version == XliffVersion::k20 && got_lines.empty()) {
      // translate-toolkit 3.8 finds no units in XLIFF 2.0.
      std::printf("xliff2po found no units in XLIFF 2.0: not compared\n");
      continue;
    }
    for (const CatalogEntry& e : c.entries) {
      // One JSON list per entry, [source, text], in entry order, matching the dump's lines when no
      // unit is fuzzy.
      want += "[" + json(e.source) + ", " + json(e.text) + "]\n";
    }
    // Python writes non-ASCII as \u escapes: compare through Python.
    const std::string want_file = dir + "/want" + name + ".txt";
    std::ofstream(want_file, std::ios::binary) << want;
    EXPECT_EQ(std::system(("python3 -c \"import json,sys\n"
                           "a=[json.loads(l) for l in open(sys.argv[1])]\n"
                           "b=[json.loads(l) for l in open(sys.argv[2])]\n"
                           "sys.exit(a!=b)\" " +
                           want_file + " " + dump)
                              .c_str()),
              0)
        << "want:\n"
        << want << "got:\n"
        << got_lines;
  }
}

// The per-entry fields that the fixture tests check; other entry fields are not compared.
struct Expected {
  std::string key, source, text;
  bool has_text;
  std::string state, note;
};

void expect_entries(const Catalog& c, const std::vector<Expected>& want) {
  ASSERT_EQ(c.entries.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].key);
    EXPECT_EQ(c.entries[i].key, want[i].key);
    EXPECT_EQ(c.entries[i].source, want[i].source);
    EXPECT_EQ(c.entries[i].text, want[i].text);
    EXPECT_EQ(c.entries[i].has_text, want[i].has_text);
    EXPECT_EQ(c.entries[i].state, want[i].state);
    EXPECT_EQ(c.entries[i].note, want[i].note);
  }
}

// Files as translation tools write them: groups, codes, alternatives.
TEST(XliffFixtures, Tool12) {
  // tool12.xlf is a 1.2 file with groups, inline codes and alternatives, as translation tools
  // write it. The expectations show notes joined by LF, states kept as written, and an
  // untranslated unit with an empty state.
  const Catalog c = read_ok(fixture("tool12.xlf"));
  EXPECT_EQ(c.source_language, "en-US");
  EXPECT_EQ(c.target_language, "fr-FR");
  expect_entries(
      c, {{"menu.file.open", "Open <b>recent</b> file…",
           "Ouvrir un fichier <b>récent</b>…", true, "translated",
           "Keep it short\nShown in the File menu"},
          {"menu.file.count", "%d files in <span class=\"dir\">{dir}</span>",
           "%d fichiers dans <span class=\"dir\">{dir}</span>", true,
           "needs-review-translation", ""},
          {"quit", "Quit", "Quitter", true, "new", ""},
          {"help", "Help", "", false, "", ""}});
  // entries_to_compile takes a counter of skipped entries. Here one entry is compiled and two are
  // counted as skipped.
  size_t skipped = 0;
  const auto compiled = entries_to_compile(c, &skipped);
  ASSERT_EQ(compiled.size(), 1u);
  EXPECT_EQ(compiled[0]->key, "menu.file.open");
  EXPECT_EQ(skipped, 2u);
}

TEST(XliffFixtures, Tool20) {
  const Catalog c = read_ok(fixture("tool20.xlf"));
  EXPECT_EQ(c.source_language, "en");
  EXPECT_EQ(c.target_language, "de");
  expect_entries(
      c,
      {{"save.confirm", "Save <b>changes</b> to {name}? Unsaved work is lost.",
        "Änderungen an {name} <b>speichern</b>? Ungespeichertes geht "
        "verloren.",
        true, "reviewed", "Asked before closing\nTwo sentences"},
       {"bell", "Bell\x07 %s [b]x[/b]", "Glocke", true, "initial", ""},
       {"a key with spaces", "Cancel", "", false, "", ""}});
  size_t skipped = 0;
  EXPECT_EQ(entries_to_compile(c, &skipped).size(), 1u);
  EXPECT_EQ(skipped, 1u);
}

// Only srcLang is given and no unit has a target, so the file is monolingual. The source becomes
// the text, and the source and msgid stay empty. The &#13; reference gives back the CR before the
// literal LF.
TEST(XliffFixtures, MonolingualFileGivesSourcesAsTexts) {
  const Catalog c = read_ok(
      "<xliff version='2.0' xmlns='urn:oasis:names:tc:xliff:document:2.0' "
      "srcLang='en'><file id='f'><unit id='a'><segment><source>A&#13;\n"
      "</source></segment></unit></file></xliff>");
  expect_entries(c, {{"a", "", "A\r\n", true, "", ""}});
  EXPECT_EQ(c.entries[0].msgid, "");
}

// Errors and warnings, each at its byte.
TEST(XliffErrors, Located) {
  struct Case {
    std::string xml;
    size_t offset;
    std::string message;
  } cases[] = {
      {"<xliff version='1.2'><file><body><trans-unit resname='a'>"
       "<source>x</source></trans-unit></body></file></xliff>",
       33, "'trans-unit' without an id"},
      {"<xliff version='2.0'><file id='f'>\n<unit name='a'/></file></xliff>",
       35, "'unit' without an id"},
      {"<xliff version='2.0'><file id='f'><unit id='a'></file></xliff>", 49,
       "mismatched tag"},
      {"<xliff version='2.0'><file id='f'>&nbsp;</file></xliff>", 34,
       "undefined entity"},
      {"<xliff version='2.0'>\xFF</xliff>", 21,
       "not well-formed (invalid token)"},
      {"", 0, "no element found"},
      {"<html><body/></html>", 0,
       "not an XLIFF file: the root element is 'html'"},
      {"<xliff version='3.0'/>", 0, "unsupported XLIFF version '3.0'"},
      {"<xliff/>", 0, "'xliff' without a version"},
      {"<xliff version='2.0'><file id='f'><unit id='a'><segment><source>"
       "<cp hex='D800'/></source></segment></unit></file></xliff>",
       64, "invalid code point 'D800'"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.xml);
    Catalog c;
    const CatalogRead r = read_xliff(k.xml, &c);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->offset, k.offset);
    EXPECT_EQ(r.error->message, k.message);
  }
}

// Neither entity expansion nor any file read through a DTD.
TEST(XliffErrors, RefusesEntitiesAndDtds) {
  // a0 is "ha", and each following entity is ten references to the one before, so a29 would expand
  // to 10^29 copies. The error must name the first declaration, 'a0', showing the refusal comes
  // before any expansion.
  std::string laughs = "<?xml version='1.0'?>\n<!DOCTYPE xliff [\n";
  laughs += "<!ENTITY a0 'ha'>\n";
  for (int i = 1; i < 30; ++i) {
    const std::string prev = "&a" + std::to_string(i - 1) + ";";
    laughs += "<!ENTITY a" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) laughs += prev;
    laughs += "'>\n";
  }
  laughs +=
      "]>\n<xliff version='2.0'><file id='f'><unit id='a'><segment><source>"
      "&a29;</source></segment></unit></file></xliff>";
  // An external general entity, a DOCTYPE with an external DTD, and an external parameter entity
  // referenced in the internal subset. Each must be refused without reading the named file.
  const std::string passwd =
      "<?xml version='1.0'?>\n<!DOCTYPE xliff [<!ENTITY p SYSTEM "
      "'file:///etc/passwd'>]>\n<xliff version='1.2'><file><body>"
      "<trans-unit id='a'><source>&p;</source></trans-unit></body></file>"
      "</xliff>";
  const std::string dtd =
      "<!DOCTYPE xliff SYSTEM 'file:///etc/passwd'>\n<xliff version='1.2'/>";
  const std::string parameter =
      "<!DOCTYPE xliff [<!ENTITY % p SYSTEM 'file:///etc/passwd'> %p;]>"
      "<xliff version='1.2'/>";
  for (const auto& [xml, message] :
       {std::pair{laughs, "entity declarations are refused ('a0')"},
        {passwd, "entity declarations are refused ('p')"},
        {dtd, "external DTDs are refused"},
        {parameter, "entity declarations are refused ('p')"}}) {
    SCOPED_TRACE(xml.substr(0, 60));
    Catalog c;
    const CatalogRead r = read_xliff(xml, &c);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->message, message);
    // The error lies inside the input, and no entry was appended before the refusal.
    EXPECT_LT(r.error->offset, xml.size());
    EXPECT_TRUE(c.entries.empty());
  }
}

// An internal subset holding only an element declaration is neither external nor an entity
// declaration, so the file is read.
TEST(XliffErrors, InternalDoctypeWithoutEntitiesIsRead) {
  const Catalog c = read_ok(
      "<!DOCTYPE xliff [<!ELEMENT xliff ANY>]>\n<xliff version='1.2'><file "
      "source-language='en'><body><trans-unit id='a'><source>x</source>"
      "</trans-unit></body></file></xliff>");
  ASSERT_EQ(c.entries.size(), 1u);
  EXPECT_EQ(c.entries[0].text, "x");
}

}  // namespace
}  // namespace stblc
