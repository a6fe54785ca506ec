#include "format/hash_key.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace stblc {
namespace {

TEST(HashKey, ReferenceValuesAndFolding) {
  struct Case {
    std::string key;
    uint64_t hash;
  } cases[] = {
      {"abc", 0xD8DCCA186BAFADCBu},
      {"ABC", 0xD8DCCA186BAFADCBu},
      {"a", 0xAF63BD4C8601B7BEu},
      {"", 0xCBF29CE484222325u},
      // Two different keys whose hashes collide.
      {"arhf1ny1xxxde", 0x04D4E7B9CF034C4Eu},
      {"k5jbiahaumijm", 0x04D4E7B9CF034C4Eu},
  };
  for (const Case& c : cases) EXPECT_EQ(hash_key(c.key), c.hash) << c.key;

  // Only ASCII capitals fold; spaces and bytes above 0x7F count as they are.
  EXPECT_EQ(hash_key("Title"), hash_key("TITLE"));
  EXPECT_NE(hash_key("\xC4"), hash_key("\xE4"));
  EXPECT_NE(hash_key("a"), hash_key(" a"));
  EXPECT_NE(hash_key("Menu"), hash_key("\r\nMenu\r\n"));
  EXPECT_NE(hash_key("@"), hash_key("`"));  // neighbours of A-Z stay apart
  EXPECT_NE(hash_key("["), hash_key("{"));

  for (const Case& c : cases) {
    EXPECT_EQ(hash_key_twice(c.key).key_hash, c.hash) << c.key;
  }
  EXPECT_EQ(hash_key_twice("Title").check, hash_key_twice("tITLE").check);
  EXPECT_NE(hash_key_twice("arhf1ny1xxxde").check,
            hash_key_twice("k5jbiahaumijm").check);

  // Every length through whole words and each tail, with every kind of
  // byte: both hashes see every byte, and fold only A-Z.
  std::string key;
  for (int n = 1; n <= 40; ++n) {
    key.push_back("aZ\xC4@[`{ 0\x95"[n % 10]);
    std::string lower = key;
    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    std::string last_changed = key;
    last_changed.back() ^= 1;
    const KeyHashes hashes = hash_key_twice(key);
    EXPECT_EQ(hashes.key_hash, hash_key(key)) << n;
    EXPECT_EQ(hashes.check, hash_key_twice(lower).check) << n;
    EXPECT_NE(hashes.check, hash_key_twice(last_changed).check) << n;
  }
}

}  // namespace
}  // namespace stblc
