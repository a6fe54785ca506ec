// Blocks of memory whose pages are faulted in ahead, on a thread of their
// own, for a table that fills them on another.
//
// Constraints. Compiling a million multilingual texts in UTF-8 fills 160
// MB of text blocks, every page of them new: the kernel clears each page
// at its first touch, and the thread that adds texts paid for it (12% of
// a run's samples on that thread, which had 75% of them; the thread that
// finds the pairs had 20%). Measured, the 1M UTF-8 run with the blocks
// faulted in on a third thread against without (wall time, per-round
// ratios, medians of 9 to 11 alternating rounds in three sessions): two
// blocks ahead 0.84, 0.93 and 1.03, for 4 MiB more at the peak; four
// ahead 0.89, 0.94 and 0.89, for 8 MiB more. The output is unchanged.
//
// Design. A thread keeps up to `ahead` blocks ready, each allocated as the
// table allocates its own and written once a page; take() hands one over,
// or nothing when none is ready (the caller then allocates as before, so
// that the supply only ever saves time). The thread allocates nothing else
// and never fails the run: where memory is not there it stops. Blocks not
// taken are freed with the supply.

#ifndef STBLC_TABLE_PAGE_SUPPLY_H_
#define STBLC_TABLE_PAGE_SUPPLY_H_

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace stblc {

class PageSupply {
 public:
  // Starts the thread, unless the system will not start one (then take()
  // gives nothing).
  PageSupply(size_t block_size, size_t ahead);
  ~PageSupply();
  PageSupply(const PageSupply&) = delete;
  PageSupply& operator=(const PageSupply&) = delete;

  // A block of block_size bytes, as allocate_large() gives them, its pages
  // in; null when none is ready. Freed with free_large(p, block_size).
  void* take();

 private:
  void run();

  const size_t block_size_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::vector<void*> ready_;  // capacity `ahead`, reserved before the thread
  size_t ahead_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace stblc

#endif  // STBLC_TABLE_PAGE_SUPPLY_H_
