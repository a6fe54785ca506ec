#include "reader/utf16_to_utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reader/stbl_reader.h"
#include "reader/utf16_to_utf8_implementation.h"

namespace stblc {
namespace {

// The UTF-8 of each code point of units, written here apart from the code
// under test: a high surrogate followed by a low one is a pair, any other
// surrogate U+FFFD.
std::vector<std::string> reference(const std::u16string& units) {
  std::vector<std::string> out;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() &&
        units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      cp = 0x10000 + (cp - 0xD800) * 0x400 + (units[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    std::string bytes;
    if (cp < 0x80) {
      bytes += static_cast<char>(cp);
    } else if (cp < 0x800) {
      bytes += static_cast<char>(0xC0 | cp >> 6);
      bytes += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      bytes += static_cast<char>(0xE0 | cp >> 12);
      bytes += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      bytes += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | cp >> 18);
      bytes += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      bytes += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      bytes += static_cast<char>(0x80 | (cp & 0x3F));
    }
    out.push_back(bytes);
  }
  return out;
}

std::string joined(const std::vector<std::string>& code_points) {
  std::string out;
  for (const std::string& bytes : code_points) out += bytes;
  return out;
}

// The longest run of whole code points that fits in capacity bytes with a
// terminator.
std::string cut(const std::vector<std::string>& code_points, size_t capacity) {
  std::string fits;
  for (const std::string& cp : code_points) {
    if (fits.size() + cp.size() >= capacity) break;
    fits += cp;
  }
  return fits;
}

// units as UTF-16LE bytes, `offset` bytes into the string (1: unaligned).
std::string le_bytes(const std::u16string& units, size_t offset) {
  std::string out(offset, '\x77');
  for (char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

// units through `how` into a buffer of every capacity from 0 to two more
// than needed, and of three bytes a unit and a little more, at an aligned
// and an unaligned place: the size needed, the
// longest run of whole code points that fits with the terminator, and not
// a byte written past the terminator.
void expect_converts(const Utf16To8Implementation& how,
                     const std::u16string& units) {
  const std::vector<std::string> code_points = reference(units);
  const std::string whole = joined(code_points);
  for (size_t offset : {0, 1}) {
    const std::string bytes = le_bytes(units, offset);
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
    EXPECT_EQ(utf16le_to_utf8(how, in, units.size()), whole);
    std::vector<size_t> capacities;
    for (size_t capacity = 0; capacity <= whole.size() + 2; ++capacity) {
      capacities.push_back(capacity);
    }
    // And around the room for three bytes a unit, converted in one pass.
    for (size_t capacity = 3 * units.size(); capacity <= 3 * units.size() + 2;
         ++capacity) {
      capacities.push_back(capacity);
    }
    for (size_t capacity : capacities) {
      const std::string fits = cut(code_points, capacity);
      std::string buffer(capacity + 8, '\x5A');
      EXPECT_EQ(
          utf16le_to_utf8_into(how, in, units.size(), buffer.data(), capacity),
          whole.size())
          << "capacity " << capacity;
      std::string expected;
      if (capacity) expected.append(fits).push_back('\0');
      expected.resize(capacity + 8, '\x5A');
      ASSERT_EQ(buffer, expected)
          << how.name << " capacity " << capacity << " offset " << offset;
    }
  }
}

class Convert : public testing::TestWithParam<const Utf16To8Implementation*> {
 protected:
  const Utf16To8Implementation& how() const { return *GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(
    Each, Convert, testing::ValuesIn(utf16_to_utf8_implementations()),
    [](const testing::TestParamInfo<const Utf16To8Implementation*>& info) {
      return std::string(info.param->name);
    });

TEST(Utf16To8Implementations, PlainFirstAndTheBestUsedByDefault) {
  const auto& all = utf16_to_utf8_implementations();
  ASSERT_GE(all.size(), 2u);
  EXPECT_STREQ(all.front()->name, "plain");
  EXPECT_EQ(&plain_utf16_to_utf8(), all.front());
  EXPECT_EQ(&best_utf16_to_utf8(), all.back());
}

std::u16string ascii(size_t n) {
  std::u16string out;
  for (size_t i = 0; i < n; ++i) out += static_cast<char16_t>(u'a' + i % 26);
  return out;
}

TEST_P(Convert, CasesAtEveryCapacity) {
  const std::u16string cyrillic = u"Привет, мир! Сохранить изменения";
  const std::u16string japanese = u"変更を保存しますか？ファイル";
  const std::u16string emoji = u"\U0001F600\U0001F389 ok \U0001F44D";
  std::vector<std::u16string> cases = {
      u"",
      ascii(1),
      u"Save changes?",
      ascii(15) + cyrillic,
      cyrillic,
      japanese,
      u"Grüße aus Köln, 東京 и Москва",
      emoji,
      ascii(7) + emoji,  // a pair across the first block's end
      ascii(15) + u"\U0001F600" + ascii(16),
      u"\u007F\u0080\u07FF\u0800\uFFFF\u007F\u0080\u07FF\u0800\uFFFF",
      // Only two-byte forms, then one ASCII at a block's place.
      u"абвгдежзийклмнопрстуфхцчшщ",
      u"абвгдежзийклмнопabcdefghабвгдежз",
  };
  for (size_t n : {7, 8, 9, 15, 16, 17, 31, 32, 33}) {
    cases.push_back(ascii(n));
    cases.push_back(ascii(n) + u"й");
    cases.push_back(ascii(n) + u"語" + ascii(n));
    cases.push_back(std::u16string(u"語").append(ascii(n)));
  }
  // Unpaired surrogates at the start, in the middle, at the end, at a
  // block's end and start; a high one before another high one or a pair.
  for (std::u16string lone : {u"\xD800", u"\xDBFF", u"\xDC00", u"\xDFFF"}) {
    cases.push_back(lone + ascii(20));
    cases.push_back(ascii(10) + lone + ascii(10));
    cases.push_back(ascii(20) + lone);
    cases.push_back(lone);
    for (size_t n : {7, 8, 15, 16}) {
      cases.push_back(ascii(n) + lone + u"мир" + ascii(16));
    }
  }
  cases.push_back(ascii(7) + u"\xD800\xD800\xDC00" + ascii(8));
  cases.push_back(ascii(7) + u"\xDC00\xD800" + ascii(8));
  cases.push_back(cyrillic.substr(0, 7) + u"\xD83D");
  for (const std::u16string& units : cases) {
    SCOPED_TRACE(testing::Message() << "case of " << units.size() << " units");
    expect_converts(how(), units);
  }
}

// Texts mixing ASCII, two- and three-byte forms, pairs and unpaired
// surrogates: the same bytes as the plain code at a random capacity.
TEST_P(Convert, RandomUnitsAsThePlainCode) {
  std::mt19937 random(2024);
  const auto in = [&](uint32_t low, uint32_t high) {
    return static_cast<char16_t>(low + random() % (high - low + 1));
  };
  for (int round = 0; round < 4000; ++round) {
    std::u16string units;
    const size_t length = random() % 90;
    const uint32_t mix = random();
    while (units.size() < length) {
      switch ((random() & mix) % 8) {
        case 0:
        case 1:
          units += in(0, 0x7F);
          break;
        case 2:
        case 3:
          units += in(0x80, 0x7FF);
          break;
        case 4:
          units += in(0x800, 0xD7FF);
          break;
        case 5:
          units += in(0xE000, 0xFFFF);
          break;
        case 6:
          units += in(0xD800, 0xDBFF);
          units += in(0xDC00, 0xDFFF);
          break;
        default:
          units += in(0xD800, 0xDFFF);
      }
    }
    const std::string bytes = le_bytes(units, round % 2);
    const auto* data =
        reinterpret_cast<const uint8_t*>(bytes.data()) + round % 2;
    const std::string whole = joined(reference(units));
    // A cut, or room for three bytes a unit.
    const size_t capacity = round / 2 % 2 ? random() % (whole.size() + 2)
                                          : 3 * units.size() + random() % 3;
    std::string got(capacity + 4, '\x5A');
    std::string want(capacity + 4, '\x5A');
    EXPECT_EQ(
        utf16le_to_utf8_into(how(), data, units.size(), got.data(), capacity),
        whole.size());
    EXPECT_EQ(utf16le_to_utf8_into(plain_utf16_to_utf8(), data, units.size(),
                                   want.data(), capacity),
              whole.size());
    ASSERT_EQ(got, want) << "round " << round << " capacity " << capacity;
    ASSERT_EQ(utf16le_to_utf8(how(), data, units.size()), whole);
  }
}

// Units held otherwise: indexable only, converted by the header's code.
struct IndexedUnits {
  const std::u16string* units;
  char16_t operator[](size_t i) const { return (*units)[i]; }
};

// The entry points callers use, on a u16string_view, on StblUnits as the
// file holds them, and on units held otherwise, at a full and a short
// buffer.
TEST(Utf16ToUtf8, EveryKindOfUnits) {
  for (const std::u16string& units :
       {std::u16string(), std::u16string(u"Save"),
        std::u16string(u"Сохранить изменения? 保存 \U0001F600 \xDC00")}) {
    const std::vector<std::string> code_points = reference(units);
    const std::string whole = joined(code_points);
    const std::string bytes = le_bytes(units, 1);
    const StblUnits stbl{reinterpret_cast<const uint8_t*>(bytes.data()) + 1,
                         static_cast<uint32_t>(units.size())};
    const IndexedUnits indexed{&units};
    // The file's units and a string's go to the block code.
    EXPECT_EQ(utf16le_bytes(stbl), stbl.bytes);
    if constexpr (std::endian::native == std::endian::little) {
      EXPECT_EQ(utf16le_bytes(std::u16string_view(units)),
                reinterpret_cast<const uint8_t*>(units.data()));
    }
    EXPECT_EQ(utf16le_bytes(indexed), nullptr);
    EXPECT_EQ(utf16_to_utf8(std::u16string_view(units)), whole);
    EXPECT_EQ(utf16_to_utf8(stbl, units.size()), whole);
    EXPECT_EQ(utf16_to_utf8(indexed, units.size()), whole);
    for (size_t capacity : {size_t{0}, size_t{4}, whole.size() + 1}) {
      char a[64] = {}, b[64] = {}, c[64] = {};
      EXPECT_EQ(utf16_to_utf8_into(std::u16string_view(units), units.size(), a,
                                   capacity),
                whole.size());
      EXPECT_EQ(utf16_to_utf8_into(stbl, units.size(), b, capacity),
                whole.size());
      EXPECT_EQ(utf16_to_utf8_into(indexed, units.size(), c, capacity),
                whole.size());
      EXPECT_STREQ(a, cut(code_points, capacity).c_str());
      EXPECT_STREQ(b, a);
      EXPECT_STREQ(c, a);
    }
  }
}

}  // namespace
}  // namespace stblc
