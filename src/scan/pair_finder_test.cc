#include "scan/pair_finder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace stblc {
namespace {

// Random sources built from tags, pieces of tags and plain bytes, walked
// pair by pair as the scanner walks them, by find_pair and by the rule
// stated plainly.
TEST(FindPair, AgreesWithThePlainRule) {
  const std::string_view pieces[] = {
      "<KEY>", "</KEY>", "<STR>", "</STR>", "<KEY>a</KEY><STR>b</STR>",
      "<",     "</",     "<KE",   "</ST",   "K",
      "a",     "\n",     "<<",    "STR>",   ">"};
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string source;
    const int n = static_cast<int>(random() % 16);
    for (int i = 0; i < n; ++i) source += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(source);

    size_t cursor = 0;
    while (cursor < source.size()) {
      PairTags got{};
      PairTags want{};
      PairError got_error{};
      PairError want_error{};
      NearTags near;  // asked for, as the scanner does: it finds stray keys
      const auto found = find_pair(source, cursor, &got, &got_error, &near);
      const auto expected =
          find_pair_by_rule(source, cursor, &want, &want_error);
      ASSERT_EQ(found, expected) << "from " << cursor;
      if (found == PairSearch::kEnd) break;
      if (found == PairSearch::kError) {
        EXPECT_EQ(got_error.kind, want_error.kind);
        EXPECT_EQ(got_error.key, want_error.key);
        EXPECT_EQ(got_error.offset, want_error.offset);
        EXPECT_EQ(got_error.opened, want_error.opened);
        break;
      }
      EXPECT_EQ(got.key_tag, want.key_tag);
      EXPECT_EQ(got.key_end, want.key_end);
      EXPECT_EQ(got.str_tag, want.str_tag);
      EXPECT_EQ(got.stray_key, want.stray_key);
      ASSERT_EQ(got.text_end, want.text_end);
      cursor = got.text_end + kStrClose.size();
    }
  }
}

}  // namespace
}  // namespace stblc
