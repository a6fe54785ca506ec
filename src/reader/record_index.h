// The reader's index from key hashes to 32-bit values that locate their
// records (where a record starts, or its position in the file). Not
// installed: StblReader uses it.
//
// Constraints. A table is indexed each time it is opened, and a program
// opens its tables at start-up: building the index is most of what
// opening costs beyond reading the file, and its memory stays for the
// reader's life. At a million entries the file itself is about 90 MB; the
// reader may keep at most 16 bytes per entry beside it. Lookups of
// existing and of missing keys must each touch as few cache lines as can
// be, and the key hashes come from files anyone may have written.
//
// Measurements (1M multilingual entries, 89 MB, two cores; CPU time of a
// process that opens the table mapped; `cat` of the file takes 14 ms).
// The compiler's growing index (format/hash_index.h: power-of-two slots,
// at most half full) beside a 24-byte record per entry took 40 bytes per
// entry and 85 ms. Slots allocated once and filled as the file is walked,
// each key's slot fetched 8 to 32 keys ahead, took 30 ns a key: more than
// the walk itself (15 ms). A page fault for each 4 KiB of the arrays
// filled cost another 10 ms.
//
// Design. The entry count is in the header and the file's size bounds it,
// so the slots are allocated once, never grown: count * 7/5 slots (at most
// 5/7 full), 8 bytes each, 11.2 bytes per entry, in groups of eight that
// are each one cache line. A hash's 128-bit product with the number of
// groups picks its home group (the multiply-shift range reduction Daniel
// Lemire described in "Fast Random Integer Generation in an Interval",
// 2019; the count need not be a power of two). A group fills from its
// first slot, and a key goes to the first group from its home on that has
// a free slot: a search reads a group to its first free slot and stops
// there, mostly within one cache line. A slot holds the value and 24 bits
// of the seeded mix (format/seeded_mix.h) as a tag, so that a search
// seldom reads the file for a key that is not the one sought. The caller
// knows how to read the key hash of a value (hash_at). The reader stores
// where each record starts, so that a hit goes from its slot to the file
// (two cache misses, where a position would need a third to learn the
// offset); a later record has a larger value.
//
// At a million entries a hit took 1,000 ns with the growing index and 24-
// byte records, 870 with single slots probed in turn and 750 with groups
// (lookup and conversion to UTF-8, bench/run-peers, CPU time). A missing
// key took 180 to 220 ns at a load of one half, 250 to 330 with single
// slots at 5/7, and 210 to 215 with groups: a load of 5/7 is what 16 bytes
// an entry allow beside the 4-byte list of record starts; at one half the
// groups' misses took 180 to 200 ns. A search that branched on each slot
// it read kept the next lookup waiting (the branch waits on the group's
// line and goes either way); reading the group whole, with one branch,
// took a missing key from 308 to 243 ns and a hit from 788 to 765, where
// the reader before the groups took 238 and 847 (medians of 7 runs in
// turn, one session).
//
// Filling: as the walk gives each key, stage() puts it in the bucket of
// its home group (2^8 groups, 16 KiB: in the cache at once), and finish()
// adds the buckets in group order, so that slots fill from first to last
// rather than at random. The mix is seeded, so a writer cannot crowd a
// bucket; a bucket that fills up all the same keeps its other keys apart
// until the buckets are added, which is slower, never wrong (the order of
// adding does not change what a lookup finds). Small tables skip the buckets. A
// bucket's keys wait in its own groups (16 KiB: 2,048 keys of 8 bytes, as many
// as its slots), and finish() takes them out before it adds keys there: staging
// in an array of its own took 8.4 MB more of new pages at a million entries,
// and an open took 57.6 ms where it now takes 53.9 (CPU medians of 15,
// mapped; 76.5 against 73.7 copied). A staged key takes 8 bytes (its tag is 24
// bits so that its home fits beside it, where 12 bytes with a 32-bit tag were
// written and read again), and a count of the slots used in each group spares
// the adding its search for a free slot, whose branches went each way at
// random: adding took 13 ns a key, now 6, and an open of the 160 MB table
// (mapped, CPU time, the median of 15) 47 ms, now 39; `cat` took 16.
//
// Staging writes to 700 buckets at once at a million entries, a line of
// each at a time: more than the processor tracks, so each line was read
// from memory before it was written, and the walk waited on those writes
// (45% of its samples). Each bucket now gathers its keys in a line of its
// own, which stays in the cache, and writes each line whole once it is
// full, past the cache (non-temporal stores) where the processor has them:
// the software write-combining buffers that Jan Wassenberg and Peter
// Sanders described in "Engineering a Multi-core Radix Sort" (Euro-Par
// 2011). An open took 39.4 to 41.0 ms, now 33.9 to 36.6 (mapped; copied
// 71.7, now 63.5; CPU medians of 15 and 9 alternating runs in two
// sessions, `cat` 21.3 to 22.1).

