/*
 * Tests the plural machinery at each layer: the C expression evaluator, quoting of text for a
 * plural variant, the mapping of form indices to a language's categories, and the joining of whole
 * PO plural entries through read_po. The utf16 and format helpers turn a joined UTF-8 message into
 * UTF-16 and format it with the count argument set to n under the language's plural rules. The
 * join test checks the whole path: for every n from 0 to 200, formatting the joined message must
 * give the msgstr form that the header's own expression picks for n.
 */
#include "convert/po_plural.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/po_reader.h"
#include "format/text_encoding.h"
#include "message/message_format.h"

namespace stblc {
namespace {

// Decodes with utf8_sequence_at and splits code points above the BMP into a surrogate pair. For
// example, U+1F600 gives c - 0x10000 = 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the
// low unit is 0xDC00 + 0x200 = 0xDE00.
std::u16string utf16(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const size_t n = utf8_sequence_at(utf8, i, &c);
    // A zero-length sequence means the bytes at i are not valid UTF-8; the test is marked failed
    // and the units decoded so far are returned.
    if (n == 0) {
      ADD_FAILURE() << "invalid UTF-8";
      return out;
    }
    i += n;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// The message formatted with count = n, as UTF-8.
std::string format(std::string_view message, std::string_view language,
                   int64_t n) {
  const std::u16string text = utf16(message);
  const MessageArg arg = MessageArg::integer_value(kPluralArgument, n);
  char buffer[1024];
  // The formatted text lands in a 1024-byte stack buffer, and result.length says how many of its
  // bytes to keep.
  const FormatResult result = format_message(text, plural_rules_for(language),
                                             {&arg, 1}, buffer, sizeof buffer);
  EXPECT_TRUE(result.ok()) << message_error_text(result.error) << " in "
                           << message;
  return std::string(buffer, result.length);
}

uint64_t eval(std::string_view expression, uint64_t n) {
  PluralExpression parsed;
  std::string error;
  EXPECT_TRUE(parsed.parse(expression, &error)) << expression << ": " << error;
  // 99 is no valid form index in any case, so an evaluate that fails without storing a value shows
  // up as a wrong number.
  uint64_t value = 99;
  EXPECT_TRUE(parsed.evaluate(n, &value, &error)) << error;
  return value;
}

// Each case is an expression, the n it is evaluated for and the value expected. For the Russian
// formula, n = 112 has n%10 = 2 but n%100 = 12, which is neither below 10 nor at least 20, so the
// result is 2; n = 22 has n%100 = 22 and gives 1. "-n + 3" with n = 1 wraps: -1 is 2^64 - 1 in
// unsigned 64-bit arithmetic, and adding 3 wraps round to 2. "n < 2 == 1" binds < tighter than ==,
// giving (1 < 2) == 1, which is 1.
TEST(PluralExpression, EvaluatesCExpressions) {
  struct Case {
    const char* expression;
    uint64_t n;
    uint64_t value;
  } cases[] = {
      {"0", 5, 0},
      {"n != 1", 1, 0},
      {"n != 1", 2, 1},
      {"n>1", 1, 0},
      {"(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2", 3, 1},
      {"(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2", 5, 2},
      {"n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
       "n%100>=20) ? 1 : 2",
       112, 2},
      {"n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
       "n%100>=20) ? 1 : 2",
       22, 1},
      {"1 + 2 * 3 - 4 / 2", 0, 5},  // precedence
      {"10 - 3 - 2", 0, 5},         // left to right
      {"!n", 0, 1},
      {"!!n", 7, 1},
      {"-n + 3", 1, 2},
      {"n < 2 == 1", 1, 1},
      {"0 && 1 / 0", 0, 0},  // && and || and ?: stop early, as in C
      {"1 || 1 % 0", 0, 1},
      {"n ? 1 / n : 7", 0, 7},
      {"1 ? 2 : 3 ? 4 : 5", 0, 2},
      {"0 ? 2 : 0 ? 4 : 5", 0, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval(c.expression, c.n), c.value)
        << c.expression << " for " << c.n;
  }
}

// Every text here must fail to parse and leave a message. The inputs are an empty text, a dangling
// operator, an unclosed parenthesis, a ?: without its else branch, an unknown name, two operands
// in a row, and a literal of 23 digits that cannot fit in 64 bits. The last three exceed
// kMaxPluralExpressionDepth: 200 parentheses, 2000 chained "+1" terms and 500 "!" operators.
TEST(PluralExpression, RefusesMalformedAndDeepExpressions) {
  const std::string deep_parentheses =
      std::string(200, '(') + "n" + std::string(200, ')');
  std::string long_chain = "n";
  for (int i = 0; i < 2000; ++i) long_chain += "+1";
  std::string unary(500, '!');
  unary += "n";
  for (const std::string& text :
       {std::string(""), std::string("n +"), std::string("(n"),
        std::string("n ? 1"), std::string("x"), std::string("n n"),
        std::string("99999999999999999999999"), deep_parentheses, long_chain,
        unary}) {
    PluralExpression parsed;
    std::string error;
    EXPECT_FALSE(parsed.parse(text, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
  PluralExpression parsed;
  std::string error;
  // n % (n - 3) divides for n = 5 (5 % 2) but by zero for n = 3, and that case must fail with the
  // exact error text shown.
  ASSERT_TRUE(parsed.parse("n % (n - 3)", &error));
  uint64_t value = 0;
  EXPECT_TRUE(parsed.evaluate(5, &value, &error));
  EXPECT_FALSE(parsed.evaluate(3, &value, &error));
  EXPECT_EQ(error, "the plural expression divides by zero for n = 3");
}

// Each text, among them lone and doubled apostrophes, braces and '#', is quoted and set as the
// only `other` variant. Formatting that message must give back exactly the original text.
TEST(QuoteForPlural, FormatsBackToTheText) {
  for (const char* text :
       {"", "plain", "# files", "{0} of {1}", "it's", "''", "'{'", "a '# b'",
        "'", "x'", "{'", "'}", "}}{{##", "don't {x} ''#''", "# 'quoted' #"}) {
    const std::string message =
        std::string("{count, plural, other {") + quote_for_plural(text) + "}}";
    EXPECT_EQ(format(message, "en", 3), text) << message;
  }
}

// Each language's classic Plural-Forms and forms holding the message
// syntax's own characters: formatting the joined text with count = n must
// give msgstr[plural(n)] for every n.
TEST(JoinPoPlurals, FormatsEveryCountToItsForm) {
  // Each case is a language, the header's Plural-Forms value, and the msgstr forms in index order.
  struct Case {
    const char* language;
    const char* plural_forms;
    std::vector<std::string> forms;
  } cases[] = {
      {"en", "nplurals=2; plural=(n != 1);", {"# file", "# files {x}"}},
      {"fr", "nplurals=2; plural=(n > 1);", {"# fichier", "# fichiers d'or"}},
      {"ja", "nplurals=1; plural=0;", {"#個の'ファイル'"}},
      {"ru",
       "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && "
       "(n%100<10 || n%100>=20) ? 1 : 2);",
       {"# файл", "# файла", "# файлов '#'"}},
      {"pl",
       "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
       "n%100>=20) ? 1 : 2);",
       {"# plik", "# pliki", "# plików"}},
      {"cs",
       "nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;",
       {"# soubor", "# soubory", "# souborů"}},
      // English's formula where CLDR has one category (zh) or puts 0 with
      // 1 apart from it (tr): the forms say the same, as such catalogs do.
      {"zh", "nplurals=2; plural=(n != 1);", {"# 个文件", "# 个文件"}},
      {"tr", "nplurals=2; plural=(n > 1);", {"# dosya", "# dosya"}},
      // A form the expression never gives: left out, as it never shows.
      {"mk",
       "nplurals=3; plural=n%10==1 && n%100!=11 ? 0 : 1;",
       {"# датотека", "# датотеки", "# never"}},
      {"ar",
       "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && "
       "n%100<=10 ? 3 : n%100>=11 ? 4 : 5;",
       {"لا ملفات", "ملف واحد", "ملفان", "# ملفات", "# ملفًا", "# ملف"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // Builds a small PO file: a header with a UTF-8 charset, the language and Plural-Forms, then
    // one plural entry with the case's forms as msgstr[0], msgstr[1] and so on.
    std::string po =
        "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; "
        "charset=UTF-8\\n\"\n\"Language: ";
    po += c.language;
    po += "\\n\"\n\"Plural-Forms: ";
    po += c.plural_forms;
    po += "\\n\"\n\nmsgid \"# file\"\nmsgid_plural \"# files\"\n";
    for (size_t i = 0; i < c.forms.size(); ++i) {
      po += "msgstr[" + std::to_string(i) + "] \"" + c.forms[i] + "\"\n";
    }
    Catalog catalog;
    const CatalogRead result = read_po(po, &catalog);
    ASSERT_TRUE(result.ok()) << result.error->message;
    ASSERT_EQ(catalog.entries.size(), 1u);
    const std::string& message = catalog.entries[0].text;
    // The joined text must itself be a well-formed message before any count is formatted with it.
    ASSERT_TRUE(check_message(utf16(message)).ok()) << message;

    PluralForms forms;
    bool found = false;
    std::string error;
    ASSERT_TRUE(parse_plural_forms(*catalog.po_header, &forms, &found, &error));
    ASSERT_TRUE(found);
    // The range 0 to 200 covers the teens and the n%100 cases, and for ar it also reaches 100 to
    // 102, which its formula sends to form 5.
    for (int64_t n = 0; n <= 200; ++n) {
      uint64_t index = 0;
      ASSERT_TRUE(
          forms.expression.evaluate(static_cast<uint64_t>(n), &index, &error));
      // For mk, the expression never gives 2, so "# never" is never expected; its absence from the
      // joined text goes unnoticed only because no n selects it.
      const std::string& expected = c.forms[index];
      ASSERT_EQ(format(message, c.language, n), expected)
          << "n = " << n << " in " << message;
    }
  }
}

// map_plural_forms must refuse each case with exactly this message. Under ru, n != 1 sends
// category 'one' to form 0 for 1 but to form 1 for 21. Under en, "n == 1 ? 0 : 1" never gives form
// 2 of three. "plural=n" gives 2 for n = 2, which is out of range when nplurals is 2. 7 / (n - 5)
// fails at n = 5 while the integers are being evaluated.
TEST(MapPluralForms, RefusesExpressionsThatDoNotMatchTheLanguage) {
  struct Case {
    const char* language;
    const char* plural_forms;
    const char* error;
  } cases[] = {
      {"ru", "nplurals=2; plural=n != 1;",
       "the Plural-Forms expression maps category 'one' of 'ru' to forms 0 "
       "and 1 (for 1 and 21)"},
      {"en", "nplurals=3; plural=n == 1 ? 0 : 1;",
       "the Plural-Forms expression never gives form 2"},
      {"en", "nplurals=2; plural=n;",
       "the Plural-Forms expression gives form 2 for 2, but nplurals is 2"},
      {"en", "nplurals=2; plural=7 / (n - 5);",
       "the plural expression divides by zero for n = 5"},
  };
  for (const Case& c : cases) {
    PluralForms forms;
    bool found = false;
    std::string error;
    ASSERT_TRUE(parse_plural_forms(
        std::string("Plural-Forms: ") + c.plural_forms + "\n", &forms, &found,
        &error));
    std::vector<unsigned> map;
    EXPECT_FALSE(map_plural_forms(forms, c.language, &map, &error));
    EXPECT_EQ(error, c.error);
  }
}

// Fewer forms than categories: each category gets its form's words.
TEST(MapPluralForms, TakesFormsSharedByCategories) {
  // The expected masks use the bits the test's own comments name: 1 << 1 is one, 1 << 3 few, 1 <<
  // 4 many and 1 << 5 other. In the last cs case, n % 1 is 0 for every integer, so form 2 is never
  // given, yet it is expected to stand for many.
  struct Case {
    const char* language;
    const char* plural_forms;
    std::vector<unsigned> map;
  } cases[] = {
      {"cs",
       "nplurals=2; plural=n != 1;",
       {1u << 1, 1u << 3 | 1u << 5}},  // one; few and other
      {"ka", "nplurals=1; plural=0;", {1u << 1 | 1u << 5}},
      {"ja", "nplurals=1; plural=0;", {1u << 5}},
      // Written from CLDR's rules: form 2 is for fractions, Czech's many.
      {"cs",
       "nplurals=4; plural=(n == 1 && n % 1 == 0) ? 0 : (n >= 2 && n <= 4 "
       "&& n % 1 == 0) ? 1: (n % 1 != 0 ) ? 2 : 3;",
       {1u << 1, 1u << 3, 1u << 4, 1u << 5}},
  };
  for (const Case& c : cases) {
    PluralForms forms;
    bool found = false;
    std::string error;
    ASSERT_TRUE(parse_plural_forms(
        std::string("Plural-Forms: ") + c.plural_forms + "\n", &forms, &found,
        &error));
    std::vector<unsigned> map;
    EXPECT_TRUE(map_plural_forms(forms, c.language, &map, &error)) << error;
    EXPECT_EQ(map, c.map) << c.language;
  }
}

// A header with no Plural-Forms line succeeds with found false and gettext's default of two forms.
// A placeholder template, a missing plural=, a missing nplurals=, nplurals=0 and a broken
// expression are each refused.
TEST(ParsePluralForms, DefaultsAndErrors) {
  PluralForms forms;
  bool found = true;
  std::string error;
  ASSERT_TRUE(parse_plural_forms("Language: de\n", &forms, &found, &error));
  EXPECT_FALSE(found);
  EXPECT_EQ(forms.nplurals, 2);
  for (const char* header :
       {"Plural-Forms: nplurals=INTEGER; plural=EXPRESSION;\n",
        "Plural-Forms: plural=n;\n", "Plural-Forms: nplurals=2;\n",
        "Plural-Forms: nplurals=0; plural=0;\n",
        "Plural-Forms: nplurals=2; plural=n +;\n"}) {
    EXPECT_FALSE(parse_plural_forms(header, &forms, &found, &error)) << header;
  }
}

TEST(JoinPoPlurals, ErrorsNameTheEntry) {
  const std::string header =
      "msgid \"\"\nmsgstr \"Language: ru\\nPlural-Forms: nplurals=3; "
      "plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
      "n%100>=20) ? 1 : 2);\\n\"\n\n";
  Catalog catalog;
  // Two forms where the header says three.
  std::string po = header +
                   "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"\n"
                   "msgstr[1] \"y\"\n";
  CatalogRead result = read_po(po, &catalog);
  ASSERT_FALSE(result.ok());
  // The error's offset is where the entry starts, which is just past the header text.
  EXPECT_EQ(result.error->offset, header.size());
  EXPECT_EQ(result.error->message,
            "entry 'a': it has 2 plural forms, the header's Plural-Forms says "
            "nplurals=3");
  // Untranslated and fuzzy entries are not compiled: no error.
  po = header +
       "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n\n"
       "#, fuzzy\nmsgid \"b\"\nmsgid_plural \"bs\"\nmsgstr[0] \"x\"\n"
       "msgstr[1] \"y\"\n";
  result = read_po(po, &catalog);
  ASSERT_TRUE(result.ok()) << result.error->message;
  // Entry 1 is the fuzzy one: its forms differ in count from nplurals, yet it gets an empty text
  // and no error.
  EXPECT_EQ(catalog.entries[1].text, "");
  // The caller's language when the header names none.
  po = "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"\nmsgstr[1] \"y\"\n";
  catalog = Catalog();
  // With no header, the plural rules come from the catalog's target_language and default to n !=
  // 1. That fits de, but fails under ru, where 'one' falls in two forms.
  catalog.target_language = "de";
  result = read_po(po, &catalog);
  ASSERT_TRUE(result.ok()) << result.error->message;
  EXPECT_EQ(catalog.entries[0].text, "{count, plural, one {x} other {y}}");
  catalog = Catalog();
  catalog.target_language = "ru";
  result = read_po(po, &catalog);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->offset, 0u);
  // One category sent to two forms that differ: that entry cannot be one
  // message; one whose forms agree can.
  po = "msgid \"\"\nmsgstr \"Language: zh\\nPlural-Forms: nplurals=2; "
       "plural=(n != 1);\\n\"\n\nmsgid \"a\"\nmsgid_plural \"as\"\n"
       "msgstr[0] \"x\"\nmsgstr[1] \"x\"\n\nmsgid \"b\"\nmsgid_plural \"bs\"\n"
       "msgstr[0] \"x\"\nmsgstr[1] \"y\"\n";
  // Under zh, n != 1 splits 'other' between forms 0 and 1. Entry a has "x" in both forms and
  // joins; entry b's forms differ, so reading fails.
  catalog = Catalog();
  result = read_po(po, &catalog);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->message,
            "entry 'b': the Plural-Forms expression maps category 'other' of "
            "'zh' to forms 0 and 1 (for 1 and 0), whose texts differ");
}

}  // namespace
}  // namespace stblc
