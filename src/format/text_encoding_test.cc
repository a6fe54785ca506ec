#include "text_encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace stblc {
namespace {

std::vector<uint16_t> decoded(std::string_view text) {
  const Utf8Count count = count_utf8_units(text);
  EXPECT_FALSE(count.error) << text;
  std::string bytes(2 * count.units, '\0');
  size_t written = 0;
  EXPECT_EQ(decode_utf8(text, reinterpret_cast<uint8_t*>(bytes.data()),
                        count.units, &written),
            text.size());
  EXPECT_EQ(written, count.units);
  // The same units where the decoder may write past them.
  std::string slack(2 * count.units + kDecodeSlack, '\xAA');
  decode_utf8_with_slack(text, reinterpret_cast<uint8_t*>(slack.data()),
                         count.units);
  EXPECT_EQ(slack.substr(0, bytes.size()), bytes) << text;
  std::vector<uint16_t> units;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    units.push_back(
        static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) |
                              static_cast<uint8_t>(bytes[i + 1]) << 8));
  }
  return units;
}

TEST(Utf8, DecodesEveryLengthOfSequence) {
  struct Case {
    std::string text;
    std::vector<uint16_t> units;
  } cases[] = {
      {"", {}},
      {"A", {0x41}},
      {"\x7F", {0x7F}},
      {"\xC2\x80", {0x80}},
      {"\xC3\xBC", {0xFC}},
      {"\xDF\xBF", {0x7FF}},
      {"\xE0\xA0\x80", {0x800}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xED\x9F\xBF", {0xD7FF}},
      {"\xEE\x80\x80", {0xE000}},
      {"\xEF\xBF\xBF", {0xFFFF}},
      {"\xF0\x90\x80\x80", {0xD800, 0xDC00}},
      {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},  // U+1F600
      {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},  // U+10FFFF
      // Runs of ASCII longer than a word, around other sequences.
      {"abcdefghij\xC3\xA9klmnopqrstuv",
       {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0xE9, 'k',
        'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_utf8_units(c.text).units, c.units.size()) << c.text;
    EXPECT_EQ(decoded(c.text), c.units) << c.text;
  }
}

// Decoding into less room stops at a whole code point, and goes on from
// there: a surrogate pair is never split.
TEST(Utf8, DecodesInPieces) {
  // Long enough for the blocks of sixteen bytes, in several scripts.
  const std::string text =
      "ab\xF0\x9F\x98\x80\xC3\xA9"
      "cdefghijklmn \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5 "
      "\xE4\xB8\x96\xE7\x95\x8C\xE4\xB8\x96\xE7\x95\x8C\xE4\xB8\x96 "
      "\xD0\xBC\xD0\xB8\xD1\x80 \xF0\x9F\x90\x89 and so this is the end of it";
  const std::vector<uint16_t> whole = decoded(text);
  ASSERT_GT(text.size(), 80u);
  for (size_t room = 1; room <= whole.size(); ++room) {
    std::vector<uint16_t> got;
    std::string_view left = text;
    while (!left.empty()) {
      std::string out(2 * room, '\0');
      size_t units = 0;
      const size_t used = decode_utf8(
          left, reinterpret_cast<uint8_t*>(out.data()), room, &units);
      ASSERT_TRUE(used > 0 || room < 2) << room;
      if (used == 0) break;  // one unit of room cannot take the pair
      for (size_t k = 0; k < units; ++k) {
        got.push_back(
            static_cast<uint16_t>(static_cast<uint8_t>(out[2 * k]) |
                                  static_cast<uint8_t>(out[2 * k + 1]) << 8));
      }
      left.remove_prefix(used);
    }
    if (room >= 2) {
      EXPECT_EQ(got, whole) << room;
    }
  }
}

// Where each kind of invalid UTF-8 is found, and which bytes show it.
TEST(Utf8, FindsEveryKindOfInvalidSequence) {
  struct Case {
    std::string text;
    size_t offset, length;
    const char* what;
  } cases[] = {
      {"ab\xC3", 2, 1, "cut short by the end"},
      {"\xE2\x82", 0, 2, "cut short by the end"},
      {"\xF0\x9F\x98", 0, 3, "cut short by the end"},
      {"\xC3\x28", 0, 2, "cut short by an ASCII byte"},
      {"\xE2\x82\x28", 0, 3, "third byte not a continuation"},
      {"x\x80", 1, 1, "a stray continuation byte"},
      {"\xBF", 0, 1, "a stray continuation byte"},
      {"\xC0\xAF", 0, 1, "0xC0 never starts a sequence"},
      {"\xC1\xBF", 0, 1, "0xC1 never starts a sequence"},
      {"\xE0\x80\xAF", 0, 2, "overlong, three bytes"},
      {"\xE0\x9F\xBF", 0, 2, "overlong, three bytes"},
      {"\xF0\x8F\xBF\xBF", 0, 2, "overlong, four bytes"},
      {"\xED\xA0\x80", 0, 2, "an encoded surrogate"},
      {"\xED\xBF\xBF", 0, 2, "an encoded surrogate"},
      {"\xF4\x90\x80\x80", 0, 2, "above U+10FFFF"},
      {"\xF5\x80\x80\x80", 0, 1, "0xF5 never starts a sequence"},
      {"\xFF", 0, 1, "0xFF never starts a sequence"},
      {"abcdefghi\xFE", 9, 1, "after a run of ASCII"},
  };
  for (const Case& c : cases) {
    const Utf8Count count = count_utf8_units(c.text);
    ASSERT_TRUE(count.error) << c.what;
    EXPECT_EQ(count.error->offset, c.offset) << c.what;
    EXPECT_EQ(count.error->length, c.length) << c.what;
  }
}

// Long texts go sixteen bytes at a time where the processor can: random
// mixes of every length of sequence, at every offset in a block, against
// an encoder written here, and each kind of invalid sequence after valid
// text of every length up to three blocks.
TEST(Utf8, LongTextsAgreeWithAnEncoder) {
  std::mt19937 random(2026);
  const char32_t kSamples[] = {'a',    ' ',     0x7F,    0xE9,    0x3B1,
                               0x7FF,  0x800,   0x3053,  0xD7FF,  0xE000,
                               0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    std::vector<uint16_t> units;
    const int length = static_cast<int>(random() % 60);
    const bool mostly_ascii = round % 2;
    for (int k = 0; k < length; ++k) {
      const char32_t cp = mostly_ascii && random() % 4
                              ? 'x'
                              : kSamples[random() % std::size(kSamples)];
      if (cp < 0x80) {
        text += static_cast<char>(cp);
      } else if (cp < 0x800) {
        text += static_cast<char>(0xC0 | cp >> 6);
        text += static_cast<char>(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        text += static_cast<char>(0xE0 | cp >> 12);
        text += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        text += static_cast<char>(0xF0 | cp >> 18);
        text += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
      }
      if (cp < 0x10000) {
        units.push_back(static_cast<uint16_t>(cp));
      } else {
        units.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        units.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
      }
    }
    ASSERT_EQ(decoded(text), units) << round;
  }

  const struct {
    std::string bytes;
    size_t offset, length;
  } kInvalid[] = {
      {"\xC3", 0, 1},
      {"\xF0\x9F\x98", 0, 3},
      {"\xC3\x28", 0, 2},
      {"\xE2\x82\x28", 0, 3},
      {"\x80", 0, 1},
      {"\xC1\xBF", 0, 1},
      {"\xE0\x9F\xBF", 0, 2},
      {"\xF0\x8F\xBF\xBF", 0, 2},
      {"\xED\xA0\x80", 0, 2},
      {"\xF4\x90\x80\x80", 0, 2},
      {"\xF5\x80\x80\x80", 0, 1},
      {"\xFF", 0, 1},
      {"\xC3\xBC\xBC", 2, 1},
  };
  for (size_t before = 0; before <= 48; ++before) {
    for (const auto& invalid : kInvalid) {
      const std::string text = std::string(before, 'v') + invalid.bytes;
      const Utf8Count count = count_utf8_units(text);
      ASSERT_TRUE(count.error) << before << " " << invalid.bytes;
      EXPECT_EQ(count.error->offset, before + invalid.offset) << before;
      EXPECT_EQ(count.error->length, invalid.length) << before;
    }
  }
}

TEST(Utf8, TellsTextsThatHoldIt) {
  EXPECT_FALSE(holds_utf8("plain ASCII text, longer than a word"));
  EXPECT_TRUE(
      holds_utf8("Gr\xC3\xBC\xC3\x9F"
                 "e"));
  EXPECT_FALSE(holds_utf8("caf\xE9"));  // Latin-1: not UTF-8
  EXPECT_FALSE(holds_utf8("\xC3\xA9 then \xE9"));
}

TEST(SingleByteEncodings, MapEachByte) {
  const ByteUnits& bytes = byte_units(Encoding::kBytes);
  const ByteUnits& cp1252 = byte_units(Encoding::kWindows1252);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(bytes[b], b == 0x95 ? 0x2022 : b) << b;
    if (b < 0x80 || b >= 0xA0) {
      EXPECT_EQ(cp1252[b], bytes[b]) << b;
    }
  }
  EXPECT_EQ(cp1252[0x80], 0x20AC);
  EXPECT_EQ(cp1252[0x85], 0x2026);
  EXPECT_EQ(cp1252[0x93], 0x201C);
  EXPECT_EQ(cp1252[0x94], 0x201D);
  EXPECT_EQ(cp1252[0x95], 0x2022);
  EXPECT_EQ(cp1252[0x96], 0x2013);
  EXPECT_EQ(cp1252[0x9F], 0x0178);
  for (int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    EXPECT_EQ(cp1252[undefined], undefined);
  }
}

TEST(Encoding, Names) {
  EXPECT_EQ(encoding_named("bytes"), Encoding::kBytes);
  EXPECT_EQ(encoding_named("UTF-8"), Encoding::kUtf8);
  EXPECT_EQ(encoding_named("utf8"), Encoding::kUtf8);
  EXPECT_EQ(encoding_named("Windows-1252"), Encoding::kWindows1252);
  EXPECT_EQ(encoding_named("CP1252"), Encoding::kWindows1252);
  EXPECT_FALSE(encoding_named("latin1"));
  EXPECT_FALSE(encoding_named(""));
  EXPECT_FALSE(encoding_named("utf-8 "));
}

}  // namespace
}  // namespace stblc