#ifndef STBLC_READER_RECORD_INDEX_H_
#define STBLC_READER_RECORD_INDEX_H_

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "format/page_array.h"
#include "format/prefetch.h"
#include "format/seeded_mix.h"

namespace stblc {

class RecordIndex {
 public:
  static constexpr uint32_t kAbsent = 0xFFFFFFFFu;

  // How a bucket's staged keys reach its groups, a cache line at a time:
  // through the cache, or streamed past it (SSE2's non-temporal stores)
  // where the processor has them. Both give the same index; tests run
  // each.
  enum class LineWriting { kCached, kStreaming };
  static constexpr bool kCanStream =
#if defined(__SSE2__)
      true;
#else
      false;
#endif
  static constexpr LineWriting kBestLineWriting =
      kCanStream ? LineWriting::kStreaming : LineWriting::kCached;
  static std::vector<LineWriting> line_writings() {
    if (kCanStream) return {LineWriting::kCached, LineWriting::kStreaming};
    return {LineWriting::kCached};
  }

  // Allocates the slots for up to `count` values, all free, and the
  // buckets that stage them (room for `bucket_room` keys each; 0: an
  // eighth more than a bucket's share, which only tests change). Throws
  // std::bad_alloc when the memory is not there.
  void reserve(size_t count, size_t bucket_room = 0,
               LineWriting writing = kBestLineWriting) {
    assert(writing == LineWriting::kCached || kCanStream);
    *this = RecordIndex();
    mix_.seed();
    writing_ = writing;
    groups_ = (count + count * 2 / 5) / kGroup + 1;
    size_t allocated = groups_;
    if (groups_ >= kStagedFrom && groups_ <= UINT32_MAX) {
      // Each bucket stages its keys in its own groups, so these are whole.
      buckets_ = (groups_ >> kBucketShift) + 1;
      allocated = buckets_ << kBucketShift;
      const size_t mean = (count << kBucketShift) / groups_;
      room_ = std::min(bucket_room ? bucket_room : mean + mean / 8 + 64,
                       kBucketRoom);
      fill_ = PageArray<uint32_t>(buckets_, PageRounding::kWhole);
      // A line for each bucket, from a cache line's start.
      lines_ = PageArray<Staged>((buckets_ + 1) * kGroup, PageRounding::kWhole);
      const auto at = reinterpret_cast<uintptr_t>(lines_.get());
      first_line_ = lines_.get() + (-at % kGroupBytes) / sizeof(Staged);
    }
    // Groups start at cache lines (the allocation has a group to spare).
    slots_ = PageArray<Slot>((allocated + 1) * kGroup, PageRounding::kKept);
    const auto address = reinterpret_cast<uintptr_t>(slots_.get());
    first_ = slots_.get() + (-address % kGroupBytes) / sizeof(Slot);
    allocated_ = allocated;
    limit_ = count;
    used_ = PageArray<uint8_t>(groups_, PageRounding::kWhole);
  }
  // For tests, after reserve(): a key hash's bits are its mix, so that
  // its low 24 bits are its tag and its top bits pick its home group.
  void use_identity_mix_for_testing() { mix_.be_identity_for_testing(); }

  // Bytes kept for lookups.
  size_t memory() const { return slots_ ? (allocated_ + 1) * kGroupBytes : 0; }

  // Starts loading the home group of key_hash into the cache.
  void prefetch(uint64_t key_hash) const {
    if (groups_) prefetch_memory(group(home(mix_(key_hash))));
  }

  // The value of key_hash, or kAbsent. hash_at(value) gives the key hash
  // of a value.
  template <typename HashAt>
  uint32_t find(uint64_t key_hash, const HashAt& hash_at) const {
    if (!groups_) return kAbsent;
    const uint64_t mixed = mix_(key_hash);
    const uint32_t tag = tag_of(mixed);
    for (size_t g = home(mixed);; g = next(g)) {
      // The whole group at once, without a branch on each slot: a branch
      // that waits on the group's line from memory and goes either way
      // keeps the next lookup from starting until the line is there.
      const Slot* slots = group(g);
      unsigned same = 0;
      unsigned used = 0;
      for (unsigned k = 0; k < kGroup; ++k) {
        same |= unsigned{slots[k].tag == tag} << k;
        used |= unsigned{slots[k].value_plus_one != 0} << k;
      }
      for (same &= used; same; same &= same - 1) {
        const uint32_t value = slots[std::countr_zero(same)].value_plus_one - 1;
        if (hash_at(value) == key_hash) return value;
      }
      // A group fills from its first slot: a free one ends the search.
      if (used != kFullGroup) return kAbsent;
    }
  }

