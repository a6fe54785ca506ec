/*
 * Tests for StringTable and GrowingArray, each run once per PageChoice. Most tests call write()
 * into a StringSink and compare the bytes with an expected file. The expected file is either a
 * literal byte list or is built here entry by entry: the header, then for each entry an 8-byte key
 * hash, a 4-byte length and 2-byte little-endian units, in first-arrival order. Other tests check
 * replacement in place, what a replacement reports, the format's limits, and that writing stops
 * once the sink fails.
 */
#include "table/string_table.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "format/little_endian.h"
#include "table/growing_array.h"
#include "table/page_choice_test.h"

namespace stblc {
namespace {

// Every test here runs on both choices of pages for the arrays filled in
// order.
using GrowingArrayPages = PageChoice;
using StringTablePages = PageChoice;
INSTANTIATE_PAGE_CHOICES(GrowingArrayPages);
INSTANTIATE_PAGE_CHOICES(StringTablePages);

// The write result goes through EXPECT_TRUE, so a failed write fails the test, but the bytes
// collected so far are still returned for comparison.
std::string written(const StringTable& table) {
  StringSink sink;
  EXPECT_TRUE(table.write(sink));
  return sink.bytes;
}

// Each int is narrowed to char, so a value such as 0xCB keeps its byte value in the string.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Past a few MiB the array is moved by remapping: every value must come
// along, through several moves.
TEST_P(GrowingArrayPages, KeepsItsValuesAsItGrows) {
  GrowingArray<uint64_t> values;
  // 3 << 20 = 3,145,728 values of 8 bytes each, which is 24 MiB.
  constexpr uint64_t kCount = uint64_t{3} << 20;  // 24 MiB
  for (uint64_t i = 0; i < kCount; ++i)
    values.push_back(i * 0x9E3779B97F4A7C15u);
  ASSERT_EQ(values.size(), kCount);
  uint64_t wrong = 0;
  for (uint64_t i = 0; i < kCount; ++i) {
    wrong += values[i] != i * 0x9E3779B97F4A7C15u;
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_P(StringTablePages, WritesTheWorkedExample) {
  StringTable table;
  EXPECT_EQ(table.add("abc", "Hi").status, AddStatus::kAdded);
  EXPECT_EQ(
      written(table),
      bytes({0x53, 0x54, 0x42, 0x4C, 0x02, 0, 0,    0x01, 0,    0,    0,
             0,    0,    0,    0,    0,    0, 0xCB, 0xAD, 0xAF, 0x6B, 0x18,
             0xCA, 0xDC, 0xD8, 0x02, 0,    0, 0,    0x48, 0,    0x69, 0}));
}

TEST_P(StringTablePages, EmptyTableIsTheHeaderAlone) {
  StringTable table;
  EXPECT_EQ(written(table), bytes({0x53, 0x54, 0x42, 0x4C, 0x02, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0}));
}

TEST_P(StringTablePages, ConvertsEachByteToOneUnit) {
  EXPECT_EQ(unit_of_byte(0x95), 0x2022);
  for (int b = 0; b < 256; ++b) {
    if (b != 0x95) {
      EXPECT_EQ(unit_of_byte(static_cast<uint8_t>(b)), b);
    }
  }
  StringTable table;
  table.add("k", "\x95\x93\x41\xFF");
  const std::string out = written(table);
  // With one entry, the header is the 17 bytes of the empty table. That puts the length field at
  // 17 + 8 = 25 and the first unit at 25 + 4 = 29.
  EXPECT_EQ(get_u32le(reinterpret_cast<const uint8_t*>(out.data()) + 25), 4u);
  EXPECT_EQ(out.substr(29), bytes({0x22, 0x20, 0x93, 0, 0x41, 0, 0xFF, 0}));
}

TEST_P(StringTablePages, LaterTextReplacesInPlace) {
  StringTable table;
  EXPECT_EQ(table.add("A", "first").status, AddStatus::kAdded);
  EXPECT_EQ(table.add("B", "b").status, AddStatus::kAdded);
  // "a" replaces "A": keys that differ only in case give the same key hash here. The other tests
  // build their expectations on this too, by lowering keys. The text is longer than "first", so it
  // cannot reuse the old bytes.
  EXPECT_EQ(table.add("a", "longer than the first").status,
            AddStatus::kReplaced);
  // "x" is no longer than "b", so the new text takes the old text's bytes.
  EXPECT_EQ(table.add("B", "x").status,
            AddStatus::kReplaced);  // reuses its bytes
  ASSERT_EQ(table.count(), 2u);
  const auto entries = table.entries();
  EXPECT_EQ(entries[0].key_hash, hash_key("a"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entries[0].text),
                        entries[0].length),
            "longer than the first");
  EXPECT_EQ(entries[1].key_hash, hash_key("b"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entries[1].text),
                        entries[1].length),
            "x");
  StringSink sink;
  ASSERT_TRUE(table.write(sink));
  EXPECT_EQ(table.file_size(), sink.bytes.size());
}

TEST_P(StringTablePages, ReplacementTellsWhereTheOldTextCameFrom) {
  StringTable table;
  table.add("Title", "1", Origin{0, 3, 7});
  const AddResult again = table.add("TITLE", "2", Origin{1, 9, 1});
  EXPECT_EQ(again.status, AddStatus::kReplaced);
  EXPECT_TRUE(again.same_key);
  EXPECT_EQ(again.previous.file, 0u);
  EXPECT_EQ(again.previous.line, 3u);
  EXPECT_EQ(again.previous.column, 7u);
  // After a replacement, the entry's origin is the new text's origin.
  EXPECT_EQ(table.entries()[0].origin.line, 9u);

  // Different keys with equal key hashes are one key to the table, but the
  // replacement says they differ.
  table.add("arhf1ny1xxxde", "one", Origin{0, 1, 1});
  // This test relies on these two keys having equal hash_key values. They differ in key_check, so
  // same_key is false, and the count stays 2.
  const AddResult collision = table.add("k5jbiahaumijm", "two");
  EXPECT_EQ(collision.status, AddStatus::kReplaced);
  EXPECT_FALSE(collision.same_key);
  EXPECT_EQ(table.count(), 2u);
}

// Many keys through index growth, replacements, and texts across the writer's
// buffer boundaries: the file matches an entry-by-entry encoding.
TEST_P(StringTablePages, ManyEntriesMatchAnIndependentEncoding) {
  StringTable table;
  std::vector<std::pair<std::string, std::string>> expected;
  // Length is i % 97 + round, and the letter is 'a' + i % 26. For example, i = 30 with round 1
  // gives 31 copies of 'e'.
  auto text_for = [](int i, int round) {
    return std::string(static_cast<size_t>(i % 97 + round), 'a' + i % 26);
  };
  for (int i = 0; i < 200000; ++i) {
    table.add("key." + std::to_string(i), text_for(i, 1));
    expected.emplace_back("key." + std::to_string(i), text_for(i, 1));
  }
  for (int i = 0; i < 200000; i += 3) {
    // The round is 1 + i % 5 * 7. When i % 5 == 0 the new text has the same length as the old one,
    // so its bytes are reused. Otherwise it is longer (i = 3 gives 3 + 22 = 25 bytes), so it needs
    // new room.
    table.add("KEY." + std::to_string(i), text_for(i, 1 + i % 5 * 7));
    expected[i].second = text_for(i, 1 + i % 5 * 7);
  }
  // 700000 source bytes each become one 2-byte unit, so this one text writes 1,400,000 bytes.
  const std::string big(700000, '\x95');
  table.add("big", big);
  expected.emplace_back("big", big);

  std::string want(stbl::kHeaderSize, '\0');
  want.replace(0, 5, "STBL\x02");
  // The entry count goes at header offset 7, the same place WritesTheWorkedExample and
  // EmptyTableIsTheHeaderAlone hold it.
  put_u32le(reinterpret_cast<uint8_t*>(want.data()) + 7,
            static_cast<uint32_t>(expected.size()));
  for (const auto& [key, text] : expected) {
    uint8_t head[12];
    put_u64le(head, hash_key(key));
    put_u32le(head + 8, static_cast<uint32_t>(text.size()));
    want.append(reinterpret_cast<char*>(head), sizeof head);
    for (char c : text) {
      uint8_t unit[2];
      put_u16le(unit, unit_of_byte(static_cast<uint8_t>(c)));
      want.append(reinterpret_cast<char*>(unit), 2);
    }
  }
  ASSERT_EQ(table.count(), expected.size());
  EXPECT_TRUE(written(table) == want);
  for (const auto& [key, text] : expected) {
    const StringEntry* e = table.find(hash_key(key));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->length, text.size());
  }
  EXPECT_EQ(table.find(hash_key("absent")), nullptr);
}

// A UTF-8 text given again, no longer than the old one, takes its bytes;
// the texts stored after them stay whole (a decoder's wide stores must not
// run past the new units there). The file is compared whole, against units
// written here.
TEST_P(StringTablePages, Utf8TextGivenAgainKeepsTheTextsAfterIt) {
  // UTF-8 tables store texts already decoded into units. So a replacement's decoder writes into
  // the old bytes, and the next text in the block must survive it.
  StringTable table(stbl::kMaxEntries, Encoding::kUtf8);
  const struct {
    const char* key;
    std::string text;
    std::u16string units;
  } adds[] = {
      {"a",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5 \xF0\x9F\x98\x80 one",
       u"Gr\u00FC\u00DFe \u03BA\u03CC\u03C3\u03BC\u03B5 \U0001F600 one"},
      {"b", "\xE4\xB8\x96\xE7\x95\x8C and the rest of b",
       u"\u4E16\u754C and the rest of b"},
      {"A", "\xD0\xBC\xD0\xB8\xD1\x80 equal, twice!!",
       u"\u043C\u0438\u0440 equal, twice!!"},  // as long as a's
      {"c", "c \xF4\x8F\xBF\xBF", u"c \U0010FFFF"},
      {"a", "\xC3\xA9", u"\u00E9"},
      {"d", "plain ASCII, longer than a block",
       u"plain ASCII, longer than a block"},
      {"C", "\xF0\x90\x80\x80", u"\U00010000"},
      {"e", "\xEF\xBF\xBF", u"\uFFFF"},
  };
  // The "A" text must be exactly as long as the first "a" text, so it fills that text's bytes with
  // no room left over.
  ASSERT_EQ(adds[2].units.size(), adds[0].units.size());
  std::vector<std::pair<std::string, std::u16string>> expected;
  for (const auto& add : adds) {
    table.add(add.key, add.text);
    std::string key = add.key;
    // The key is lowered to mirror the table's case folding. That way "A" and "C" update "a" and
    // "c", leaving five entries.
    for (char& c : key) c = static_cast<char>(std::tolower(c));
    auto same = std::find_if(expected.begin(), expected.end(),
                             [&](const auto& e) { return e.first == key; });
    if (same == expected.end()) {
      expected.emplace_back(key, add.units);
    } else {
      same->second = add.units;
    }
  }
  ASSERT_EQ(expected.size(), 5u);

  std::string want(stbl::kHeaderSize, '\0');
  want.replace(0, 5, "STBL\x02");
  put_u32le(reinterpret_cast<uint8_t*>(want.data()) + 7,
            static_cast<uint32_t>(expected.size()));
  for (const auto& [key, units] : expected) {
    uint8_t head[12];
    put_u64le(head, hash_key(key));
    put_u32le(head + 8, static_cast<uint32_t>(units.size()));
    want.append(reinterpret_cast<char*>(head), sizeof head);
    for (const char16_t unit : units) {
      uint8_t bytes[2];
      put_u16le(bytes, unit);
      want.append(reinterpret_cast<char*>(bytes), 2);
    }
  }
  EXPECT_TRUE(written(table) == want);
}

TEST_P(StringTablePages, RefusesWhatTheFormatCannotHold) {
  // An entry limit of 2 lets the test reach kTooManyEntries without billions of adds.
  StringTable small(2);
  EXPECT_EQ(small.add("a", "1").status, AddStatus::kAdded);
  EXPECT_EQ(small.add("b", "2").status, AddStatus::kAdded);
  EXPECT_EQ(small.add("c", "3").status, AddStatus::kTooManyEntries);
  // At the limit, only new key hashes are refused; a known one can still be replaced.
  EXPECT_EQ(small.add("A", "4").status,
            AddStatus::kReplaced);  // still replaceable
  EXPECT_EQ(small.count(), 2u);

  // A text one byte over the length field's limit, in address space that is
  // reserved but never touched.
  const size_t size = size_t{stbl::kMaxLength} + 1;
  // A read-only NORESERVE mapping gives a string_view of kMaxLength + 1 bytes without allocating
  // them.
  void* p = mmap(nullptr, size, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  StringTable table;
  EXPECT_EQ(
      table.add("k", std::string_view(static_cast<char*>(p), size)).status,
      AddStatus::kTextTooLong);
  EXPECT_EQ(table.count(), 0u);
  munmap(p, size);
}

class FailingSink : public ByteSink {
 public:
  explicit FailingSink(int accept) : accept_(accept) {}
  // Only the first `accept` writes succeed; every call is counted. For example, accept = 2 gives
  // true, true, then false on each later call.
  bool write(const uint8_t*, size_t) override {
    ++calls;
    return accept_-- > 0;
  }
  int calls = 0;

 private:
  int accept_;
};

TEST_P(StringTablePages, StopsWritingWhenTheSinkFails) {
  StringTable table;
  // 3 << 20 is 3 MiB of 'x'.
  table.add("big", std::string(3 << 20, 'x'));  // several buffers' worth
  FailingSink fails_at_once(0);
  EXPECT_FALSE(table.write(fails_at_once));
  // The first failure ends write(), so no second call is made.
  EXPECT_EQ(fails_at_once.calls, 1);
  FailingSink fails_later(2);
  EXPECT_FALSE(table.write(fails_later));
  // Two writes are accepted and the third fails, so the sink sees exactly 3 calls.
  EXPECT_EQ(fails_later.calls, 3);
}

}  // namespace
}  // namespace stblc
