/*
 * Tests the message formatter against expected strings and checks the message checker's findings.
 * Each case text is turned into UTF-16 by utf16() and formatted by format(), which calls
 * format_both twice: once into UTF-8 bytes and once into UTF-16 units. It requires both calls to
 * agree on error, offset and text, so every expectation covers both output widths. run() applies
 * format() to a table of Case rows. The later tests call format_both directly for buffer capacity,
 * lone surrogates and errors, and call check_message for the nesting limit and the argument uses
 * and variants it records.
 */
#include "message/message_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "message/format_both.h"

namespace stblc {
namespace {

// Decodes only the one-, two- and three-byte UTF-8 forms that the tests' texts use, with no
// validation, each into one char16_t; ASCII passes through unchanged.
std::u16string utf16(std::string_view ascii_or_utf8) {
  std::u16string out;
  for (size_t i = 0; i < ascii_or_utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(ascii_or_utf8[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
    } else if (b < 0xE0) {  // the tests' texts: 2 and 3 byte forms
      // Two-byte form: for "é" (C3 A9), (0xC3 & 0x1F) << 6 is 0xC0, and 0xA9 & 0x3F is 0x29, which
      // gives U+00E9.
      out += static_cast<char16_t>((b & 0x1F) << 6 |
                                   (ascii_or_utf8[i + 1] & 0x3F));
      i += 1;
    } else {
      // Three-byte form: four bits from the lead byte and six from each of the two that follow.
      out += static_cast<char16_t>((b & 0x0F) << 12 |
                                   (ascii_or_utf8[i + 1] & 0x3F) << 6 |
                                   (ascii_or_utf8[i + 2] & 0x3F));
      i += 2;
    }
  }
  return out;
}

// The message formatted in a locale, as UTF-8; "error N at K" on error.
// Formats to UTF-16 too and checks that both say the same.
std::string format(std::string_view locale, std::string_view message,
                   std::vector<MessageArg> args) {
  const std::u16string text = utf16(message);
  // The rules come from the locale name; the "xx" cases below show that an unknown name still
  // yields rules, whose only category is other.
  const PluralRules* rules = plural_rules_for(locale);
  char out[256];
  // format_both is chosen by the output type: a char buffer gets UTF-8 bytes, and a char16_t
  // buffer gets UTF-16 units.
  const FormatResult r = format_both(text, rules, args, out, sizeof out);
  char16_t out16[256];
  const FormatResult r16 =
      format_both(text, rules, args, out16, std::size(out16));
  // Error offsets are positions in the UTF-16 text, so both widths must report the same one.
  EXPECT_EQ(r.error, r16.error) << message;
  EXPECT_EQ(r.offset, r16.offset) << message;
  if (!r.ok()) {
    // After an error the buffer holds the empty string and no partial result.
    EXPECT_EQ(out[0], 0);
    return "error " + std::string(message_error_text(r.error)) + " at " +
           std::to_string(r.offset);
  }
  // Every expected result is shorter than 256 bytes, so the reported length is the whole text up
  // to the terminating zero.
  EXPECT_EQ(r.length, std::strlen(out));
  // The UTF-8 result, decoded again, must equal the UTF-16 result unit for unit.
  EXPECT_EQ(utf16(out), std::u16string(out16, r16.length)) << message;
  return out;
}

// One row of a table: a locale, a message, its arguments, and the UTF-8 text expected, or "error
// <text> at <offset>".
struct Case {
  const char* locale;
  const char* message;
  std::vector<MessageArg> args;
  const char* expected;
};

void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(format(c.locale, c.message, c.args), c.expected)
        << c.locale << ": " << c.message;
  }
}

// All the numeric helpers name their argument "n", which is the name the shared messages below
// use.
MessageArg n(int64_t v) { return MessageArg::integer_value("n", v); }
// A decimal argument keeps its text, so d("1.50") prints as "1.50" and keeps two fraction digits
// for the plural rules.
MessageArg d(const char* v) { return MessageArg::decimal("n", v); }
MessageArg s(const char* name, const char* v) {
  return MessageArg::string(name, v);
}

constexpr char kFiles[] =
    "{n, plural, =0 {no files} one {# file} other {# files}}";
// The other variant carries a '*' because its text is otherwise the same as few's; a non-integer
// like 1.5 picks other in Russian.
constexpr char kRu[] =
    "{n, plural, one {# файл} few {# файла} many {# файлов} other {# файла*}}";
// The '#' after the closing brace lies outside any plural, so it is text, and every result ends in
// " #".
constexpr char kAr[] = "{n,plural,zero{Z}one{O}two{T}few{F}many{M}other{X}} #";
constexpr char kOrdinal[] =
    "{n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}}";

// Quoting follows the apostrophe rules: '' is one apostrophe, and a quote opens only before '{',
// '}', or '#' inside a plural. Any other apostrophe stays literal.
TEST(MessageFormat, TextAndQuoting) {
  run({
      {"en", "", {}, ""},
      {"en", "plain text, no arguments", {}, "plain text, no arguments"},
      // Text read 16 units at a time: runs that end at a block's end.
      {"en", "0123456789abcdef", {}, "0123456789abcdef"},
      {"en",
       "0123456789abcdef0123456789abcdef",
       {},
       "0123456789abcdef"
       "0123456789abcdef"},
      {"en", "{w}0123456789abcdef", {s("w", "x")}, "x0123456789abcdef"},
      {"en", "it''s", {}, "it's"},
      {"en", "it's", {}, "it's"},  // a lone apostrophe
      {"en", "end'", {}, "end'"},  // a last one
      {"en", "'{name}' is {name}", {s("name", "x")}, "{name} is x"},
      {"en", "a '}' b", {}, "a } b"},
      {"en", "'{it''s}'", {}, "{it's}"},  // '' inside quotes
      {"en", "'{open to the end", {}, "{open to the end"},
      {"en", "a } b", {}, "a } b"},          // '}' outside: text
      {"en", "'#' and #", {}, "'#' and #"},  // '#' is text outside
      {"en", "a '| b", {}, "a '| b"},        // '|' is not special
      {"en", "{n, plural, other {'#' is #}}", {n(3)}, "# is 3"},
      {"en", "{n, plural, other {it''s #, '{}'}}", {n(3)}, "it's 3, {}"},
      {"en", "{n, plural, other {a '| #}}", {n(3)}, "a '| 3"},
      // A select inside a plural: '#' is text there, as is '#.
      {"en",
       "{n, plural, other {{w, select, other {# '#}}}}",
       {n(3), s("w", "x")},
       "# '#"},
      {"en", "é {w} ü", {s("w", "ñ")}, "é ñ ü"},
  });
}

// Plain and number arguments print integers in ASCII digits and print decimals as written.
// INT64_MIN checks that its magnitude is printed without overflow.
TEST(MessageFormat, Arguments) {
  run({
      {"en", "{name}!", {s("name", "World")}, "World!"},
      {"en", "{ name }", {s("name", "x")}, "x"},
      {"en", "{n} {n, number}", {n(-1234567)}, "-1234567 -1234567"},
      {"en", "{n}", {n(INT64_MIN)}, "-9223372036854775808"},
      {"en", "{n, number}", {d("1.50")}, "1.50"},
      {"en", "{0} {1}", {s("0", "a"), s("1", "b")}, "a b"},
      {"en", "{n}", {n(1), n(2)}, "1"},  // the first of a name
  });
}

// d("1.0") has one fraction digit, so English one does not apply and it picks other, while =0
// compares values, so 0.0 matches. In cs, 1.5 is many. In fr, 2.5 less the offset of 1 gives 1.5,
// which is one.
TEST(MessageFormat, Plurals) {
  run({
      {"en", kFiles, {n(0)}, "no files"},
      {"en", kFiles, {n(1)}, "1 file"},
      {"en", kFiles, {n(2)}, "2 files"},
      {"en", kFiles, {d("1")}, "1 file"},
      {"en", kFiles, {d("1.0")}, "1.0 files"},  // v = 1: other
      {"en", kFiles, {d("0.0")}, "no files"},   // =0 compares the value
      {"en",
       "{n, plural, =1 {exactly one} one {one} other {#}}",
       {n(1)},
       "exactly one"},
      // An exact match wins wherever it stands.
      {"en",
       "{n, plural, one {one} other {#} =1 {exactly}}",
       {n(1)},
       "exactly"},
      {"en",
       "{n, plural, =1.5 {one and a half} other {#}}",
       {d("1.50")},
       "one and a half"},
      // A variant written as read is taken back for a better one after it,
      // and an argument it lacks is no error then.
      {"en", "a {n, plural, other {other} one {one}} b", {n(1)}, "a one b"},
      {"en",
       "a {n, plural, other {{x}} one {o} =1 {exact}} b",
       {n(1)},
       "a exact b"},
      {"en",
       "{n, plural, one {{x}} other {{x}}} {n}",
       {n(2), s("x", "X")},
       "X 2"},
      // A missing category falls back to other.
      {"ru", "{n, plural, one {one} other {other #}}", {n(5)}, "other 5"},
      {"ru", kRu, {n(1)}, "1 файл"},
      {"ru", kRu, {n(2)}, "2 файла"},
      {"ru", kRu, {n(5)}, "5 файлов"},
      {"ru", kRu, {n(11)}, "11 файлов"},
      {"ru", kRu, {n(21)}, "21 файл"},
      {"ru", kRu, {n(22)}, "22 файла"},
      {"ru", kRu, {d("1.5")}, "1.5 файла*"},
      {"cs",
       "{n, plural, one {o} few {f} many {m #} other {x}}",
       {d("1.5")},
       "m 1.5"},
      {"fr",
       "{n, plural, offset:1 one {o #} other {x #}}",
       {d("2.5")},
       "o 1.5"},
      {"ar", kAr, {n(0)}, "Z #"},
      {"ar", kAr, {n(1)}, "O #"},
      {"ar", kAr, {n(2)}, "T #"},
      {"ar", kAr, {n(3)}, "F #"},
      {"ar", kAr, {n(11)}, "M #"},
      {"ar", kAr, {n(100)}, "X #"},
      {"xx", kFiles, {n(1)}, "1 files"},  // the root rules: only other
      {"en", "{n, plural, other {#}}", {n(-3)}, "-3"},
  });
}

// The offset is subtracted before the category is chosen and '#' is printed, while =N still
// compares the argument itself. For n(2), =1 fails, 2 - 1 = 1 is one, and the result is "Ann and 1
// other".
TEST(MessageFormat, Offset) {
  constexpr char kGuests[] =
      "{n, plural, offset:1 =0 {nobody} =1 {{host}} one {{host} and # "
      "other} other {{host} and # others}}";
  const MessageArg host = s("host", "Ann");
  run({
      {"en", kGuests, {n(0), host}, "nobody"},
      {"en", kGuests, {n(1), host}, "Ann"},
      {"en", kGuests, {n(2), host}, "Ann and 1 other"},
      {"en", kGuests, {n(3), host}, "Ann and 2 others"},
      {"en", "{n, plural, offset:2 other {#}}", {n(1)}, "-1"},
      {"en", "{n, plural, offset:1 other {#}}", {d("0.25")}, "-0.75"},
      {"en",
       "{n, plural, offset:1 one {one #} other {other #}}",
       {d("2.0")},
       "other 1.0"},
      {"en",
       "{n, plural, offset: 1 one {one #} other {other #}}",
       {n(2)},
       "one 1"},
      {"en",
       "{n, plural, offset:1 other {#}}",
       {n(INT64_MIN)},
       "-9223372036854775809"},
  });
}

// English ordinals: 11, 12 and 13 take "th", while 21 to 23 and 101 take the short suffixes again.
TEST(MessageFormat, Ordinals) {
  const std::pair<int, const char*> en[] = {
      {1, "1st"},   {2, "2nd"},   {3, "3rd"},     {4, "4th"},
      {11, "11th"}, {12, "12th"}, {13, "13th"},   {21, "21st"},
      {22, "22nd"}, {23, "23rd"}, {101, "101st"}, {111, "111th"}};
  for (const auto& [number, expected] : en) {
    EXPECT_EQ(format("en", kOrdinal, {n(number)}), expected);
  }
  // Cardinal and ordinal rules differ: "one" in en ordinal is not 1 alone.
  EXPECT_EQ(format("en", "{n, plural, one {one} other {other}}", {n(21)}),
            "other");
}

// A select picks the variant whose keyword equals the string argument; anything else, the empty
// string included, falls to other.
TEST(MessageFormat, Select) {
  constexpr char kWho[] =
      "{who, select, female {her} male {his} other {their}} book";
  run({
      {"en", kWho, {s("who", "female")}, "her book"},
      {"en", kWho, {s("who", "male")}, "his book"},
      {"en", kWho, {s("who", "robot")}, "their book"},
      {"en", kWho, {s("who", "")}, "their book"},
      {"en", "{w, select, é {accent} other {plain}}", {s("w", "é")}, "accent"},
  });
}

// A nested plural's '#' prints its own argument (m), while the outer '#' after the select prints
// n. Arguments in variants that are not picked are not needed.
TEST(MessageFormat, Nesting) {
  constexpr char kNested[] =
      "{n, plural, one {{who, select, female {{m, plural, one {she has # "
      "mail} other {she has # mails}}} other {{m, plural, one {they have # "
      "mail} other {they have # mails}}}} (# of them)} other {# people}}";
  const MessageArg f = s("who", "female");
  const MessageArg o = s("who", "x");
  run({
      {"en",
       kNested,
       {n(1), f, MessageArg::integer_value("m", 1)},
       "she has 1 mail (1 of them)"},
      {"en",
       kNested,
       {n(1), o, MessageArg::integer_value("m", 7)},
       "they have 7 mails (1 of them)"},
      {"en", kNested, {n(4)}, "4 people"},  // unused arguments not needed
      {"ru",
       "{n, plural, one {{n, selectordinal, other {#-й}} из #} other {#}}",
       {n(21)},
       "21-й из 21"},
  });
}

// snprintf's convention: at most capacity - 1 units and a zero; the length
// of the whole result whatever the capacity.
TEST(MessageFormat, BufferCapacity) {
  // The buffer-capacity test uses the snprintf convention: at most capacity - 1 units and a zero
  // are written, and the whole result's length is returned whatever the capacity.
  const std::u16string text =
      utf16("{n, plural, one {# file} other {# files}}");
  const MessageArg args[] = {n(12)};
  const PluralRules* en = plural_rules_for("en");
  const std::string whole = "12 files";
  // The capacity runs from 0 to two past the result's length, which covers every cut, the exact
  // fit and the spare room.
  for (size_t capacity = 0; capacity <= whole.size() + 2; ++capacity) {
    char out[16];
    // The '@' fill shows which units a call touched.
    std::memset(out, '@', sizeof out);
    const FormatResult r = format_both(text, en, args, out, capacity);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.length, whole.size());
    // With capacity 0 nothing is written, not even the zero, yet the length is still 8.
    if (capacity == 0) {
      EXPECT_EQ(out[0], '@');
      continue;
    }
    // With capacity 5, four bytes "12 f" are kept, out[4] is the zero, and out[5] stays '@'.
    const size_t kept = std::min(capacity - 1, whole.size());
    EXPECT_EQ(std::string(out, kept), whole.substr(0, kept));
    EXPECT_EQ(out[kept], 0) << capacity;
    EXPECT_EQ(out[kept + 1], '@') << capacity;  // the guard untouched
  }
  // A null buffer with capacity 0 is accepted and only measures the result.
  EXPECT_TRUE(format_both(text, en, args, static_cast<char*>(nullptr), 0).ok());
  // A character is never cut: "é" needs two bytes.
  const std::u16string accent = utf16("aé");
  char out[4];
  std::memset(out, '@', sizeof out);
  // "aé" needs three bytes, but capacity 3 leaves room for two; "é" does not fit whole, so only
  // "a" and the zero are written, out[2] stays '@', and the length is still 3.
  EXPECT_EQ(format_both(accent, en, {}, out, 3).length, 3u);
  EXPECT_EQ(std::string(out, 3), std::string("a\0@", 3));
  char16_t out16[3] = {u'@', u'@', u'@'};
  // In UTF-16, capacity 2 likewise keeps one unit and the zero.
  EXPECT_EQ(format_both(utf16("ab"), en, {}, out16, 2).length, 2u);
  EXPECT_EQ(std::u16string(out16, 3), std::u16string(u"a\0@", 3));
}

