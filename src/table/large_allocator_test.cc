#include "table/large_allocator.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "table/page_choice_test.h"

namespace stblc {
namespace {

TEST(HugePageJudge, TwoDearFaultsInARowMakeHugePagesDear) {
  constexpr int64_t kDear = HugePageJudge::kDearFaultNs + 1;
  constexpr int64_t kLimit = HugePageJudge::kDearFaultNs;
  const struct {
    std::vector<int64_t> faults;
    bool cheap;
  } cases[] = {
      {{}, true},
      {{100'000, 200'000, 300'000}, true},
      {{kDear}, true},                    // one may be an interrupt
      {{kDear, kDear}, false},            // two in a row
      {{kLimit, kLimit, kLimit}, true},   // the limit itself is cheap
      {{kDear, 1, kDear}, true},          // not in a row
      {{kDear, 1, kDear, kDear}, false},  // in a row later
      {{kDear, kDear, 1, 1, 1}, false},   // dear for good
      {{5'000'000, 3'000'000}, false},    // as a cold host gives
  };
  for (const auto& c : cases) {
    HugePageJudge judge;
    for (int64_t fault : c.faults) judge.saw_fault(fault);
    EXPECT_EQ(judge.cheap(), c.cheap) << ::testing::PrintToString(c.faults);
  }
}

uint8_t byte_at(size_t i) { return static_cast<uint8_t>(i * 131 % 251 + 1); }

void fill(void* p, size_t from, size_t to) {
  auto* bytes = static_cast<uint8_t*>(p);
  for (size_t i = from; i < to; ++i) bytes[i] = byte_at(i);
}

size_t wrong_bytes(const void* p, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(p);
  size_t wrong = 0;
  for (size_t i = 0; i < size; ++i) wrong += bytes[i] != byte_at(i);
  return wrong;
}

using LargeAllocation = PageChoice;
INSTANTIATE_PAGE_CHOICES(LargeAllocation);

// Growing from malloc's sizes past a huge page and on by remapping, at
// sizes on and off the page boundaries: every byte written before each step
// comes along, and a fresh allocation's bytes are writable to its end.
TEST_P(LargeAllocation, KeepsItsBytesAsItGrows) {
  constexpr size_t kMiB = size_t{1} << 20;
  const size_t sizes[] = {4096,          kMiB,         2 * kMiB - 1,
                          2 * kMiB,      2 * kMiB + 1, 5 * kMiB + 4096,
                          9 * kMiB + 17, 16 * kMiB};
  void* p = nullptr;
  size_t size = 0;
  for (size_t next : sizes) {
    p = reallocate_large(p, size, next);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(wrong_bytes(p, size), 0u) << size << " -> " << next;
    fill(p, size, next);
    size = next;
  }
  EXPECT_EQ(wrong_bytes(p, size), 0u);
  free_large(p, size);

  for (Access access : {Access::kRandom, Access::kSequential}) {
    for (size_t bytes : sizes) {
      void* fresh = allocate_large(bytes, access);
      // A mapping that starts elsewhere takes small pages at its ends,
      // and one of two huge pages' length none at all.
      if (bytes >= mapped_from()) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh) % (2 * kMiB), 0u) << bytes;
      }
      fill(fresh, 0, bytes);
      EXPECT_EQ(wrong_bytes(fresh, bytes), 0u) << bytes;
      free_large(fresh, bytes);
    }
  }
}

// The judgement may turn while an array grows: its pages are then chosen
// anew, and it must still move by remapping (advice given to a part of a
// mapping would split it, and mremap() refuses to move what is not one
// mapping). A mapping split all the same is copied instead.
TEST(LargeAllocation, GrowsAcrossAChangeOfJudgement) {
  constexpr size_t kMiB = size_t{1} << 20;
  void* p = nullptr;
  size_t size = 0;
  bool cheap = true;
  for (size_t next : {2 * kMiB, 6 * kMiB, 10 * kMiB, 14 * kMiB, 30 * kMiB}) {
    judge_huge_pages_for_testing(cheap);
    p = reallocate_large(p, size, next);
    EXPECT_EQ(wrong_bytes(p, size), 0u) << size << " -> " << next;
    fill(p, size, next);
    size = next;
    cheap = !cheap;
  }
  judge_huge_pages_for_testing(true);
#ifdef MADV_NOHUGEPAGE
  // Two mappings where there was one.
  madvise(static_cast<char*>(p) + 2 * kMiB, 2 * kMiB, MADV_NOHUGEPAGE);
#endif
  p = reallocate_large(p, size, 40 * kMiB);
  EXPECT_EQ(wrong_bytes(p, size), 0u);
  free_large(p, 40 * kMiB);
}

}  // namespace
}  // namespace stblc
