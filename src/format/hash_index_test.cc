#include "format/hash_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace stblc {
namespace {

// The inverse of 0x9E3779B97F4A7C15 modulo 2^64 (Newton's iteration).
uint64_t inverse_of_golden() {
  const uint64_t golden = 0x9E3779B97F4A7C15u;
  uint64_t x = golden;  // right in its lowest 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) x *= 2 - golden * x;
  return x;
}

// Hashes that a fixed Fibonacci mix (hash * golden) sends to one home slot
// with one tag: hash * golden is 1, 2, 3, ..., all top bits zero.
std::vector<uint64_t> crafted_hashes(size_t n) {
  const uint64_t inverse = inverse_of_golden();
  std::vector<uint64_t> hashes;
  for (uint64_t i = 1; i <= n; ++i) hashes.push_back(inverse * i);
  return hashes;
}

TEST(HashIndex, CraftedHashesSpreadLikeRandomOnes) {
  ASSERT_EQ(inverse_of_golden() * 0x9E3779B97F4A7C15u, 1u);
  const std::vector<uint64_t> hashes = crafted_hashes(160000);
  HashIndex<> index;
  const auto hash_at = [&](uint32_t position) { return hashes[position]; };
  for (size_t i = 0; i < hashes.size(); ++i) {
    index.insert(hashes[i], static_cast<uint32_t>(i), i + 1, hash_at);
  }
  for (size_t i = 0; i < hashes.size(); ++i) {
    ASSERT_EQ(index.find(hashes[i], hash_at), i);
  }
  EXPECT_EQ(index.find(0, hash_at), HashIndex<>::kAbsent);
  // At a load of 0.31, random hashes make runs of a few dozen slots; all
  // in one home slot would make one of 160,000.
  EXPECT_LT(index.longest_run(), 200u);
}

// Hashes that share their top 12 mixed bits (one home slot in 4,096) under
// the mix with fixed secrets (seed 0, the golden ratio as multiplier): an
// index that did not draw its own would put them all in one run.
TEST(HashIndex, HashesChosenAgainstFixedSecretsSpreadToo) {
  std::vector<uint64_t> hashes;
  for (uint64_t h = 1; hashes.size() < 2000; ++h) {
    __extension__ typedef unsigned __int128 Product;
    const Product product = static_cast<Product>(h) * 0x9E3779B97F4A7C15u;
    const uint64_t mixed =
        static_cast<uint64_t>(product >> 64) ^ static_cast<uint64_t>(product);
    if (mixed >> 52 == 0) hashes.push_back(h);
  }
  HashIndex<> index;
  const auto hash_at = [&](uint32_t position) { return hashes[position]; };
  for (size_t i = 0; i < hashes.size(); ++i) {
    index.insert(hashes[i], static_cast<uint32_t>(i), i + 1, hash_at);
  }
  EXPECT_LT(index.longest_run(), 200u);
}

// Growing keeps every position findable whatever the seed: the slot tags
// decide the new slots.
TEST(HashIndex, FindsEveryPositionAcrossGrowth) {
  std::vector<uint64_t> hashes;
  uint64_t x = 1;
  for (int i = 0; i < 5000; ++i) {
    x = x * 6364136223846793005u + 1442695040888963407u;
    hashes.push_back(x);
  }
  const auto hash_at = [&](uint32_t position) { return hashes[position]; };
  HashIndex<> index;
  for (size_t i = 0; i < hashes.size(); ++i) {
    index.insert(hashes[i], static_cast<uint32_t>(i), i + 1, hash_at);
    // Every earlier position still found after each growth.
    if ((i & (i + 1)) == 0) {
      for (size_t k = 0; k <= i; ++k) {
        ASSERT_EQ(index.find(hashes[k], hash_at), k) << i;
      }
    }
  }
  EXPECT_EQ(index.likely_position(hashes[77]), 77u);
}

}  // namespace
}  // namespace stblc
