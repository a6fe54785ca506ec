/*
 * Checks that a locale name picks plural rules or falls back to the root ones. It also checks that
 * a message copied from unaligned little-endian units formats into char and char16_t buffers and
 * reusable strings, that errors point into the message's own copy, and that texts beyond the
 * inline room are kept whole.
 */
#include "reader/stbl_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/stbl_catalog.h"
#include "reader/stbl_reader.h"

namespace stblc {
namespace {

// A text as a table holds it: little-endian units, here at an odd address
// as the first record's are.
struct TableUnits {
  // One leading pad byte puts every unit at an odd address, and each unit is stored low byte
  // first.
  explicit TableUnits(std::u16string_view text) : bytes(1 + 2 * text.size()) {
    for (size_t i = 0; i < text.size(); ++i) {
      bytes[1 + 2 * i] = static_cast<uint8_t>(text[i]);
      bytes[2 + 2 * i] = static_cast<uint8_t>(text[i] >> 8);
    }
  }
  StblUnits units() const {
    // Skips the pad byte; the unit count is the remaining bytes halved.
    return {bytes.data() + 1, static_cast<uint32_t>((bytes.size() - 1) / 2)};
  }
  std::vector<uint8_t> bytes;
};

const std::u16string_view kRussianFiles =
    u"{count, plural, one {# файл} few {# файла} many {# файлов} "
    u"other {# файла}}";

TEST(StblLocale, FindsRulesByNameOrFallsBackToTheRoot) {
  const TableUnits table(kRussianFiles);
  const StblMessage message(table.units());
  const MessageArg one[] = {MessageArg::integer_value("count", 1)};
  std::string text;
  struct Case {
    const char* name;
    bool known;
    const char* want;
  };
  // An unknown name and the empty name give the root rules, which have only other, so 1 takes the
  // other branch.
  for (const Case& c :
       {Case{"ru_RU.UTF-8", true, "1 файл"}, Case{"RU", true, "1 файл"},
        Case{"xx-YY", false, "1 файла"},  // only other
        Case{"", false, "1 файла"}}) {
    const StblLocale locale(c.name);
    EXPECT_EQ(locale.known(), c.known) << c.name;
    ASSERT_TRUE(message.format(locale, one, &text).ok());
    EXPECT_EQ(text, c.want) << c.name;
  }
  // A default-constructed locale formats with the root rules as well.
  ASSERT_TRUE(message.format(StblLocale(), one, &text).ok());
  EXPECT_EQ(text, "1 файла");
  EXPECT_EQ(cldr_version(), "41");
}

TEST(StblMessage, FormatsUnalignedUnitsIntoBuffersAndStrings) {
  // A surrogate pair and a plural, read from odd addresses.
  const TableUnits table(u"😀 {count, plural, one {# файл} other {# файла}}");
  const StblMessage message(table.units());
  const StblLocale ru("ru");
  const MessageArg args[] = {MessageArg::decimal("count", "21")};
  char buffer[32];
  FormatResult result = message.format(ru, args, buffer, sizeof buffer);
  ASSERT_TRUE(result.ok());
  EXPECT_STREQ(buffer, "\xF0\x9F\x98\x80 21 файл");
  // The emoji takes 4 UTF-8 bytes, the space 1, "21 " 3, and "файл" 8 (four two-byte letters).
  EXPECT_EQ(result.length, 4 + 1 + 3 + 8);
  // Too small: cut whole, the length needed.
  result = message.format(ru, args, buffer, 10);
  // The 4 + 1 + 3 bytes fit in 10 with the terminator, and the next two-byte letter would not. The
  // reported length is still the full 16.
  EXPECT_EQ(result.length, 16);
  EXPECT_STREQ(buffer, "\xF0\x9F\x98\x80 21 ");
  char16_t units[32];
  result = message.format(ru, args, units, 32);
  EXPECT_EQ(std::u16string_view(units), u"😀 21 файл");

  // A string grows to what the result needs and is reused.
  std::string text;
  // Forty two-byte letters plus "Ana " make an 84-byte result, which takes the second pass
  // whenever text's capacity is smaller.
  const std::u16string long_name(40, u'я');
  const TableUnits with_name(u"{who} " + long_name);
  const StblMessage named(with_name.units());
  const MessageArg who[] = {MessageArg::string("who", "Ana")};
  ASSERT_TRUE(named.format(ru, who, &text).ok());
  std::string long_name_utf8;
  for (int i = 0; i < 40; ++i) long_name_utf8 += "я";
  EXPECT_EQ(text, "Ana " + long_name_utf8);
  // The same string then takes a shorter result and is cut back to its 16 bytes.
  ASSERT_TRUE(message.format(ru, args, &text).ok());
  EXPECT_EQ(text, "\xF0\x9F\x98\x80 21 файл");
  std::u16string text16;
  ASSERT_TRUE(named.format(ru, who, &text16).ok());
  EXPECT_EQ(text16, u"Ana " + long_name);
}

TEST(StblMessage, ErrorsNameTheArgumentInTheCopiedText) {
  const TableUnits table(u"é {who} {count, plural, other {#}}");
  const StblMessage message(table.units());
  std::string text = "left over";
  const MessageArg wrong[] = {MessageArg::string("who", "Ana"),
                              MessageArg::string("count", "x")};
  FormatResult result = message.format(StblLocale("en"), wrong, &text);
  EXPECT_EQ(result.error, MessageError::kWrongKind);
  // Offsets count UTF-16 units: "é {who} " fills units 0 to 7, so {count opens at 8.
  EXPECT_EQ(result.offset, 8u);
  EXPECT_EQ(result.argument, u"count");
  // An error leaves the string empty, whatever it held before.
  EXPECT_EQ(text, "");
  result = message.format(StblLocale("en"), {}, &text);
  EXPECT_EQ(result.error, MessageError::kMissingArgument);
  // {who} opens at unit 2, after "é ".
  EXPECT_EQ(result.offset, 2u);
  EXPECT_EQ(result.argument, u"who");
  // The view lies in the message's own copy.
  EXPECT_GE(result.argument.data(), message.text().data());
  EXPECT_LE(result.argument.data() + result.argument.size(),
            message.text().data() + message.text().size());
}

TEST(StblMessage, TakesTextsLongerThanItsOwnRoom) {
  // Running 100 units past kLocalUnits makes the constructor copy the text to the heap.
  std::u16string long_text(StblMessage::kLocalUnits + 100, u'a');
  long_text += u"{n, plural, one {# file} other {# files}}";
  const TableUnits table(long_text);
  const StblMessage message(table.units());
  EXPECT_EQ(message.text(), long_text);
  const MessageArg two[] = {MessageArg::integer_value("n", 2)};
  std::string text;
  ASSERT_TRUE(message.format(StblLocale("en"), two, &text).ok());
  EXPECT_EQ(text, std::string(StblMessage::kLocalUnits + 100, 'a') + "2 files");
}

}  // namespace
}  // namespace stblc
