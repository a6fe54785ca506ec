#include "table/large_allocator.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace stblc {
namespace {

// Built with STBLC_HUGE_PAGES=OFF (to measure what they buy), every
// allocation goes to malloc and growing copies.
#ifdef STBLC_NO_HUGE_PAGES
constexpr size_t kHugePage = static_cast<size_t>(-1);
#else
constexpr size_t kHugePage = size_t{2} << 20;
#endif

void prefer_huge_pages(void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  madvise(p, bytes, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace

void fail_allocation() {
  if (const std::new_handler handler = std::get_new_handler()) handler();
  throw std::bad_alloc();
}

void* allocate_large(size_t bytes) {
  if (bytes < kHugePage) {
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    fail_allocation();
  }
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) fail_allocation();
  prefer_huge_pages(p, bytes);
  return p;
}

void* reallocate_large(void* p, size_t old_bytes, size_t new_bytes) {
#ifdef MREMAP_MAYMOVE
  if (old_bytes >= kHugePage && new_bytes >= kHugePage) {
    void* moved = mremap(p, old_bytes, new_bytes, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) fail_allocation();
    prefer_huge_pages(moved, new_bytes);
    return moved;
  }
#endif
  void* fresh = allocate_large(new_bytes);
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
