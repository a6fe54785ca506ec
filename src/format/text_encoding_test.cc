#include "format/text_encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "format/utf8_implementation.h"

namespace stblc {
namespace {

// Every UTF-8 test runs once per implementation the processor runs, so that
// the plain code is checked on valid texts as the vector code is.
class Utf8 : public testing::TestWithParam<const Utf8Implementation*> {
 protected:
  const Utf8Implementation& utf8() const { return *GetParam(); }
  Utf8Count count(std::string_view text) const {
    return utf8().count_units(text);
  }

  // text, valid, decoded whole, and again where the decoder may write past
  // its units.
  std::vector<uint16_t> decoded(std::string_view text) const {
    const Utf8Count counted = count(text);
    EXPECT_FALSE(counted.error) << text;
    std::string bytes(2 * counted.units, '\0');
    size_t written = 0;
    EXPECT_EQ(utf8().decode(text, reinterpret_cast<uint8_t*>(bytes.data()),
                            counted.units, &written),
              text.size());
    EXPECT_EQ(written, counted.units);
    std::string slack(2 * counted.units + kDecodeSlack, '\xAA');
    utf8().decode_with_slack(text, reinterpret_cast<uint8_t*>(slack.data()),
                             counted.units);
    EXPECT_EQ(slack.substr(0, bytes.size()), bytes) << text;
    return units_of(bytes);
  }

  // text decoded by calls of `room` units each, joined.
  std::vector<uint16_t> decoded_in_pieces(std::string_view text,
                                          size_t room) const {
    std::string got;
    while (!text.empty()) {
      std::string out(2 * room, '\0');
      size_t units = 0;
      const size_t used = utf8().decode(
          text, reinterpret_cast<uint8_t*>(out.data()), room, &units);
      EXPECT_LE(units, room);
      if (used == 0) break;  // one unit of room cannot take a pair
      got += out.substr(0, 2 * units);
      text.remove_prefix(used);
    }
    return units_of(got);
  }

  static std::vector<uint16_t> units_of(const std::string& bytes) {
    std::vector<uint16_t> units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      units.push_back(
          static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) |
                                static_cast<uint8_t>(bytes[i + 1]) << 8));
    }
    return units;
  }
};

INSTANTIATE_TEST_SUITE_P(
    Each, Utf8, testing::ValuesIn(utf8_implementations()),
    [](const testing::TestParamInfo<const Utf8Implementation*>& info) {
      return std::string(info.param->name);
    });

// A code point's UTF-8, written here apart from the code under test.
std::string encoded(char32_t cp) {
  std::string text;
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
  return text;
}

// And its UTF-16 units.
std::vector<uint16_t> utf16(char32_t cp) {
  if (cp < 0x10000) return {static_cast<uint16_t>(cp)};
  return {static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)),
          static_cast<uint16_t>(0xDC00 + (cp & 0x3FF))};
}

// The code points at the edges of every length of sequence, and around the
// surrogates.
constexpr char32_t kEdges[] = {0x00,   0x7F,   0x80,   0x7FF,   0x800,
                               0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};

TEST(Utf8Implementations, PlainFirstAndTheBestUsedByDefault) {
  const auto& all = utf8_implementations();
  ASSERT_FALSE(all.empty());
  EXPECT_STREQ(all.front()->name, "plain");
  EXPECT_EQ(&best_utf8(), all.back());
}

TEST_P(Utf8, DecodesEveryLengthOfSequence) {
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
    EXPECT_EQ(count(c.text).units, c.units.size()) << c.text;
    EXPECT_EQ(decoded(c.text), c.units) << c.text;
  }
}