  // Adds `value`, whose key hash is key_hash, now or at finish(). Values
  // must differ (below kAbsent).
  template <typename HashAt>
  void stage(uint64_t key_hash, uint32_t value, const HashAt& hash_at) {
    assert(value != kAbsent);
    assert(staged_count_ < limit_);  // reserve() made room for it
    ++staged_count_;
    const uint64_t mixed = mix_(key_hash);
    const size_t h = home(mixed);
    if (!buckets_) {
      add(h, tag_of(mixed), value, hash_at);
      return;
    }
    const size_t bucket = h >> kBucketShift;
    if (fill_[bucket] < room_) {
      const auto within = static_cast<uint32_t>(h & (kBucketGroups - 1));
      const uint32_t n = fill_[bucket]++;
      Staged* line = first_line_ + bucket * kGroup;
      line[n % kGroup] = Staged{within << kTagBits | tag_of(mixed), value};
      if (n % kGroup == kGroup - 1) {
        write_line(staged_in(bucket) + (n + 1 - kGroup), line);
      }
    } else {
      // The slots hold staged keys until finish(): a key whose bucket is
      // full waits there too.
      late_.push_back({static_cast<uint32_t>(h), tag_of(mixed), value});
    }
  }

  // Adds what stage() kept back and frees the buckets. A key hash staged
  // twice is indexed once: returns the larger value of such a pair (the
  // lowest, where there are several) and in *earlier the other, or
  // kAbsent.
  template <typename HashAt>
  uint32_t finish(const HashAt& hash_at, uint32_t* earlier) {
    if (buckets_) {
#if defined(__SSE2__)
      // Streaming stores are weakly ordered: fenced before they are read,
      // as after any.
      if (writing_ == LineWriting::kStreaming) _mm_sfence();
#endif
      // A bucket's keys are taken out of its groups before they are
      // cleared: its own, before the bucket before it adds keys that run
      // on into them. The keys of the buckets up to b fill no more than
      // the groups up to b + 1: a bucket stages at most as many keys as
      // its groups have slots.
      auto keys = std::make_unique_for_overwrite<Staged[]>(2 * kBucketRoom);
      Staged* current = keys.get();
      Staged* following = current + kBucketRoom;
      take_out(0, current);
      for (size_t bucket = 0; bucket < buckets_; ++bucket) {
        if (bucket + 1 < buckets_) take_out(bucket + 1, following);
        const size_t first = bucket << kBucketShift;
        for (uint32_t i = 0; i < fill_[bucket]; ++i) {
          const uint32_t within_tag = current[i].within_tag;
          add(first + (within_tag >> kTagBits), within_tag & kTagMask,
              current[i].value, hash_at);
          assert(reached_ < std::min((bucket + 2) << kBucketShift, groups_));
        }
        std::swap(current, following);
      }
      for (const Late& late : late_) {
        add(late.home, late.tag, late.value, hash_at);
      }
      late_ = {};
      fill_.reset();
      lines_.reset();
    }
    used_.reset();
    *earlier = earlier_;
    return twice_;
  }

 private:
  struct Slot {
    uint32_t tag;
    uint32_t value_plus_one;  // 0: free
  };
  static_assert(sizeof(Slot) * 8 == 64);
  // A staged key: its home group within its bucket above its tag, and its
  // value. Eight bytes: staging writes and reads them all once.
  struct Staged {
    uint32_t within_tag;
    uint32_t value;
  };
  static_assert(sizeof(Staged) == sizeof(Slot));
  // A key staged after its bucket was full.
  struct Late {
    uint32_t home, tag, value;
  };
  // g++ and clang have it; -Wpedantic is told it is meant.
  __extension__ typedef unsigned __int128 Product;

  // A group of slots is a cache line.
  static constexpr size_t kGroup = 8;
  static constexpr size_t kGroupBytes = 64;
  static constexpr unsigned kFullGroup = (1u << kGroup) - 1;
  // A bucket covers 2^8 groups (16 KiB); tables of fewer than 2^13 groups
  // fit the cache whole and are filled directly.
  static constexpr int kBucketShift = 8;
  static constexpr size_t kBucketGroups = size_t{1} << kBucketShift;
  // Tags are 24 bits, so that a staged key's home fits beside its tag; a
  // search reads the file for a key that is not the one sought about once
  // in 16M slots compared.
  static constexpr int kTagBits = 32 - kBucketShift;
  // A bucket's keys are staged in its own groups: as many as they have
  // slots.
  static constexpr size_t kBucketRoom = kBucketGroups * kGroup;
  static constexpr uint32_t kTagMask = (uint32_t{1} << kTagBits) - 1;
  static constexpr size_t kStagedFrom = size_t{1} << 13;

