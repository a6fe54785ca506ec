/*
 * Tests write_po in three ways: round trips through read_po, an exact layout comparison, and
 * gettext's msgfmt/msgunfmt plus translate-toolkit's Python reader as outside checks. russian()
 * builds a catalog that uses every field and the awkward bytes. po_entry makes entries that the
 * writer treats as read from PO, and expect_same compares the fields PO carries. The Msgfmt
 * fixture skips a test when its tools are missing, makes a temporary directory for it and removes
 * it afterwards. Its run helper collects a shell command's output and exit status.
 */
#include "convert/po_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "convert/po_reader.h"

namespace stblc {
namespace {

using Strings = std::vector<std::string>;

// The fields PO keeps, entry by entry.
void expect_same(const Catalog& a, const Catalog& b) {
  EXPECT_EQ(a.target_language, b.target_language);
  EXPECT_EQ(a.po_header, b.po_header);
  EXPECT_EQ(a.po_header_comments, b.po_header_comments);
  // ASSERT rather than EXPECT, so that the loop never indexes past the shorter list.
  ASSERT_EQ(a.entries.size(), b.entries.size());
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const CatalogEntry& x = a.entries[i];
    const CatalogEntry& y = b.entries[i];
    SCOPED_TRACE("entry " + std::to_string(i) + " '" + x.key + "'");
    EXPECT_EQ(x.key, y.key);
    EXPECT_EQ(x.text, y.text);
    EXPECT_EQ(x.has_text, y.has_text);
    EXPECT_EQ(x.source, y.source);
    EXPECT_EQ(x.note, y.note);
    EXPECT_EQ(x.msgctxt, y.msgctxt);
    EXPECT_EQ(x.msgid, y.msgid);
    EXPECT_EQ(x.msgid_plural, y.msgid_plural);
    EXPECT_EQ(x.msgstr_plural, y.msgstr_plural);
    EXPECT_EQ(x.translator_comments, y.translator_comments);
    EXPECT_EQ(x.references, y.references);
    EXPECT_EQ(x.flags, y.flags);
    EXPECT_EQ(x.previous_msgctxt, y.previous_msgctxt);
    EXPECT_EQ(x.previous_msgid, y.previous_msgid);
    EXPECT_EQ(x.previous_msgid_plural, y.previous_msgid_plural);
    EXPECT_EQ(x.obsolete, y.obsolete);
  }
}

// The message after EXPECT_TRUE is only built when the check fails. The catalog is returned either
// way.
Catalog read(const std::string& po) {
  Catalog catalog;
  const CatalogRead result = read_po(po, &catalog);
  EXPECT_TRUE(result.ok()) << result.error->message << " at "
                           << result.error->offset << " in\n"
                           << po;
  return catalog;
}

// key, source and msgid all hold msgid, so the nonempty msgid makes write_entry keep the entry as
// read. has_text follows msgstr, so po_entry("Empty", "") is untranslated.
CatalogEntry po_entry(std::string msgid, std::string msgstr) {
  CatalogEntry entry;
  entry.key = msgid;
  entry.source = msgid;
  entry.msgid = std::move(msgid);
  entry.has_text = !msgstr.empty();
  entry.text = std::move(msgstr);
  return entry;
}

// A Russian catalog with every kind of field and the texts that escaping
// gets wrong.
Catalog russian() {
  Catalog catalog;
  catalog.target_language = "ru";
  // A stored header with several fields, so it is written split a field a line and must come back
  // byte for byte.
  catalog.po_header =
      "Project-Id-Version: files 3.2\nLanguage: ru\nMIME-Version: 1.0\n"
      "Content-Type: text/plain; charset=UTF-8\n"
      "Content-Transfer-Encoding: 8bit\n"
      "Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : "
      "n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n";
  // Comments stored with their leading '#' are written out unchanged.
  catalog.po_header_comments = {"# Russian translation.", "#, fuzzy"};
  catalog.entries.push_back(po_entry("Files", "Файлы"));
  catalog.entries.back().note = "Title bar.\n\n  Indented line.\n";
  catalog.entries.back().references = {"src/a.c:1", "src/b.c:22"};
  // The empty comment comes out as a bare "#", and the spaces in " spaced " must survive.
  catalog.entries.back().translator_comments = {"first", "", " spaced "};
  catalog.entries.push_back(po_entry("Line\r\nbreaks\n", "Строка\r\nвторая\n"));
  catalog.entries.push_back(po_entry("trailing \t", "пробел \t"));
  catalog.entries.push_back(
      po_entry("say \"hi\" \\ C:\\dir", "скажи «привет» \\ C:\\dir"));
  // The literal is split after \x7f so that C++ does not read the '2' as a hex digit. In the PO
  // output, three-digit octal stops the '7' and the '2' from joining the escapes.
  catalog.entries.push_back(
      po_entry("bell\a7 and \x01\x7f"
               "2",
               "\x1b[1m"));
  catalog.entries.push_back(po_entry("Empty", ""));
  // A leading break forces the split layout, whose first quoted line is "\n".
  catalog.entries.push_back(po_entry("\nstarts with a break", "\nc разрыва"));
  CatalogEntry context = po_entry("Open", "Открыть");
  context.msgctxt = "menu|file";
  context.key = "menu|file";
  context.flags = {"fuzzy", "no-c-format"};
  context.previous_msgctxt = "menu";
  // A previous msgid with a break is split over "#| " lines.
  context.previous_msgid = "Open…\nfile";
  context.previous_msgid_plural = "Opens";
  catalog.entries.push_back(context);
  // po_entry with "" leaves has_text false, so it is set by hand after the forms are given.
  CatalogEntry plural = po_entry("%d file", "");
  plural.msgid_plural = "%d files";
  plural.msgstr_plural = {"%d файл", "%d файла", "%d файлов"};
  plural.flags = {"c-format"};
  plural.has_text = true;
  catalog.entries.push_back(plural);
  // A multi-line obsolete entry: its continuation lines need "#~ ", and its previous msgid needs
  // "#~| ".
  CatalogEntry obsolete = po_entry("Old\nline", "Старая\nстрока");
  obsolete.obsolete = true;
  obsolete.previous_msgid = "Olde";
  obsolete.translator_comments = {"gone"};
  catalog.entries.push_back(obsolete);
  return catalog;
}

TEST(WritePo, RoundTripsEveryField) {
  const Catalog catalog = russian();
  const std::string po = write_po(catalog);
  Catalog back = read(po);
  ASSERT_EQ(back.entries.size(), catalog.entries.size());
  // Reading joins the plural's forms; the rest must be as written.
  EXPECT_EQ(back.entries[8].text,
            "{count, plural, one {%d файл} few {%d файла} many {%d файлов} "
            "other {%d файлов}}");
  back.entries[8].text.clear();
  expect_same(catalog, back);
  // Writing what was read must give the same bytes, so the writer and reader agree on every field.
  EXPECT_EQ(write_po(back), po);  // and writing again gives the same bytes
}

TEST(WritePo, LayoutAsTranslatorsExpect) {
  // No po_header and no target_language, so the expected header is the minimal one without a
  // Language line.
  Catalog catalog;
  catalog.entries.push_back(po_entry("One\nTwo\nThree", "Eins\nZwei\nDrei"));
  catalog.entries.back().note = "a\nb";
  catalog.entries.back().flags = {"fuzzy", "c-format"};
  catalog.entries.back().references = {"x.c:1", "y.c:2"};
  CatalogEntry obsolete = po_entry("Old", "Alt");
  obsolete.obsolete = true;
  catalog.entries.push_back(obsolete);
  EXPECT_EQ(write_po(catalog),
            "msgid \"\"\n"
            "msgstr \"\"\n"
            "\"MIME-Version: 1.0\\n\"\n"
            "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
            "\"Content-Transfer-Encoding: 8bit\\n\"\n"
            "\n"
            "#. a\n"
            "#. b\n"
            "#: x.c:1 y.c:2\n"
            "#, fuzzy, c-format\n"
            "msgid \"\"\n"
            "\"One\\n\"\n"
            "\"Two\\n\"\n"
            "\"Three\"\n"
            "msgstr \"\"\n"
            "\"Eins\\n\"\n"
            "\"Zwei\\n\"\n"
            "\"Drei\"\n"
            "\n"
            "#~ msgid \"Old\"\n"
            "#~ msgstr \"Alt\"\n");
}

// Entries from tagged sources and XLIFF: msgctxt is the key.
TEST(WritePo, EntriesFromOtherFormats) {
  Catalog catalog;
  catalog.target_language = "de";
  // No msgid or msgctxt here, so the writer sets msgctxt = key. The %d in the source earns it the
  // c-format flag.
  CatalogEntry bilingual;
  bilingual.key = "dialog.save";
  bilingual.source = "Save %d files?";
  bilingual.text = "%d Dateien speichern?";
  bilingual.note = "Asked on quit.";
  catalog.entries.push_back(bilingual);
  // A copy of the bilingual entry, with has_text false, so its msgstr must be written empty.
  CatalogEntry untranslated = bilingual;
  untranslated.key = "dialog.quit";
  untranslated.source = "Quit";
  untranslated.has_text = false;
  untranslated.text = "";
  untranslated.note.clear();
  catalog.entries.push_back(untranslated);
  // No source: msgid and msgstr both become the text.
  CatalogEntry monolingual;
  monolingual.key = "STR_HELLO";
  monolingual.text = "Hello, 100% sure";
  catalog.entries.push_back(monolingual);
  const std::string po = write_po(catalog);
  EXPECT_NE(po.find("\"Language: de\\n\"\n"), std::string::npos) << po;
  EXPECT_NE(
      po.find("#. Asked on quit.\n#, c-format\nmsgctxt \"dialog.save\"\n"
              "msgid \"Save %d files?\"\nmsgstr \"%d Dateien speichern?\""),
      std::string::npos)
      << po;
  EXPECT_NE(po.find("msgctxt \"dialog.quit\"\nmsgid \"Quit\"\nmsgstr \"\"\n"),
            std::string::npos)
      << po;
  EXPECT_NE(po.find("\nmsgctxt \"STR_HELLO\"\nmsgid \"Hello, 100% sure\"\n"
                    "msgstr \"Hello, 100% sure\"\n"),
            std::string::npos)
      << po;
  // Reading back must restore key from msgctxt, along with text, has_text and note.
  const Catalog back = read(po);
  ASSERT_EQ(back.entries.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.entries[i].key, catalog.entries[i].key);
    EXPECT_EQ(back.entries[i].text, catalog.entries[i].text);
    EXPECT_EQ(back.entries[i].has_text, catalog.entries[i].has_text);
    EXPECT_EQ(back.entries[i].note, catalog.entries[i].note);
  }
  EXPECT_EQ(back.entries[0].source, "Save %d files?");
  EXPECT_EQ(back.target_language, "de");
}

