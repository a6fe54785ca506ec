// An allocator for the table's big arrays. Allocations of 2 MiB or more are
// mapped directly, from a huge page's boundary; smaller ones go to the
// ordinary allocator. Failure is
// handled as operator new handles it: the new-handler is called if there
// is one, else std::bad_alloc thrown.
//
// Transparent huge pages: one page fault and one TLB entry cover 2 MiB
// instead of 4 KiB. The index, probed at random, always asks for them. The
// arrays filled and read in order (entries, texts) gain little from the
// TLB, and a huge page is cheap only while the system has one at hand: on
// a virtual machine whose host takes back the memory the guest leaves free,
// the first touch of a huge page cost 2 to 5 ms of CPU (the host backs it
// first) against 0.1 to 0.3 ms for one freed moments before, and 0.6 to
// 0.8 ms for the same 2 MiB as small pages either way. So those arrays ask
// for huge pages while the faults show them cheap: the first huge page of
// each new stretch is touched at once and timed by the thread's CPU clock
// (preemption does not count), and after two dear ones in a row
// (HugePageJudge) the rest of the run takes small pages for them.

#ifndef STBLC_TABLE_LARGE_ALLOCATOR_H_
#define STBLC_TABLE_LARGE_ALLOCATOR_H_

#include <cstddef>
#include <cstdint>
#include <new>

namespace stblc {

// Fails as operator new does: through the new-handler, if one is set, else
// by throwing std::bad_alloc.
[[noreturn]] void fail_allocation();

// How an allocation's bytes are used, which decides its pages.
enum class Access {
  kRandom,      // probed at random: huge pages always asked for
  kSequential,  // filled and read in order: huge pages while they are cheap
};

// Allocations of this many bytes or more are mapped, from a huge page's
// boundary (none where built without huge pages).
size_t mapped_from();

void* allocate_large(size_t bytes, Access access = Access::kRandom);
// As allocate_large(), but null where the memory is not there: for a
// thread that must not fail (nor call the new-handler) on its account.
void* allocate_large_or_null(size_t bytes, Access access);
void free_large(void* p, size_t bytes);
// Makes a kSequential allocation of old_bytes (null when 0) new_bytes long,
// keeping its first old_bytes. Large ones are moved by remapping, not
// copied.
void* reallocate_large(void* p, size_t old_bytes, size_t new_bytes);

// Judges from the first touches of huge pages whether they still come
// cheap. Two dear faults in a row make them dear for good: one may be a
// stray interrupt, and a run that met the host's slow path once meets it
// for most of what it still allocates.
class HugePageJudge {
 public:
  // Above this, small pages fill the same 2 MiB for less.
  static constexpr int64_t kDearFaultNs = 1'000'000;

  bool cheap() const { return cheap_; }
  // A huge page's first touch took cpu_ns of the thread's CPU time.
  void saw_fault(int64_t cpu_ns) {
    dear_in_a_row_ = cpu_ns > kDearFaultNs ? dear_in_a_row_ + 1 : 0;
    if (dear_in_a_row_ >= 2) cheap_ = false;
  }

 private:
  int dear_in_a_row_ = 0;
  bool cheap_ = true;
};

// For tests: kSequential allocations from now on ask for huge pages (and
// time their faults) or not, as if the faults had shown them cheap or
// dear.
void judge_huge_pages_for_testing(bool cheap);

template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) fail_allocation();
    return static_cast<T*>(allocate_large(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) { free_large(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};

}  // namespace stblc

#endif  // STBLC_TABLE_LARGE_ALLOCATOR_H_