  static uint32_t tag_of(uint64_t mixed) {
    return static_cast<uint32_t>(mixed) & kTagMask;
  }
  // The home group.
  size_t home(uint64_t mixed) const {
    return static_cast<size_t>((static_cast<Product>(mixed) * groups_) >> 64);
  }
  size_t next(size_t g) const { return g + 1 == groups_ ? 0 : g + 1; }
  Slot* group(size_t g) const { return first_ + g * kGroup; }
  // Where a bucket's keys wait, in its groups.
  Staged* staged_in(size_t bucket) const {
    return reinterpret_cast<Staged*>(group(bucket << kBucketShift));
  }
  // Writes a bucket's line of eight staged keys to its groups, at `to`.
  void write_line(Staged* to, const Staged* line) const {
#if defined(__SSE2__)
    if (writing_ == LineWriting::kStreaming) {
      auto* out = reinterpret_cast<__m128i*>(to);
      const auto* in = reinterpret_cast<const __m128i*>(line);
      for (int k = 0; k < 4; ++k) _mm_stream_si128(out + k, in[k]);
      return;
    }
#endif
    std::memcpy(static_cast<void*>(to), line, kGroupBytes);
  }
  // Copies a bucket's staged keys to `keys` and frees its groups (past
  // its staged keys they were never written): its whole lines from
  // there, the rest from its line.
  void take_out(size_t bucket, Staged* keys) {
    Staged* staged = staged_in(bucket);
    const uint32_t whole = fill_[bucket] / kGroup * kGroup;
    std::memcpy(keys, staged, whole * sizeof(Staged));
    std::memcpy(keys + whole, first_line_ + bucket * kGroup,
                (fill_[bucket] - whole) * sizeof(Staged));
    std::memset(static_cast<void*>(staged), 0, fill_[bucket] * sizeof(Staged));
  }

  // Puts `value` in the first free slot from its home group on, unless a
  // slot on the way holds its key hash: then the pair is noted, larger
  // value first, and nothing added. used_ counts each group's slots, so
  // that neither the free slot nor a tag that matches is searched for
  // slot by slot: branches taken at random cost more than the rest. (The
  // count taken from the slots themselves, as find() does, made an open
  // 8% slower: 50.7 against 46.8 ms, 21 runs.)
  template <typename HashAt>
  void add(size_t home, uint32_t tag, uint32_t value, const HashAt& hash_at) {
    for (size_t g = home;; g = next(g)) {
      Slot* slots = group(g);
      const unsigned used = used_[g];
      unsigned same = 0;
      for (unsigned k = 0; k < kGroup; ++k) {
        same |= unsigned{slots[k].tag == tag} << k;
      }
      same &= (1u << used) - 1;
      if (same) [[unlikely]] {
        if (twice(slots, same, value, hash_at)) return;
      }
      if (used < kGroup) {
        slots[used] = Slot{tag, value + 1};
        used_[g] = static_cast<uint8_t>(used + 1);
#ifndef NDEBUG
        reached_ = g < home ? 0 : g;  // a wrap reaches finished groups
#endif
        return;
      }
    }
  }

  // Whether a slot of `same` (a mask of the group's slots whose tag is
  // value's) holds value's key hash; if so notes the pair.
  template <typename HashAt>
  bool twice(const Slot* slots, unsigned same, uint32_t value,
             const HashAt& hash_at) {
    for (unsigned k = 0; k < kGroup; ++k) {
      if (!(same >> k & 1)) continue;
      const uint32_t other = slots[k].value_plus_one - 1;
      if (hash_at(other) != hash_at(value)) continue;
      const uint32_t later = std::max(other, value);
      if (later < twice_) {
        twice_ = later;
        earlier_ = std::min(other, value);
      }
      return true;
    }
    return false;
  }

  SeededMix mix_;
  PageArray<Slot> slots_;
  Slot* first_ = nullptr;    // the first group, in slots_
  size_t groups_ = 0;        // 0 before reserve()
  size_t limit_ = 0;         // values reserve() made room for
  size_t staged_count_ = 0;  // values given to stage()
  // The buckets, while staging: fill_[b] keys of bucket b wait in its
  // groups (staged_in), and late_ those that found it full.
  PageArray<uint32_t> fill_;
  // Each bucket's keys since its last whole line, at first_line_ + 8 * b.
  PageArray<Staged> lines_;
  Staged* first_line_ = nullptr;
  LineWriting writing_ = kBestLineWriting;
  std::vector<Late> late_;
  size_t allocated_ = 0;  // groups in slots_, past its first cache line
#ifndef NDEBUG
  size_t reached_ = 0;  // the group that the last key added went to
#endif
  // Slots used in each group, while the index is built.
  PageArray<uint8_t> used_;
  size_t buckets_ = 0;
  size_t room_ = 0;
  uint32_t twice_ = kAbsent;  // the pair of values with one key hash
  uint32_t earlier_ = 0;
};

}  // namespace stblc

#endif  // STBLC_READER_RECORD_INDEX_H_
