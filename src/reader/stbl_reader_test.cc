#include "reader/stbl_reader.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "format/hash_key.h"
#include "format/hex.h"
#include "format/little_endian.h"
#include "reader/stbl_catalog.h"
#include "reader/utf16_to_utf8.h"
#include "support/temp_dir_test.h"
#include "table/string_table.h"

namespace stblc {
namespace {

std::vector<uint8_t> compiled(const StringTable& table) {
  StringSink sink;
  EXPECT_TRUE(table.write(sink));
  return {sink.bytes.begin(), sink.bytes.end()};
}

// A small valid file of 85 bytes: the header, then records at 17 (9 units,
// 30 bytes), 47 (6 units, 24 bytes) and 71 (1 unit, 14 bytes).
std::vector<uint8_t> sample() {
  StringTable table;
  table.add("menu.title", "Main Menu");
  table.add("bullet", "\x95 item");
  table.add("empty.next", "x");
  return compiled(table);
}

TEST(StblReader, ReadsBackWhatTheCompilerWrote) {
  StringTable table;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 0; i < 5000; ++i) {
    pairs.emplace_back("key." + std::to_string(i),
                       std::string(static_cast<size_t>(i % 50 + 1),
                                   static_cast<char>('a' + i % 26)));
    table.add(pairs.back().first, pairs.back().second);
  }
  const std::vector<uint8_t> bytes = compiled(table);
  StblReader reader;
  ASSERT_TRUE(reader.parse(bytes)) << reader.error().message;
  EXPECT_TRUE(reader.warnings().empty());
  EXPECT_EQ(reader.version(), 2);
  ASSERT_EQ(reader.entry_count(), pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    const StblRecord r = reader.records()[i];
    EXPECT_EQ(r.key_hash, table.entries()[i].key_hash);
    EXPECT_EQ(reader.utf8(r), pairs[i].second);
    // Lookup by key, in any capitals, and by hash.
    EXPECT_EQ(reader.find_key("KEY." + std::to_string(i)), r);
    EXPECT_EQ(reader.position_of(r.key_hash), i);
  }
  EXPECT_EQ(reader.find_key("absent"), std::nullopt);
  EXPECT_EQ(reader.position_of(hash_key("absent")), std::nullopt);
  // The list walked in order gives what indexing it gives.
  size_t position = 0;
  for (const StblRecord r : reader.records()) {
    EXPECT_EQ(r, reader.record(static_cast<uint32_t>(position++)));
  }
  EXPECT_EQ(position, pairs.size());
}

TEST(StblReader, ConvertsUnitsToUtf8) {
  // Units written by hand: BULLET, a surrogate pair, and lone surrogates.
  std::vector<uint8_t> bytes = {'S', 'T', 'B', 'L', 2, 0, 0, 1, 0,
                                0,   0,   0,   0,   0, 0, 0, 0};
  const uint16_t units[] = {0x2022, 0x41, 0xD83D, 0xDE00, 0xDC00, 0xD800};
  uint8_t head[12];
  put_u64le(head, hash_key("k"));
  put_u32le(head + 8, 6);
  bytes.insert(bytes.end(), head, head + 12);
  for (uint16_t u : units) {
    uint8_t b[2];
    put_u16le(b, u);
    bytes.insert(bytes.end(), b, b + 2);
  }
  StblReader reader;
  ASSERT_TRUE(reader.parse(bytes)) << reader.error().message;
  const std::optional<StblRecord> r = reader.find_key("K");
  ASSERT_TRUE(r);
  EXPECT_EQ(reader.utf8(*r),
            "\xE2\x80\xA2"
            "A"
            "\xF0\x9F\x98\x80"
            "\xEF\xBF\xBD"
            "\xEF\xBF\xBD");
  EXPECT_EQ(reader.utf16(*r),
            std::u16string(u"\u2022A\xD83D\xDE00\xDC00\xD800", 6));
}

struct Bad {
  const char* what;
  size_t at;         // byte to change
  uint8_t value;     // its new value
  size_t offset;     // the offset the error names
  const char* says;  // part of the message
};

// A UTF-8 text compiled and read back is the same text, for code points at
// every length's bounds and in every plane.
TEST(StblReader, GivesBackUtf8TextsOfEveryPlane) {
  std::string text = "A\x7F";
  for (char32_t cp :
       {0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu}) {
    append_utf8(cp, &text);
  }
  for (char32_t plane = 1; plane <= 16; ++plane) {
    append_utf8(plane << 16, &text);
    append_utf8((plane << 16) | 0xFFFD, &text);
  }
  StringTable table(stbl::kMaxEntries, Encoding::kUtf8);
  ASSERT_EQ(table.add("k", text).status, AddStatus::kAdded);
  const std::vector<uint8_t> bytes = compiled(table);
  StblReader reader;
  ASSERT_TRUE(reader.parse(bytes)) << reader.error().message;
  const std::optional<StblRecord> r = reader.find_key("k");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->length, 2u + 7u + 2u * 16u * 2u);  // a pair for each above
  EXPECT_EQ(reader.utf8(*r), text);
}