TEST(MessageFormat, Utf16) {
  // A pair stays a pair; a lone surrogate is U+FFFD, and so is bad UTF-8.
  const std::u16string text = u"\U0001F600{w}\xD800.";
  const MessageArg args[] = {s("w", "\xFF")};
  char out[32];
  // With null rules the call still succeeds, since this message has no plural or ordinal.
  ASSERT_TRUE(format_both(text, nullptr, args, out, sizeof out).ok());
  EXPECT_EQ(std::string(out), "\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD.");
  char16_t out16[8];
  // Five units: two for the pair, one U+FFFD for the bad UTF-8 byte, one U+FFFD for the lone
  // surrogate, and the '.'.
  ASSERT_EQ(format_both(text, nullptr, args, out16, 8).length, 5u);
  EXPECT_EQ(std::u16string(out16), u"\U0001F600\xFFFD\xFFFD.");
}

TEST(MessageFormat, Errors) {
  const MessageArg args[] = {n(1), s("w", "x")};
  // Each case has an expected error and its offset in UTF-16 units of the message.
  struct Bad {
    const char* message;
    MessageError error;
    size_t offset;
  } cases[] = {
      {"a {n", MessageError::kUnmatchedBrace, 2},
      {"a {", MessageError::kUnmatchedBrace, 2},
      {"{n, plural, other {x}", MessageError::kUnmatchedBrace, 0},
      {"{n, plural, other {x", MessageError::kUnmatchedBrace, 18},
      {"{n, plural, other {'{x}}", MessageError::kUnmatchedBrace, 18},
      {"{}", MessageError::kBadArgument, 1},
      {"{a-b}", MessageError::kBadArgument, 2},
      {"{n number}", MessageError::kBadArgument, 3},
      {"{n, date}", MessageError::kUnknownType, 4},
      {"{n, }", MessageError::kUnknownType, 4},
      {"{n, number, integer}", MessageError::kUnknownType, 10},
      {"{n, plural}", MessageError::kBadArgument, 10},
      {"{n, plural, offset:x other {#}}", MessageError::kBadOffset, 19},
      {"{n, plural, offset:1x other {#}}", MessageError::kBadOffset, 19},
      {"{n, plural, offset: other {#}}", MessageError::kBadOffset, 20},
      {"{n, plural, offset: ", MessageError::kUnmatchedBrace, 0},
      {"{n, plural, = {x} other {#}}", MessageError::kBadSelector, 12},
      {"{n, plural, =x {x} other {#}}", MessageError::kBadSelector, 12},
      {"{n, plural, , {x} other {#}}", MessageError::kBadSelector, 12},
      {"{n, plural, one x other {#}}", MessageError::kMissingVariant, 16},
      {"{n, plural, one {x}}", MessageError::kMissingOther, 0},
      {"x {w, select, a {x} b {y}}", MessageError::kMissingOther, 2},
      {"{n, selectordinal, one {x} =1 {y}}", MessageError::kMissingOther, 0},
      {"{w, select, =1 {x} other {y}}", MessageError::kBadSelector, 12},
      // The text's errors are found in variants not picked too.
      {"{n, plural, one {ok} other {{x, date}}}", MessageError::kUnknownType,
       32},
      // The arguments' errors, where the text uses the argument.
      {"{x}", MessageError::kMissingArgument, 0},
      {"ab {n, plural, one {{x}} other {}}", MessageError::kMissingArgument,
       20},
      {"{n, plural, one {{x}} other {y}}", MessageError::kMissingArgument, 17},
      {"{n, plural, other {y} one {a{x}}}", MessageError::kMissingArgument, 28},
      {"{w, number}", MessageError::kWrongKind, 0},
      {"{w, plural, other {}}", MessageError::kWrongKind, 0},
      {"{n, select, other {}}", MessageError::kWrongKind, 0},
  };
  for (const Bad& bad : cases) {
    const std::u16string text = utf16(bad.message);
    // The buffer starts non-empty, so the test can see that an error empties it.
    char out[64] = "@";
    const FormatResult r =
        format_both(text, plural_rules_for("en"), args, out, sizeof out);
    EXPECT_EQ(r.error, bad.error) << bad.message;
    EXPECT_EQ(r.offset, bad.offset) << bad.message;
    EXPECT_EQ(r.length, 0u);
    EXPECT_EQ(out[0], 0) << bad.message;
    // Errors ordered before kMissingArgument come from the text alone, so check_message reports
    // the same error and offset. Argument errors depend on the values supplied, and check_message
    // accepts those texts.
    if (bad.error < MessageError::kMissingArgument) {
      const MessageParse parse = check_message(text);
      EXPECT_EQ(parse.error, bad.error) << bad.message;
      EXPECT_EQ(parse.offset, bad.offset) << bad.message;
    } else {
      EXPECT_TRUE(check_message(text).ok()) << bad.message;
    }
  }
  // Formatting into a null buffer still finds the missing argument, at the '{' of "{who}", and
  // reports its name.
  const std::u16string missing = u"{n} {who}";
  const FormatResult r =
      format_both(missing, nullptr, args, static_cast<char*>(nullptr), 0);
  EXPECT_EQ(r.error, MessageError::kMissingArgument);
  EXPECT_EQ(r.offset, 4u);
  EXPECT_EQ(r.argument, u"who");
  // A decimal argument must be [-]digits[.digits] in full, so "1,5" and "1e3" fail wherever they
  // are used: as a plural value, as a number, or printed plainly.
  const MessageArg bad_number[] = {d("1,5")};
  EXPECT_EQ(format("en", "{n, plural, other {#}}", {bad_number[0]}),
            "error a decimal argument that is no number at 0");
  EXPECT_EQ(format("en", "{n, number}", {d("1e3")}),
            "error a decimal argument that is no number at 0");
  EXPECT_EQ(format("en", "{n}", {d("1e3")}),
            "error a decimal argument that is no number at 0");
}