// gettext's own tools as oracles.
class Msgfmt : public ::testing::Test {
 protected:
  // GTEST_SKIP here skips the test body. dir_ then stays empty, so TearDown removes nothing.
  void SetUp() override {
    if (std::system("msgfmt --version >/dev/null 2>&1") != 0 ||
        std::system("msgunfmt --version >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "msgfmt or msgunfmt missing (gettext): the PO writer "
                      "is not checked against them";
    }
    // mkdtemp fills in the X's in place, which is why a writable array is used.
    char directory[] = "/tmp/stblc-po-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    dir_ = directory;
  }
  void TearDown() override {
    if (!dir_.empty()) {
      std::system(("rm -rf '" + dir_ + "'").c_str());
    }
  }
  // Runs a shell command; its exit status, and its output (with its
  // standard error unless `errors` is false) in *out.
  int run(const std::string& command, std::string* out, bool errors = true) {
    // Output is appended to *out, not replacing it, so callers clear it between runs.
    FILE* pipe =
        popen((command + (errors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out->append(buffer, n);
    const int status = pclose(pipe);
    // -1 also covers a command that did not exit normally, such as one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir_;
};

TEST_F(Msgfmt, AcceptsAndGivesBackWhatWasWritten) {
  Catalog catalog = russian();
  // msgfmt --check holds c-format strings to the same conversions, and
  // msgid and msgstr to the same leading and trailing line breaks.
  catalog.entries[4].text = "звонок\a и \x01\x7f потом 7";
  CatalogEntry from_xliff;
  from_xliff.key = "toolbar.save";
  from_xliff.source = "Save \"%s\"";
  from_xliff.text = "Сохранить «%s»";
  from_xliff.note = "Tooltip.";
  catalog.entries.push_back(from_xliff);
  const std::string path = dir_ + "/ru.po";
  // Binary mode so the bytes on disk are exactly what write_po returned.
  std::ofstream(path, std::ios::binary) << write_po(catalog);
  std::string out;
  ASSERT_EQ(run("msgfmt --check -o " + dir_ + "/ru.mo " + path, &out), 0)
      << out;
  out.clear();
  // msgunfmt writes the compiled entries back as PO, which we read.
  ASSERT_EQ(run("msgunfmt --no-wrap " + dir_ + "/ru.mo", &out, false), 0)
      << out;
  const Catalog back = read(out);
  // Matched by key, not position, since a compiled .mo file need not keep the written order.
  std::map<std::string, const CatalogEntry*> by_key;
  for (const CatalogEntry& entry : back.entries) by_key[entry.key] = &entry;
  size_t compared = 0;
  for (const CatalogEntry& entry : catalog.entries) {
    // msgfmt leaves out untranslated, fuzzy and obsolete entries.
    if (!entry.has_text || entry.fuzzy() || entry.obsolete) continue;
    SCOPED_TRACE(entry.key);
    const auto found = by_key.find(entry.key);
    ASSERT_NE(found, by_key.end());
    // The XLIFF entry's msgid comes from its source, while PO entries keep their own msgid.
    const bool from_po = entry.msgctxt || !entry.msgid.empty();
    EXPECT_EQ(found->second->msgid, from_po ? entry.msgid : entry.source);
    EXPECT_EQ(found->second->msgid_plural, entry.msgid_plural);
    if (entry.msgid_plural) {
      EXPECT_EQ(found->second->msgstr_plural, entry.msgstr_plural);
    } else {
      EXPECT_EQ(found->second->text, entry.text);
    }
    ++compared;
  }
  // Eight entries are compared: indices 0 to 4, 6, 8 and the XLIFF one. Entry 5 is untranslated, 7
  // is fuzzy and 9 is obsolete.
  EXPECT_EQ(compared, 8u);
  EXPECT_EQ(back.po_header, catalog.po_header);
}

// translate-toolkit's PO reader, an independent one, on what the writer
// writes: contexts, sources, targets, both kinds of comment, references,
// fuzzy and obsolete as written. Its fields, hex-encoded, one unit a line.
constexpr char kDumpUnits[] = R"(import sys
from translate.storage import pypo
for u in pypo.pofile.parsefile(sys.argv[1]).units:
    if u.isheader():
        continue
    src = u.source.strings if u.hasplural() else [u.source]
    tgt = u.target.strings if u.hasplural() else [u.target]
    fields = [u.getcontext() or '', '\x00'.join(str(s) for s in src),
              '\x00'.join(str(s) for s in tgt), u.getnotes('developer'),
              u.getnotes('translator'), ' '.join(u.getlocations()),
              str(int(u.isfuzzy())), str(int(u.isobsolete()))]
    print(' '.join(f.encode('utf-8').hex() or '-' for f in fields))
)";

// An empty field gives "-", the same as the script's `or '-'`. "ru" gives "7275".
std::string hex(std::string_view bytes) {
  if (bytes.empty()) return "-";
  std::string out;
  for (const char c : bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

std::string joined(const std::vector<std::string>& parts,
                   std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

TEST_F(Msgfmt, TranslateToolkitReadsWhatWasWritten) {
  std::string out;
  if (run("/usr/bin/python3 -c 'import translate.storage.pypo'", &out) != 0) {
    GTEST_SKIP() << "translate-toolkit missing: the PO writer is not "
                    "checked against its reader";
  }
  Catalog catalog = russian();
  // Its reader takes no control bytes but the usual ones.
  catalog.entries.erase(catalog.entries.begin() + 4);
  CatalogEntry from_xliff;
  from_xliff.key = "toolbar.save";
  from_xliff.source = "Save";
  from_xliff.text = "Сохранить";
  from_xliff.note = "Tooltip.\nShort.";
  catalog.entries.push_back(from_xliff);
  const std::string path = dir_ + "/ru.po";
  std::ofstream(path, std::ios::binary) << write_po(catalog);
  // The script prints one line per non-header unit, in file order, so the expected lines below
  // follow catalog order.
  std::ofstream(dir_ + "/dump.py") << kDumpUnits;
  out.clear();
  ASSERT_EQ(run("/usr/bin/python3 " + dir_ + "/dump.py " + path, &out), 0)
      << out;
  // Each line is built the way the script builds it. The context is msgctxt, or the key for
  // entries not from PO. Sources and plural targets are joined with NUL, translator comments with
  // "\n" and references with a space. fuzzy and obsolete appear as "1" or "0".
  std::string expected;
  for (const CatalogEntry& entry : catalog.entries) {
    const bool from_po = entry.msgctxt || !entry.msgid.empty();
    std::vector<std::string> sources = {from_po ? entry.msgid : entry.source};
    if (entry.msgid_plural) sources.push_back(*entry.msgid_plural);
    const std::string target = entry.msgid_plural
                                   ? joined(entry.msgstr_plural, {"\0", 1})
                                   : entry.text;
    expected += hex(entry.msgctxt.value_or(from_po ? "" : entry.key)) + " " +
                hex(joined(sources, {"\0", 1})) + " " + hex(target) + " " +
                hex(entry.note) + " " +
                hex(joined(entry.translator_comments, "\n")) + " " +
                hex(joined(entry.references, " ")) + " " +
                hex(entry.fuzzy() ? "1" : "0") + " " +
                hex(entry.obsolete ? "1" : "0") + "\n";
  }
  EXPECT_EQ(out, expected);
}

// target_language pt_BR adds a Language field. msgfmt --check must accept this generated header
// and the UTF-8 msgstr.
TEST_F(Msgfmt, AcceptsTheMinimalHeader) {
  Catalog catalog;
  catalog.target_language = "pt_BR";
  catalog.entries.push_back(po_entry("Hello", "Olá"));
  const std::string path = dir_ + "/pt.po";
  std::ofstream(path, std::ios::binary) << write_po(catalog);
  std::string out;
  EXPECT_EQ(run("msgfmt --check -o /dev/null " + path, &out), 0) << out;
}

}  // namespace
}  // namespace stblc