// units() is a view of the file's own bytes; a catalog takes each text
// from the first table that has it and says which that was.
TEST(StblCatalog, FallsBackInOrderAndViewsTextsInPlace) {
  StringTable de_at_table, de_table, en_table;
  de_at_table.add("cart", "Sackerl");
  de_table.add("cart", "T\xFCte");
  de_table.add("quit", "Beenden");
  en_table.add("cart", "Bag");
  en_table.add("quit", "Quit");
  en_table.add("credits", "Credits");
  const auto de_at_bytes = compiled(de_at_table);
  const auto de_bytes = compiled(de_table);
  const auto en_bytes = compiled(en_table);
  StblReader de_at, de, en;
  ASSERT_TRUE(de_at.parse(de_at_bytes));
  ASSERT_TRUE(de.parse(de_bytes));
  ASSERT_TRUE(en.parse(en_bytes));
  StblCatalog catalog;
  catalog.add(de_at);
  catalog.add(de);
  catalog.add(en);

  const struct {
    const char* key;
    size_t table_index;
    std::u16string text;
  } cases[] = {{"CART", 0, u"Sackerl"},
               {"quit", 1, u"Beenden"},
               {"credits", 2, u"Credits"}};
  for (const auto& c : cases) {
    const auto found = catalog.find_key(c.key);
    ASSERT_TRUE(found) << c.key;
    EXPECT_EQ(found->table_index, c.table_index) << c.key;
    const StblUnits units = found->table->units(found->record);
    std::u16string text;
    for (size_t i = 0; i < units.length; ++i) text.push_back(units[i]);
    EXPECT_EQ(text, c.text) << c.key;
  }
  EXPECT_FALSE(catalog.find_key("nope"));
  EXPECT_FALSE(StblCatalog().find_key("cart"));

  // The view points into the bytes the reader was given: no copy.
  const StblUnits units = de.units(*de.find_key("cart"));
  EXPECT_GE(units.bytes, de_bytes.data());
  EXPECT_LE(units.bytes + 2 * units.length, de_bytes.data() + de_bytes.size());
  EXPECT_EQ(units[1], u'\xFC');
}

TEST(StblReader, RefusesMalformedFiles) {
  const std::vector<uint8_t> good = sample();
  const Bad cases[] = {
      {"magic", 0, 'X', 0, "magic"},
      {"version", 4, 3, 4, "version 3"},
      {"entry count too large", 10, 0x10, 7, "entry count"},
      {"entry count one more", 7, 4, 85, "head runs past"},
      {"entry count one less", 7, 2, 71, "14 bytes follow"},
      {"length too large", 25, 0xFF, 25, "runs past the end"},
      // The first record then ends at 49, where the next head's length
      // field (57) reads into the second record's units.
      {"length one more", 25, 10, 57, "runs past the end"},
  };
  for (const Bad& c : cases) {
    std::vector<uint8_t> bytes = good;
    bytes[c.at] = c.value;
    StblReader reader;
    ASSERT_FALSE(reader.parse(bytes)) << c.what;
    EXPECT_EQ(reader.error().offset, c.offset) << c.what;
    EXPECT_NE(reader.error().message.find(c.says), std::string::npos)
        << c.what << ": " << reader.error().message;
    EXPECT_EQ(reader.entry_count(), 0u) << c.what;
  }
}

