#include "format/page_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace stblc {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Every size on both sides of the mapped ones comes zeroed and writable
// to its last byte; mapped ones start at a huge page, which is what they
// are for.
TEST(PageArray, ZeroedWritableAndAlignedWhereMapped) {
  for (const PageRounding rounding :
       {PageRounding::kKept, PageRounding::kWhole}) {
    for (const size_t size : {size_t{1}, size_t{4097}, kHugePage - 1, kHugePage,
                              kHugePage + 1, 3 * kHugePage + 5}) {
      PageArray<uint8_t> array(size, rounding);
      ASSERT_TRUE(array) << size;
      EXPECT_EQ(array[0], 0) << size;
      EXPECT_EQ(array[size - 1], 0) << size;
      array[0] = 1;
      array[size - 1] = 2;
      EXPECT_EQ(array[size - 1], 2) << size;
      if (size >= kHugePage) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(array.get()) % kHugePage, 0u)
            << size;
      }
    }
  }
}

// A vector that grows across the mapped size moves its elements over.
TEST(PageArray, VectorsGrowThroughIt) {
  std::vector<uint32_t, PageAllocator<uint32_t>> list;
  for (uint32_t i = 0; i < kHugePage; ++i) list.push_back(i);
  for (uint32_t i = 0; i < kHugePage; i += 4099) ASSERT_EQ(list[i], i);
  EXPECT_EQ(list.back(), kHugePage - 1);
}

}  // namespace
}  // namespace stblc