// Decoding into less room stops at a whole code point, and goes on from
// there: a surrogate pair is never split.
TEST_P(Utf8, DecodesInPieces) {
  // Long enough for the blocks of sixteen bytes, in several scripts; and
  // the edges of each length of sequence, one after another.
  std::string edges;
  for (const char32_t cp : kEdges) edges += encoded(cp) + encoded(cp);
  const std::string texts[] = {
      "ab\xF0\x9F\x98\x80\xC3\xA9"
      "cdefghijklmn \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5 "
      "\xE4\xB8\x96\xE7\x95\x8C\xE4\xB8\x96\xE7\x95\x8C\xE4\xB8\x96 "
      "\xD0\xBC\xD0\xB8\xD1\x80 \xF0\x9F\x90\x89 and so this is the end of it",
      edges,
      "xyz" + edges,
  };
  for (const std::string& text : texts) {
    const std::vector<uint16_t> whole = decoded(text);
    ASSERT_GT(text.size(), 40u);
    for (size_t room = 2; room <= whole.size() + 1; ++room) {
      EXPECT_EQ(decoded_in_pieces(text, room), whole) << room;
    }
    // One unit of room takes all but a pair.
    const std::vector<uint16_t> ones = decoded_in_pieces(text, 1);
    EXPECT_EQ(ones, std::vector<uint16_t>(whole.begin(),
                                          whole.begin() + ones.size()));
    EXPECT_LT(ones.size(), whole.size());
  }
}

// Each edge code point at every offset of the first three blocks, in texts
// that end at and around a block's end, whole and in pieces.
TEST_P(Utf8, DecodesEdgesAcrossBlocks) {
  for (const char32_t cp : kEdges) {
    const std::string sequence = encoded(cp);
    for (const size_t length : {15, 16, 17, 31, 32, 33, 47, 48, 49}) {
      for (size_t at = 0; at + sequence.size() <= length; ++at) {
        const std::string text =
            std::string(at, 'a') + sequence +
            std::string(length - at - sequence.size(), 'z');
        std::vector<uint16_t> want(at, 'a');
        for (const uint16_t unit : utf16(cp)) want.push_back(unit);
        want.resize(want.size() + length - at - sequence.size(), 'z');
        ASSERT_EQ(count(text).units, want.size())
            << uint32_t{cp} << " at " << at;
        ASSERT_EQ(decoded(text), want) << uint32_t{cp} << " at " << at;
        for (const size_t room : {2, 3, 15, 16, 17}) {
          ASSERT_EQ(decoded_in_pieces(text, room), want)
              << uint32_t{cp} << " at " << at << " room " << room;
        }
        // Cut short by the text's end, each way.
        for (size_t cut = 1; cut < sequence.size(); ++cut) {
          const std::string open = text.substr(0, at + cut);
          const Utf8Count counted = count(open);
          ASSERT_TRUE(counted.error)
              << uint32_t{cp} << " at " << at << " cut " << cut;
          EXPECT_EQ(counted.error->offset, at);
          EXPECT_EQ(counted.error->length, cut);
        }
      }
    }
  }
}

// Each four-byte lead and the range its second byte must lie in: inside
// decodes, its neighbours outside are found at the lead.
TEST_P(Utf8, ChecksEachFourByteLeadsSecondByte) {
  const struct {
    uint8_t lead, low, high;
  } kLeads[] = {{0xF0, 0x90, 0xBF},
                {0xF1, 0x80, 0xBF},
                {0xF2, 0x80, 0xBF},
                {0xF3, 0x80, 0xBF},
                {0xF4, 0x80, 0x8F}};
  for (const auto& lead : kLeads) {
    for (int second = 0x70; second <= 0xCF; ++second) {
      const std::string sequence = {static_cast<char>(lead.lead),
                                    static_cast<char>(second), '\x80', '\x80'};
      for (const size_t before : {0, 12, 13, 14, 15, 29}) {
        const std::string text = std::string(before, 'v') + sequence + "w";
        const Utf8Count counted = count(text);
        if (second < lead.low || second > lead.high) {
          ASSERT_TRUE(counted.error) << int{lead.lead} << " " << second;
          EXPECT_EQ(counted.error->offset, before);
          EXPECT_EQ(counted.error->length, 2u);
          continue;
        }
        const char32_t cp =
            char32_t{lead.lead & 0x07u} << 18 | char32_t(second & 0x3F) << 12;
        std::vector<uint16_t> want(before, 'v');
        for (const uint16_t unit : utf16(cp)) want.push_back(unit);
        want.push_back('w');
        ASSERT_EQ(decoded(text), want) << int{lead.lead} << " " << second;
      }
    }
  }
}