TEST(StblReader, RefusesEveryTruncationAndRepeatedHashes) {
  const std::vector<uint8_t> good = sample();
  // Where each cut is found, and what is said of it: the magic, the
  // header, the count the rest cannot hold, then a record's head or its
  // length field, whose units run past the end.
  struct Record {
    size_t at, unit_bytes;
  };
  const Record records[] = {{17, 18}, {47, 12}, {71, 2}};
  auto expected = [&](size_t size) -> std::pair<size_t, std::string> {
    if (size < 4) return {0, "magic"};
    if (size < 17) return {size, "cut short"};
    if (size < 17 + 3 * 12) return {7, "entry count"};
    for (const Record& r : records) {
      if (size < r.at + 12) return {r.at, "head runs past"};
      if (size < r.at + 12 + r.unit_bytes) return {r.at + 8, "runs past"};
    }
    return {size, "?"};
  };
  for (size_t size = 0; size < good.size(); ++size) {
    StblReader reader;
    EXPECT_FALSE(reader.parse({good.data(), size})) << size;
    const auto [offset, says] = expected(size);
    EXPECT_EQ(reader.error().offset, offset) << size;
    EXPECT_NE(reader.error().message.find(says), std::string::npos)
        << size << ": " << reader.error().message;
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  StblReader reader;
  EXPECT_FALSE(reader.parse(longer));
  EXPECT_EQ(reader.error().offset, good.size());

  // The second record's hash made equal to the first's.
  std::vector<uint8_t> twice = good;
  std::copy(good.begin() + 17, good.begin() + 25, twice.begin() + 17 + 30);
  EXPECT_FALSE(reader.parse(twice));
  EXPECT_EQ(reader.error().offset, 17u + 30u);
  EXPECT_NE(reader.error().message.find("appears again"), std::string::npos);
}

TEST(StblReader, WarnsOfReservedBytes) {
  std::vector<uint8_t> bytes = sample();
  bytes[5] = 1;
  bytes[16] = 1;
  StblReader reader;
  ASSERT_TRUE(reader.parse(bytes));
  ASSERT_EQ(reader.warnings().size(), 2u);
  EXPECT_EQ(reader.warnings()[0].offset, 5u);
  EXPECT_EQ(reader.warnings()[1].offset, 11u);
}

using StblReaderFile = TempDirTest;

TEST_F(StblReaderFile, OpensFilesAndReportsWhatCannotBeRead) {
  const std::vector<uint8_t> bytes = sample();
  const std::string file = path("t.stbl");
  FILE* f = fopen(file.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  StblReader reader;
  ASSERT_TRUE(reader.open(file)) << reader.error().message;
  const std::optional<StblRecord> title = reader.find_key("menu.title");
  ASSERT_TRUE(title);
  EXPECT_EQ(reader.utf8(*title), "Main Menu");
  EXPECT_FALSE(reader.open(path("missing.stbl")));
  EXPECT_NE(reader.error().message.find("No such file"), std::string::npos);
  EXPECT_FALSE(reader.open(dir_));
}

// Tables written record by record from key hashes and texts of ASCII.
std::vector<uint8_t> table_of(const std::vector<uint64_t>& hashes,
                              const std::string& text) {
  std::vector<uint8_t> bytes = {'S', 'T', 'B', 'L', 2, 0, 0, 0, 0,
                                0,   0,   0,   0,   0, 0, 0, 0};
  put_u32le(bytes.data() + 7, static_cast<uint32_t>(hashes.size()));
  for (uint64_t hash : hashes) {
    uint8_t head[12];
    put_u64le(head, hash);
    put_u32le(head + 8, static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), head, head + 12);
    for (char c : text) {
      bytes.push_back(static_cast<uint8_t>(c));
      bytes.push_back(0);
    }
  }
  return bytes;
}

// Key hashes that the reader's index once placed all in one slot (hash
// times the 64-bit golden ratio giving 1, 2, 3, ...), which made opening
// such a table quadratic: 160,000 records took 46 s.
TEST(StblReader, OpensATableOfCraftedHashes) {
  const uint64_t golden = 0x9E3779B97F4A7C15u;
  uint64_t inverse = golden;
  for (int i = 0; i < 5; ++i) inverse *= 2 - golden * inverse;
  std::vector<uint64_t> hashes;
  for (uint64_t i = 1; i <= 160000; ++i) hashes.push_back(inverse * i);
  const std::vector<uint8_t> bytes = table_of(hashes, "t");
  StblReader reader;
  ASSERT_TRUE(reader.parse(bytes)) << reader.error().message;
  for (size_t i = 0; i < hashes.size(); ++i) {
    const std::optional<StblRecord> record = reader.find(hashes[i]);
    ASSERT_TRUE(record) << i;
    ASSERT_EQ(*record, reader.records()[i]);
  }
}

void write_file(const std::string& file, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// What open() gives stays as it was opened: the file truncated, then
// rewritten in place with other texts, changes nothing (a mapped file would
// raise SIGBUS, then show the new texts).
TEST_F(StblReaderFile, KeepsItsTextsWhenTheFileChanges) {
  const std::string file = path("t.stbl");
  write_file(file, table_of({hash_key("a"), hash_key("b")}, "old"));
  StblReader reader;
  ASSERT_TRUE(reader.open(file)) << reader.error().message;
  write_file(file, {});
  EXPECT_EQ(reader.utf8(*reader.find_key("b")), "old");
  write_file(file, table_of({hash_key("a"), hash_key("b")}, "new"));
  EXPECT_EQ(reader.utf8(*reader.find_key("a")), "old");
  EXPECT_EQ(reader.utf8(*reader.find_key("b")), "old");

  // Mapped on request, and read alike while the file stays as it is.
  StblReader mapped;
  ASSERT_TRUE(mapped.open_mapped(file)) << mapped.error().message;
  EXPECT_EQ(mapped.utf8(*mapped.find_key("b")), "new");
  EXPECT_EQ(mapped.error_kind(), StblReader::ErrorKind::kNone);
}

TEST_F(StblReaderFile, TellsUnreadableFromUnsound) {
  write_file(path("empty.stbl"), {});
  const struct {
    std::string file;
    StblReader::ErrorKind kind;
    const char* says;
  } cases[] = {
      {path("missing.stbl"), StblReader::ErrorKind::kCannotRead, "cannot open"},
      {dir_, StblReader::ErrorKind::kCannotRead, "cannot open"},
      {path("empty.stbl"), StblReader::ErrorKind::kInvalid, "not an STBL"},
      {"/dev/null", StblReader::ErrorKind::kInvalid, "not an STBL"},
  };
  for (const auto& c : cases) {
    StblReader reader;
    EXPECT_FALSE(reader.open(c.file));
    EXPECT_EQ(reader.error_kind(), c.kind) << c.file;
    EXPECT_NE(reader.error().message.find(c.says), std::string::npos)
        << c.file << ": " << reader.error().message;
  }
}

// A pipe that writes `head` and then, unless `ends`, zero bytes until its
// reader is gone. SIGPIPE is blocked in the writing thread: the write
// fails instead.
class Feeder {
 public:
  Feeder(std::vector<uint8_t> head, bool ends) {
    EXPECT_EQ(pipe(fds_), 0);
    thread_ = std::thread([this, head = std::move(head), ends] {
      sigset_t pipe_signal;
      sigemptyset(&pipe_signal);
      sigaddset(&pipe_signal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
      bool open = write(fds_[1], head.data(), head.size()) >= 0;
      const std::vector<char> zeros(1 << 16);
      while (open && !ends) {
        open = write(fds_[1], zeros.data(), zeros.size()) > 0;
      }
      close(fds_[1]);
    });
  }
  ~Feeder() {
    close(fds_[0]);  // the writer's next write fails
    thread_.join();
  }
  std::string path() const { return "/dev/fd/" + std::to_string(fds_[0]); }

 private:
  int fds_[2];
  std::thread thread_;
};

// A pipe or device is read only as its header and records describe it: an
// endless one ends at a wrong magic, at the first flaw of its records, or a
// bounded way past its last record.
TEST(StblReaderStream, StopsWhereTheTableDoes) {
  const std::vector<uint8_t> table = table_of({1, 2, 3}, "xy");
  std::vector<uint8_t> longer = table;
  longer.insert(longer.end(), {7, 7, 7});
  std::vector<uint8_t> two_records = table_of({5, 6}, "");
  two_records[7] = 200;  // 200 records announced; zero bytes follow
  const struct {
    std::vector<uint8_t> head;
    bool ends;
    bool valid;
    size_t offset;
    const char* says;
  } cases[] = {
      {table, true, true, 0, ""},
      {longer, true, false, table.size(), "3 bytes follow the last record"},
      {table, false, false, table.size(),
       "65537 bytes or more follow the last record"},
      {two_records, false, false, two_records.size() + 12,
       "record 3: key hash 0000000000000000 appears again (first in record "
       "2)"},
      {{}, false, false, 0, "not an STBL file"},
      {std::vector<uint8_t>(table.begin(), table.begin() + 30), true, false,
       17 + 8, "record 0: length 2 (4 bytes) runs past the end"},
  };
  for (const auto& c : cases) {
    Feeder feeder(c.head, c.ends);
    StblReader reader;
    EXPECT_EQ(reader.open(feeder.path()), c.valid) << c.says;
    if (c.valid) {
      EXPECT_EQ(reader.entry_count(), 3u);
      EXPECT_EQ(reader.utf8(*reader.find(3)), "xy");
      continue;
    }
    EXPECT_EQ(reader.error_kind(), StblReader::ErrorKind::kInvalid);
    EXPECT_EQ(reader.error().offset, c.offset) << c.says;
    EXPECT_NE(reader.error().message.find(c.says), std::string::npos)
        << reader.error().message;
  }

  StblReader zeros;
  EXPECT_FALSE(zeros.open("/dev/zero"));
  EXPECT_EQ(zeros.error().offset, 0u);
  EXPECT_EQ(zeros.file_size(), 17u);  // the header, and no more
  EXPECT_EQ(zeros.error_kind(), StblReader::ErrorKind::kInvalid);
}

}  // namespace
// A large table's keys are staged in buckets and added in slot order: a
// key hash given twice is still the first such record in the file, and a
// record that runs past the end after it does not hide it, in a file or a
// pipe.
TEST(StblReader, TellsTheFirstRepeatedHashOfALargeTable) {
  constexpr size_t kCount = 100000;
  constexpr size_t kRecord = 12 + 2;  // a one-unit text
  std::vector<uint64_t> hashes;
  for (uint64_t i = 0; i < kCount; ++i) hashes.push_back(i * 7919 + 1);
  std::vector<uint64_t> twice = hashes;
  twice[90000] = twice[20000];
  twice[70000] = twice[30000];
  twice[95000] = twice[30000];
  const std::vector<uint8_t> repeated = table_of(twice, "t");
  // A length that runs past the end of the file, at a record.
  const auto too_long_at = [&](size_t record) {
    std::vector<uint8_t> bytes = repeated;
    put_u32le(bytes.data() + 17 + record * kRecord + 8, 1000000);
    return bytes;
  };
  const std::vector<uint8_t> repeated_then_cut = too_long_at(80000);
  const std::vector<uint8_t> cut_then_repeated = too_long_at(50000);
  const std::string first_repeat = "record 70000: key hash " +
                                   hex(twice[70000]) +
                                   " appears again (first in record 30000)";
  const struct {
    const std::vector<uint8_t>& bytes;
    size_t offset;
    std::string says;
  } cases[] = {
      {repeated, 17 + 70000 * kRecord, first_repeat},
      {repeated_then_cut, 17 + 70000 * kRecord, first_repeat},
      {cut_then_repeated, 17 + 50000 * kRecord + 8,
       "record 50000: length 1000000 (2000000 bytes) runs past the end of "
       "the file"},
  };
  for (const auto& c : cases) {
    StblReader parsed;
    EXPECT_FALSE(parsed.parse(c.bytes));
    EXPECT_EQ(parsed.error().message, c.says);
    EXPECT_EQ(parsed.error().offset, c.offset);
    EXPECT_EQ(parsed.entry_count(), 0u);
    Feeder feeder(c.bytes, /*ends=*/true);
    StblReader piped;
    EXPECT_FALSE(piped.open(feeder.path()));
    EXPECT_EQ(piped.error().message, c.says);
    EXPECT_EQ(piped.error().offset, c.offset);
  }
  // Without the repeats every key is found where it is, and no other.
  const std::vector<uint8_t> bytes = table_of(hashes, "t");
  StblReader reader;
  ASSERT_TRUE(reader.parse(bytes));  // the bytes outlive the reader
  for (uint32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(reader.position_of(hashes[i]), i);
    ASSERT_EQ(reader.find(hashes[i] + 1), std::nullopt) << i;
  }
  EXPECT_LE(reader.index_memory(), 16 * kCount);
}

}  // namespace stblc
