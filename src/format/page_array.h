// Memory for large arrays written once, zeroed: a file copied into memory,
// and the reader's index, list of record starts and the keys staged while
// the index fills. Not installed.
//
// Constraints. Opening a table writes these once (the file, and 20 MB or
// so at a million entries), and every page is new. On the virtual
// machines tables are opened on, a page fault costs about 3 us. malloc's
// blocks start 16 bytes into a page, so only the whole 2 MiB pages inside
// them took huge pages: the 4 KiB pages at the arrays' ends cost 2,100
// faults, 6 ms of a 45 ms open, and reading a 160 MB file into such a
// block took 50 to 290 ms (100 without huge pages), against 30 to 40 into
// memory that starts at a huge page.
//
// Design. An array of 2 MiB or more is mapped on its own, starting at a
// 2 MiB boundary, and asks for huge pages: all of it but the last,
// partial huge page comes in 2 MiB faults. A temporary array (kWhole)
// rounds its length up to whole huge pages, which costs some memory for a
// moment and no faults. Smaller arrays come from calloc. Failure fails as
// operator new does: through the new-handler, else std::bad_alloc.

#ifndef STBLC_FORMAT_PAGE_ARRAY_H_
#define STBLC_FORMAT_PAGE_ARRAY_H_

#include <cstddef>
#include <memory>
#include <new>

namespace stblc {

enum class PageRounding {
  kKept,   // kept for the reader's life: no more memory than asked for
  kWhole,  // freed soon: its end rounded up to a huge page too
};

// Maps `length` bytes (a multiple of 4 KiB) of fresh, zeroed memory that
// start at a huge page's boundary (munmap() frees them); null where the
// system refuses. A mapping that starts elsewhere takes small pages at its
// ends, and one two huge pages long or less takes none.
void* map_from_huge_page(size_t length);

// `bytes` zeroed bytes; free_pages() frees them, given the same arguments.
void* allocate_pages(size_t bytes, PageRounding rounding);
void free_pages(void* p, size_t bytes, PageRounding rounding);

// An array of `count` zeroed T (trivial types only) freed with its owner.
template <typename T>
class PageArray {
 public:
  PageArray() = default;
  PageArray(size_t count, PageRounding rounding)
      : data_(static_cast<T*>(allocate_pages(count * sizeof(T), rounding)),
              Free{count * sizeof(T), rounding}) {}
  T* get() const { return data_.get(); }
  T& operator[](size_t i) const { return data_.get()[i]; }
  explicit operator bool() const { return data_ != nullptr; }
  void reset() { data_.reset(); }

 private:
  struct Free {
    size_t bytes = 0;
    PageRounding rounding = PageRounding::kKept;
    void operator()(T* p) const { free_pages(p, bytes, rounding); }
  };
  std::unique_ptr<T[], Free> data_;
};

// For std::vector: kept arrays, zeroed before the vector writes them.
template <typename T>
struct PageAllocator {
  using value_type = T;
  PageAllocator() = default;
  template <typename U>
  PageAllocator(const PageAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(allocate_pages(n * sizeof(T), PageRounding::kKept));
  }
  void deallocate(T* p, size_t n) {
    free_pages(p, n * sizeof(T), PageRounding::kKept);
  }
  friend bool operator==(const PageAllocator&, const PageAllocator&) {
    return true;
  }
};

}  // namespace stblc

#endif  // STBLC_FORMAT_PAGE_ARRAY_H_
