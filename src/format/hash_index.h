// An open-addressed hash index from 64-bit key hashes to positions in an
// array that the caller keeps (0, 1, 2, ...), for lookups in O(1) on
// average. The index holds no hashes of its own: it asks the caller for the
// hash at a position when it must compare. A slot keeps the top half of the
// mixed hash, which both decides the slot and filters the comparisons: a
// probe seldom touches the caller's array, and growing reads the old slots
// in order instead of the caller's array at random. Cannot fail but as its
// Allocator fails when it grows.
//
// Key hashes come from files and sources that anyone may have written, so
// the slot of a hash must not be predictable. With the fixed mix this
// index once had (hash * 0x9E3779B97F4A7C15, invertible), hashes chosen
// as the inverse times 1, 2, 3, ... all shared one home slot and one tag:
// opening a table of 160,000 of them took 31 to 34 s instead of 6.5 ms.
// Each index therefore draws a seed and an odd multiplier from getrandom()
// when it first allocates its slots, and mixes a hash as the two halves of
// the 128-bit product (hash ^ seed) * multiplier, XORed (the folded
// multiply of Vladimir Makarov's MUM hash, 2016, also at the heart of Wang
// Yi's wyhash): every bit of the hash reaches the top bits that pick the
// slot, the mix is not linear, and without the two secrets a writer cannot
// choose hashes that share a slot.
// Seed and multiplier are per index, not per process: a library keeps no
// global state, and the index never decides an order (tables are written
// in the caller's order), so output is the same on every run. Where
// getrandom() gives nothing, the clock and the index's address stand in:
// weaker, but still unknown to whoever wrote the file.
//
// Measured (bench/lookups.cc BM_OpenCrafted, bench/components.cc
// BM_HashIndexCrafted; CPU time, medians): a table of those 160,000 hashes
// opens in 6.9 ms against 6.4 ms for random hashes. Probe runs stay as for
// random hashes also for dense, shifted and grid-shaped hash sets (longest
// run 0 to 19 slots at a load of 0.31). The mix costs about 1 ns a lookup
// (BM_FindCpp 9.4-9.9 -> 10.4-10.9 ns); a 64-bit finalizer of two
// multiplications cost 2.4 ns and spread no better. A bounded probe with a
// fallback was not needed: with the secrets unknown, long runs are as rare
// as for random hashes. The slot tag still holds the mixed hash's top 32
// bits, so growing by tags stays exact.

#ifndef STBLC_FORMAT_HASH_INDEX_H_
#define STBLC_FORMAT_HASH_INDEX_H_

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "format/prefetch.h"
#include "format/seeded_mix.h"

namespace stblc {

// kTagged false leaves the tag out of the slots, so that every probe
// compares the caller's hashes: only for the benchmark that measures what
// the tags buy.
template <typename Allocator = std::allocator<uint64_t>, bool kTagged = true>
class HashIndex {
 public:
  static constexpr uint32_t kAbsent = 0xFFFFFFFFu;

  // The position stored for key_hash, or kAbsent. hash_at(position) gives
  // the key hash of a position.
  template <typename HashAt>
  uint32_t find(uint64_t key_hash, const HashAt& hash_at) const {
    if (slots_.empty()) return kAbsent;
    return position_in(slot_for(key_hash, hash_at));
  }

  // Records that position holds key_hash, which must not be in the index
  // yet; count is the number of positions in use, this one included.
  template <typename HashAt>
  void insert(uint64_t key_hash, uint32_t position, size_t count,
              const HashAt& hash_at) {
    // A load factor of at most one half keeps probe runs short.
    if (count * 2 > slots_.size()) grow(count, hash_at);
    Slot& slot = slots_[slot_for(key_hash, hash_at)];
    assert(slot.position_plus_one == 0);  // key_hash was not there yet
    if constexpr (kTagged) {
      slot = Slot{tag_of(mixed(key_hash)), position + 1};
    } else {
      slot = Slot{position + 1};
    }
  }

  // The position that key_hash probably has, judged by the slots alone
  // (the caller's array is not asked), or kAbsent: to fetch the caller's
  // entry ahead of a find() that will compare it.
  uint32_t likely_position(uint64_t key_hash) const {
    if (slots_.empty()) return kAbsent;
    return position_in(probe(key_hash, [](uint32_t) { return true; }));
  }