// The nesting-limit test: each level of "{w, select, other {" is 19 units long, so with one level
// too many the error falls at the '{' that opens level kMaxMessageNesting + 1, at offset 19 *
// kMaxMessageNesting.
TEST(MessageFormat, Nesting_Limit) {
  std::string deep;
  for (int i = 0; i < kMaxMessageNesting + 1; ++i)
    deep += "{w, select, other {";
  deep += "x";
  for (int i = 0; i < kMaxMessageNesting + 1; ++i) deep += "}}";
  const MessageParse parse = check_message(utf16(deep));
  EXPECT_EQ(parse.error, MessageError::kTooDeep);
  EXPECT_EQ(parse.offset, 19u * kMaxMessageNesting);
  std::string fits;
  for (int i = 0; i < kMaxMessageNesting; ++i) fits += "{w, select, other {";
  for (int i = 0; i < kMaxMessageNesting; ++i) fits += "}}";
  // At exactly the limit the text is accepted; its innermost variant is empty, so the result is
  // the empty string.
  EXPECT_EQ(format("en", fits, {s("w", "a")}), "");
}

// Here check_message records one use for each argument, in the order of their '{'. The categories
// field holds one bit for each plural keyword that names a category, so one, few and other give
// the three bits shown. "zz" sets other_keywords, and "=0" counts as an exact match, not a
// category.
TEST(CheckMessage, Uses) {
  const std::u16string text = utf16(
      "{a} {b, number} {n, plural, offset:1 =0 {x} one {{c}} few {} zz {} "
      "other {{w, select, m {} other {}}}} {o, selectordinal, two {} other "
      "{}}");
  const MessageParse parse = check_message(text);
  ASSERT_TRUE(parse.ok()) << parse.offset;
  struct Want {
    const char16_t* name;
    MessageArgType type;
    unsigned categories;
    bool other_keywords;
    int exact;
  } want[] = {
      {u"a", MessageArgType::kPlain, 0, false, 0},
      {u"b", MessageArgType::kNumber, 0, false, 0},
      {u"n", MessageArgType::kPlural, 1u << 1 | 1u << 3 | 1u << 5, true, 1},
      {u"c", MessageArgType::kPlain, 0, false, 0},
      {u"w", MessageArgType::kSelect, 0, false, 0},
      {u"o", MessageArgType::kSelectOrdinal, 1u << 2 | 1u << 5, false, 0},
  };
  // Uses cover nested arguments too: c and w sit inside n's variants.
  ASSERT_EQ(parse.uses.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const MessageArgUse& use = parse.uses[i];
    EXPECT_EQ(use.name, want[i].name);
    EXPECT_EQ(use.type, want[i].type) << i;
    EXPECT_EQ(use.categories, want[i].categories) << i;
    EXPECT_EQ(use.other_keywords, want[i].other_keywords) << i;
    EXPECT_EQ(use.exact_matches, want[i].exact) << i;
    // A use's offset is its '{', and its name follows that brace directly, since none of these
    // names has white space before it.
    EXPECT_EQ(text[use.offset], u'{');
    EXPECT_EQ(text.substr(use.offset + 1, use.name.size()), use.name);
  }
  // The variants in the order of their keywords, nested ones inside their
  // own, each with the argument it belongs to and its text's place.
  struct WantVariant {
    size_t use;
    const char16_t* keyword;
    const char16_t* text;
  } want_variants[] = {
      {2, u"=0", u"x"},
      {2, u"one", u"{c}"},
      {2, u"few", u""},
      {2, u"zz", u""},
      {2, u"other", u"{w, select, m {} other {}}"},
      {4, u"m", u""},
      {4, u"other", u""},
      {5, u"two", u""},
      {5, u"other", u""},
  };
  // Variants are listed in text order, with a nested select's variants after the plural variant
  // that holds them, and each refers to its argument by index into uses.
  ASSERT_EQ(parse.variants.size(), std::size(want_variants));
  for (size_t i = 0; i < std::size(want_variants); ++i) {
    const MessageVariant& v = parse.variants[i];
    EXPECT_EQ(v.use, want_variants[i].use) << i;
    EXPECT_EQ(v.keyword, want_variants[i].keyword) << i;
    EXPECT_EQ(v.text, want_variants[i].text) << i;
    EXPECT_EQ(text.substr(v.text_offset, v.text.size()), v.text) << i;
    // text_offset is the unit just after the variant's opening '{'.
    EXPECT_EQ(text[v.text_offset - 1], u'{') << i;
  }
}

}  // namespace
}  // namespace stblc
