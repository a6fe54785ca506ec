#include "reader/record_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace stblc {
namespace {

// Keys staged in buckets of every fullness, from none kept back to all
// added after the buckets (room 1), and their lines written either way,
// give the same index: each key found at its position, absent keys not,
// and the first key given again told with where it was first.
class RecordIndexTest
    : public ::testing::TestWithParam<RecordIndex::LineWriting> {};

INSTANTIATE_TEST_SUITE_P(Writings, RecordIndexTest,
                         ::testing::ValuesIn(RecordIndex::line_writings()));

TEST_P(RecordIndexTest, SameIndexWhateverTheBucketsHold) {
  std::vector<uint64_t> hashes;
  for (uint64_t i = 0; i < 200000; ++i)
    hashes.push_back(i * 0x9E3779B97F4A7C15u);
  hashes[150000] = hashes[7];
  hashes[120000] = hashes[99];
  hashes[180000] = hashes[7];
  const auto hash_at = [&](uint32_t position) { return hashes[position]; };
  for (const size_t room : {size_t{0}, size_t{1}, size_t{500}, size_t{1400}}) {
    RecordIndex index;
    index.reserve(hashes.size(), room, GetParam());
    for (uint32_t i = 0; i < hashes.size(); ++i)
      index.stage(hashes[i], i, hash_at);
    uint32_t earlier = 0;
    EXPECT_EQ(index.finish(hash_at, &earlier), 120000u) << room;
    EXPECT_EQ(earlier, 99u) << room;
    for (uint32_t i = 0; i < hashes.size(); ++i) {
      // A key given twice leaves the table unusable; it is found, at one
      // of its positions.
      const uint32_t found = index.find(hashes[i], hash_at);
      ASSERT_EQ(hashes[found], hashes[i]) << room << " " << i;
      const bool repeated =
          i == 7 || i == 99 || i == 120000 || i == 150000 || i == 180000;
      if (!repeated) {
        ASSERT_EQ(found, i) << room;
      }
      ASSERT_EQ(index.find(hashes[i] + 1, hash_at), RecordIndex::kAbsent);
    }
    EXPECT_LE(index.memory(), 12 * hashes.size());
  }
  // Below the buckets' size, and empty.
  RecordIndex small;
  small.reserve(3, 0, GetParam());
  for (uint32_t i = 0; i < 3; ++i) small.stage(hashes[i], i, hash_at);
  uint32_t earlier = 0;
  EXPECT_EQ(small.finish(hash_at, &earlier), RecordIndex::kAbsent);
  EXPECT_EQ(small.find(hashes[2], hash_at), 2u);
  RecordIndex none;
  none.reserve(0);
  EXPECT_EQ(none.finish(hash_at, &earlier), RecordIndex::kAbsent);
  EXPECT_EQ(none.find(hashes[0], hash_at), RecordIndex::kAbsent);
  EXPECT_EQ(RecordIndex().find(hashes[0], hash_at), RecordIndex::kAbsent);
}

// Keys whose tags are equal but whose key hashes differ, in one group and
// on into the next: each is found past the others, an absent key with
// their tag is not (and the search ends), and a repeat is told.
TEST_P(RecordIndexTest, TellsKeysApartWhoseTagsAreEqual) {
  // Four groups: the top two bits pick the home, the low 24 are the tag.
  std::vector<uint64_t> hashes;
  for (uint64_t i = 0; i < 12; ++i) hashes.push_back(0x123456 | i << 30);
  hashes.push_back(uint64_t{3} << 62 | 0x123456);  // home 3, on into 0
  hashes.push_back(hashes[4]);
  const auto hash_at = [&](uint32_t position) { return hashes[position]; };
  RecordIndex index;
  index.reserve(20, 0, GetParam());
  index.use_identity_mix_for_testing();
  for (uint32_t i = 0; i < hashes.size(); ++i) {
    index.stage(hashes[i], i, hash_at);
  }
  uint32_t earlier = 0;
  EXPECT_EQ(index.finish(hash_at, &earlier), 13u);
  EXPECT_EQ(earlier, 4u);
  for (uint32_t i = 0; i < 13; ++i)
    EXPECT_EQ(index.find(hashes[i], hash_at), i);
  EXPECT_EQ(index.find(0x123456 | uint64_t{77} << 30, hash_at),
            RecordIndex::kAbsent);
  EXPECT_EQ(index.find(uint64_t{2} << 62 | 0x123456, hash_at),
            RecordIndex::kAbsent);
}

}  // namespace
}  // namespace stblc
