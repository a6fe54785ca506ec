#include "table/page_supply.h"

#include <system_error>

#include "table/large_allocator.h"

namespace stblc {

PageSupply::PageSupply(size_t block_size, size_t ahead)
    : block_size_(block_size), ahead_(ahead) {
  ready_.reserve(ahead_);
  try {
    thread_ = std::thread(&PageSupply::run, this);
  } catch (const std::system_error&) {
    // No thread: take() gives nothing.
  }
}

PageSupply::~PageSupply() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  room_.notify_all();
  if (thread_.joinable()) thread_.join();
  for (void* block : ready_) free_large(block, block_size_);
}

void* PageSupply::take() {
  void* block = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (ready_.empty()) return nullptr;
    // Oldest first is no better: all are alike.
    block = ready_.back();
    ready_.pop_back();
  }
  room_.notify_all();
  return block;
}

void PageSupply::run() {
  constexpr size_t kPage = 4096;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [this] { return stop_ || ready_.size() < ahead_; });
      if (stop_) return;
    }
    void* block = allocate_large_or_null(block_size_, Access::kSequential);
    if (!block) return;  // the table allocates its own
    // Writing a byte of each page faults it in; the table writes them all
    // before it reads any.
    auto* bytes = static_cast<volatile char*>(block);
    for (size_t at = 0; at < block_size_; at += kPage) bytes[at] = 0;
    std::lock_guard lock(mutex_);
    if (stop_) {
      free_large(block, block_size_);
      return;
    }
    ready_.push_back(block);
  }
}

}  // namespace stblc