  // The most filled slots in a row: no probe takes more steps. For tests
  // and benchmarks of crafted hashes.
  size_t longest_run() const {
    size_t longest = 0;
    size_t run = 0;
    // Twice round, for a run that wraps past the last slot.
    for (size_t i = 0; i < 2 * slots_.size(); ++i) {
      run = slots_[i & (slots_.size() - 1)].position_plus_one ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    return std::min(longest, slots_.size());
  }

  // Starts loading key_hash's first slot into the cache.
  void prefetch(uint64_t key_hash) const {
    if (!slots_.empty()) prefetch_memory(&slots_[home_slot(mixed(key_hash))]);
  }

 private:
  struct TaggedSlot {
    uint32_t tag;                // top half of the mixed hash
    uint32_t position_plus_one;  // 0: free
  };
  struct UntaggedSlot {
    uint32_t position_plus_one;  // 0: free
  };
  using Slot = std::conditional_t<kTagged, TaggedSlot, UntaggedSlot>;
  static constexpr size_t kMinSlots = 1024;
  // The seeded mix (see the top of this file and format/seeded_mix.h). FNV's
  // low bits depend mostly on a key's last byte: the product spreads every
  // bit of the hash over the top bits, which pick the slot and make the
  // tag.
  uint64_t mixed(uint64_t key_hash) const { return mix_(key_hash); }
  static uint32_t tag_of(uint64_t mixed_hash) {
    return static_cast<uint32_t>(mixed_hash >> 32);
  }
  size_t home_slot(uint64_t mixed_hash) const {
    return static_cast<size_t>(mixed_hash >> shift_);
  }

  // The home slot of a tagged slot's hash, when the tag holds all its bits.
  size_t tag_home(const Slot& slot) const {
    if constexpr (kTagged) {
      return slot.tag >> (shift_ - 32);
    } else {
      assert(false);  // an untagged slot's home needs its hash
      return 0;
    }
  }

  uint32_t position_in(size_t slot) const {
    const uint32_t stored = slots_[slot].position_plus_one;
    return stored ? stored - 1 : kAbsent;
  }

  // The slot holding key_hash, or the free slot where it would go.
  template <typename HashAt>
  size_t slot_for(uint64_t key_hash, const HashAt& hash_at) const {
    return probe(key_hash, [&](uint32_t position) {
      return hash_at(position) == key_hash;
    });
  }
  // The first slot from key_hash's home that is free, or whose tag is
  // key_hash's and whose position `matches`.
  template <typename Matches>
  size_t probe(uint64_t key_hash, const Matches& matches) const {
    const size_t mask = slots_.size() - 1;
    const uint64_t mix = mixed(key_hash);
    [[maybe_unused]] const uint32_t tag = tag_of(mix);
    for (size_t i = home_slot(mix);; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.position_plus_one == 0) return i;
      if constexpr (kTagged) {
        if (slot.tag != tag) continue;
      }
      if (matches(slot.position_plus_one - 1)) return i;
    }
  }

  template <typename HashAt>
  void grow(size_t count, const HashAt& hash_at) {
    // The seed is fixed before the first slot is filled, and kept: the
    // tags of the old slots stay valid below.
    if (slots_.empty()) mix_.seed();
    size_t size = slots_.empty() ? kMinSlots : slots_.size();
    while (count * 2 > size) size *= 2;
    std::vector<Slot, SlotAllocator> old(size, Slot{});
    old.swap(slots_);  // slots_ is now the larger array, all free
    shift_ = 64 - std::countr_zero(size);
    const size_t mask = size - 1;
    // Up to 2^32 slots the tag holds every bit of the home slot. Taken in
    // slot order, the old slots then land in nearly ascending new slots.
    const bool tag_decides = kTagged && shift_ >= 32;
    for (const Slot& slot : old) {
      if (slot.position_plus_one == 0) continue;
      size_t i = tag_decides
                     ? tag_home(slot)
                     : home_slot(mixed(hash_at(slot.position_plus_one - 1)));
      while (slots_[i].position_plus_one != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  using SlotAllocator =
      typename std::allocator_traits<Allocator>::template rebind_alloc<Slot>;
  std::vector<Slot, SlotAllocator> slots_;
  int shift_ = 64;
  SeededMix mix_;
};

}  // namespace stblc

#endif  // STBLC_FORMAT_HASH_INDEX_H_