// Where each kind of invalid UTF-8 is found, and which bytes show it.
TEST_P(Utf8, FindsEveryKindOfInvalidSequence) {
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
    const Utf8Count counted = count(c.text);
    ASSERT_TRUE(counted.error) << c.what;
    EXPECT_EQ(counted.error->offset, c.offset) << c.what;
    EXPECT_EQ(counted.error->length, c.length) << c.what;
  }
}

// Long texts go sixteen bytes at a time where the processor can: random
// mixes of every length of sequence, at every offset in a block, against
// an encoder written here, and each kind of invalid sequence after valid
// text of every length up to three blocks.
TEST_P(Utf8, LongTextsAgreeWithAnEncoder) {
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
      text += encoded(cp);
      for (const uint16_t unit : utf16(cp)) units.push_back(unit);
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
      const Utf8Count counted = count(text);
      ASSERT_TRUE(counted.error) << before << " " << invalid.bytes;
      EXPECT_EQ(counted.error->offset, before + invalid.offset) << before;
      EXPECT_EQ(counted.error->length, invalid.length) << before;
    }
  }
}

TEST(HoldsUtf8, TellsTextsThatHoldIt) {
  EXPECT_FALSE(holds_utf8("plain ASCII text, longer than a word"));
  EXPECT_TRUE(
      holds_utf8("Gr\xC3\xBC\xC3\x9F"
                 "e"));
  EXPECT_FALSE(holds_utf8("caf\xE9"));  // Latin-1: not UTF-8
  EXPECT_FALSE(holds_utf8("\xC3\xA9 then \xE9"));
}

// The code page's upper half, 0x80 to 0xFF, as an independent codec gives
// it; the five bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// keep their value.
constexpr uint16_t kWindows1252UpperHalf[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018,
    0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161,
    0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC,
    0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5,
    0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE,
    0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0,
    0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9,
    0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2,
    0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD,
    0x00FE, 0x00FF,
};

TEST(SingleByteEncodings, MapEachByte) {
  const ByteUnits& bytes = byte_units(Encoding::kBytes);
  const ByteUnits& cp1252 = byte_units(Encoding::kWindows1252);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(bytes[b], b == 0x95 ? 0x2022 : b) << b;
    EXPECT_EQ(cp1252[b], b < 0x80 ? b : kWindows1252UpperHalf[b - 0x80]) << b;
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

// One code point at a time, as quoting and escaping walk UTF-8: each
// length's bounds, and each way a sequence is not well formed.
TEST(Utf8SequenceAt, EachLengthAndEachFlaw) {
  const struct {
    std::string text;
    size_t length;
    char32_t code_point;
  } cases[] = {
      {"A", 1, U'A'},
      {std::string(1, '\0'), 1, 0},
      {"\x7F", 1, 0x7F},
      {"\xC2\x80", 2, 0x80},
      {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xED\x9F\xBF", 3, 0xD7FF},
      {"\xEE\x80\x80", 3, 0xE000},
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\xC3\xA9x", 2, 0xE9},  // what follows is not read
      {"\x80", 0, 0},          // a continuation byte first
      {"\xC0\x80", 0, 0},      // overlong, two bytes
      {"\xC1\xBF", 0, 0},
      {"\xE0\x9F\xBF", 0, 0},      // overlong, three bytes
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong, four bytes
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xED\xBF\xBF", 0, 0},
      {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\xC3", 0, 0},  // cut short
      {"\xE2\x82", 0, 0},
      {"\xF0\x9F\x98", 0, 0},
      {"\xC3(", 0, 0},  // not a continuation
      {"\xE2\x28\xAC", 0, 0},
  };
  for (const auto& c : cases) {
    char32_t code_point = 0xDEAD;
    EXPECT_EQ(utf8_sequence_at(c.text, 0, &code_point), c.length) << c.text;
    if (c.length) {
      EXPECT_EQ(code_point, c.code_point) << c.text;
    }
  }
  // Not at the start: the text's own end bounds the sequence.
  char32_t code_point;
  EXPECT_EQ(utf8_sequence_at("ab\xE2\x82\xAC", 2, &code_point), 3u);
  EXPECT_EQ(code_point, U'\u20AC');
  EXPECT_EQ(
      utf8_sequence_at(std::string_view("ab\xE2\x82\xAC", 4), 2, &code_point),
      0u);
}

}  // namespace
}  // namespace stblc
