#include "table/large_allocator.h"

#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "format/page_array.h"

namespace stblc {
namespace {

// Built with STBLC_HUGE_PAGES=OFF (to measure what they buy), every
// allocation goes to malloc and growing copies.
#ifdef STBLC_NO_HUGE_PAGES
constexpr size_t kHugePage = static_cast<size_t>(-1);
#else
constexpr size_t kHugePage = size_t{2} << 20;
#endif
constexpr size_t kSmallPage = 4096;

// What the huge page faults of this process have shown so far. Touched once
// per 2 MiB at most: a lock costs nothing that shows.
std::mutex g_judge_mutex;
HugePageJudge g_judge;

bool huge_pages_cheap() {
  std::lock_guard<std::mutex> lock(g_judge_mutex);
  return g_judge.cheap();
}

int64_t thread_cpu_ns() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Advice is only a hint: where the system refuses it, nothing changes.
void advise(char* p, size_t bytes, int advice) {
  if (bytes) madvise(p, bytes, advice);
}

void prefer_huge_pages(void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  advise(static_cast<char*>(p), bytes, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

// Chooses the pages of a kSequential mapping of `bytes` whose bytes from
// `fresh` on have not been touched yet (see the header). The advice always
// covers the whole mapping: advice for a part splits the mapping in two,
// which mremap() then refuses to move (pages already faulted keep their
// size either way).
void choose_sequential_pages(void* mapping, size_t fresh, size_t bytes) {
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
  char* const p = static_cast<char*>(mapping);
  fresh = (fresh + kSmallPage - 1) / kSmallPage * kSmallPage;
  if (fresh >= bytes) return;
  if (!huge_pages_cheap()) {
    advise(p, bytes, MADV_NOHUGEPAGE);
    return;
  }
  advise(p, bytes, MADV_HUGEPAGE);
  // The first whole huge page among the fresh bytes, touched now and timed.
  const auto start = reinterpret_cast<uintptr_t>(p + fresh);
  const uintptr_t first = (start + kHugePage - 1) / kHugePage * kHugePage;
  const auto end = reinterpret_cast<uintptr_t>(p) + bytes;
  if (first + kHugePage > end) return;
  const int64_t before = thread_cpu_ns();
  *reinterpret_cast<volatile char*>(first) = 0;  // a fresh page holds zeros
  const int64_t cost = thread_cpu_ns() - before;
  bool cheap;
  {
    std::lock_guard<std::mutex> lock(g_judge_mutex);
    g_judge.saw_fault(cost);
    cheap = g_judge.cheap();
  }
  if (!cheap) advise(p, bytes, MADV_NOHUGEPAGE);
#else
  (void)mapping;
  (void)fresh;
  (void)bytes;
#endif
}

// A text block of 2 MiB mapped wherever mmap() put it spans two huge
// pages' frames and never took a huge page.
void* map_fresh(size_t bytes) {
  const size_t length = (bytes + kSmallPage - 1) / kSmallPage * kSmallPage;
  return length < bytes ? nullptr : map_from_huge_page(length);
}

}  // namespace

void fail_allocation() {
  if (const std::new_handler handler = std::get_new_handler()) handler();
  throw std::bad_alloc();
}

void judge_huge_pages_for_testing(bool cheap) {
  std::lock_guard<std::mutex> lock(g_judge_mutex);
  g_judge = HugePageJudge();
  if (!cheap) {
    g_judge.saw_fault(std::numeric_limits<int64_t>::max());
    g_judge.saw_fault(std::numeric_limits<int64_t>::max());
  }
}

size_t mapped_from() { return kHugePage; }

void* allocate_large(size_t bytes, Access access) {
  void* p = allocate_large_or_null(bytes, access);
  if (!p) fail_allocation();
  return p;
}

void* allocate_large_or_null(size_t bytes, Access access) {
  if (bytes < kHugePage) return std::malloc(bytes ? bytes : 1);
  void* p = map_fresh(bytes);
  if (!p) return nullptr;
  if (access == Access::kSequential) {
    choose_sequential_pages(p, 0, bytes);
  } else {
    prefer_huge_pages(p, bytes);
  }
  return p;
}

void* reallocate_large(void* p, size_t old_bytes, size_t new_bytes) {
#ifdef MREMAP_MAYMOVE
  if (old_bytes >= kHugePage && new_bytes >= kHugePage) {
    // Where the system will not move the mapping (it is not one mapping
    // any more, or there is no room), it is copied as a small one is.
    void* moved = mremap(p, old_bytes, new_bytes, MREMAP_MAYMOVE);
    if (moved != MAP_FAILED) {
      choose_sequential_pages(moved, old_bytes, new_bytes);
      return moved;
    }
  }
#endif
  void* fresh = allocate_large(new_bytes, Access::kSequential);
  if (old_bytes) {
    std::memcpy(fresh, p, std::min(old_bytes, new_bytes));
    free_large(p, old_bytes);
  }
  return fresh;
}

void free_large(void* p, size_t bytes) {
  if (bytes < kHugePage) {
    std::free(p);
  } else {
    munmap(p, bytes);
  }
}

}  // namespace stblc
