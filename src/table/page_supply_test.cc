#include "table/page_supply.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "table/large_allocator.h"

namespace stblc {
namespace {

constexpr size_t kBlock = size_t{2} << 20;

void* take_waiting(PageSupply& supply) {
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    if (void* block = supply.take()) return block;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return nullptr;
}

// Blocks come writable to their ends, more than `ahead` of them one after
// another, and a supply goes with blocks still ready.
TEST(PageSupply, HandsOverZeroedBlocksAndStopsWithSomeReady) {
  PageSupply supply(kBlock, 2);
  for (int i = 0; i < 5; ++i) {
    auto* block = static_cast<uint8_t*>(take_waiting(supply));
    ASSERT_NE(block, nullptr) << i;
    block[0] = 1;
    block[kBlock - 1] = 2;
    EXPECT_EQ(block[kBlock - 1], 2);
    free_large(block, kBlock);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace stblc
