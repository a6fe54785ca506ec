// The seeded mix that turns a 64-bit key hash from a file into the bits an
// index picks its slot and tag from. Key hashes come from files anyone may
// have written, so where a hash lands must not be predictable: each mix
// draws a seed and an odd multiplier from getrandom() and mixes a hash as
// the two halves of the 128-bit product (hash ^ seed) * multiplier, XORed
// (the folded multiply of Vladimir Makarov's MUM hash, 2016, also at the
// heart of Wang Yi's wyhash). Every bit of the hash reaches the top bits,
// the mix is not linear, and without the two secrets a writer cannot
// choose hashes that share a slot. See format/hash_index.h for what a
// fixed mix allowed and what this one costs.
//
// The secrets belong to one index, not to the process: a library keeps no
// global state. Where getrandom() gives nothing, the clock and the mix's
// address stand in: weaker, but still unknown to whoever wrote the file.

#ifndef STBLC_FORMAT_SEEDED_MIX_H_
#define STBLC_FORMAT_SEEDED_MIX_H_

#include <sys/random.h>
#include <time.h>

#include <cstdint>

namespace stblc {

class SeededMix {
 public:
  // Unseeded until seed() is called: mixes, but predictably.
  SeededMix() = default;

  // Draws the secrets; never fails.
  void seed() {
    seed_ = fresh();
    // Odd, and with its top bit set: every bit of a hash reaches both
    // halves of the product.
    multiplier_ = fresh() | 0x8000000000000001u;
  }

  // For tests that choose where keys go: from now on the mix gives each
  // key hash back as it is.
  void be_identity_for_testing() {
    seed_ = 0;
    multiplier_ = 1;
  }

  uint64_t operator()(uint64_t key_hash) const {
    const Product product =
        static_cast<Product>(key_hash ^ seed_) * multiplier_;
    return static_cast<uint64_t>(product >> 64) ^
           static_cast<uint64_t>(product);
  }

 private:
  // g++ and clang have it; -Wpedantic is told it is meant.
  __extension__ typedef unsigned __int128 Product;

  uint64_t fresh() const {
    uint64_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) ==
        static_cast<ssize_t>(sizeof value)) {
      return value;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (static_cast<uint64_t>(now.tv_sec) << 30) ^
           static_cast<uint64_t>(now.tv_nsec) ^
           reinterpret_cast<uintptr_t>(this) * 0x9E3779B97F4A7C15u;
  }

  uint64_t seed_ = 0;
  uint64_t multiplier_ = 0x9E3779B97F4A7C15u;
};

}  // namespace stblc

#endif  // STBLC_FORMAT_SEEDED_MIX_H_
