#include "format/page_array.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace stblc {
namespace {

constexpr size_t kSmallPage = size_t{4} << 10;
constexpr size_t kHugePage = size_t{2} << 20;

size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }

bool mapped(size_t bytes) { return bytes >= kHugePage; }

size_t mapped_length(size_t bytes, PageRounding rounding) {
  return round_up(bytes,
                  rounding == PageRounding::kWhole ? kHugePage : kSmallPage);
}

// Fresh pages from a huge page's boundary, asking for huge pages; null
// where that cannot be done.
void* map_aligned(size_t bytes, PageRounding rounding) {
  const size_t length = mapped_length(bytes, rounding);
  if (length < bytes) return nullptr;
  void* p = map_from_huge_page(length);
  // Only a hint: nothing changes where it is refused.
  if (p) madvise(p, length, MADV_HUGEPAGE);
  return p;
}

}  // namespace

void* map_from_huge_page(size_t length) {
  if (length > SIZE_MAX - kHugePage) return nullptr;
  // A huge page more than needed, then trimmed at both ends.
  void* area = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(area);
  const uintptr_t aligned = round_up(start, kHugePage);
  if (aligned > start) munmap(area, aligned - start);
  const uintptr_t end = start + length + kHugePage;
  if (end > aligned + length) {
    munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  }
  return reinterpret_cast<void*>(aligned);
}

void* allocate_pages(size_t bytes, PageRounding rounding) {
  for (;;) {
    void* p = mapped(bytes) ? map_aligned(bytes, rounding)
                            : std::calloc(bytes ? bytes : 1, 1);
    if (p) return p;
    // As operator new does: the new-handler (which may free memory, or
    // end the program) and another try, or std::bad_alloc.
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void free_pages(void* p, size_t bytes, PageRounding rounding) {
  if (!p) return;
  if (mapped(bytes)) {
    munmap(p, mapped_length(bytes, rounding));
  } else {
    std::free(p);
  }
}

}  // namespace stblc
