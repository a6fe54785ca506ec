// HashedAdder: the scanner's way of adding to a StringTable at speed. Keys
// arrive hashed (the hashing runs ahead, on another thread for a large
// source), and the index slot and entry a key will touch can be fetched
// into the cache a few keys before it is added. What is added is the same
// as StringTable::add() would add.

#ifndef STBLC_TABLE_HASHED_ADDER_H_
#define STBLC_TABLE_HASHED_ADDER_H_

#include <cstdint>
#include <string_view>

#include "format/hash_key.h"
#include "format/prefetch.h"
#include "table/string_table.h"

namespace stblc {

class HashedAdder {
 public:
  explicit HashedAdder(StringTable& table) : table_(table) {}

  // StringTable::add() of a key whose hashes are given; in a UTF-8 table,
  // of a text whose count_utf8_units() is given too.
  AddResult add(const KeyHashes& key, std::string_view text, Origin origin,
                const Utf8Count& utf8) {
    return table_.add_hashed(key, text, origin, &utf8);
  }
  const StringEntry* find(uint64_t key_hash) const {
    return table_.find(key_hash);
  }

  // Starts loading the index slot of key_hash into the cache.
  void prefetch_slot(uint64_t key_hash) const {
    table_.index_.prefetch(key_hash);
  }
  // Once that slot has arrived: starts loading the entry that key_hash
  // probably has, which adding a key given again will replace.
  void prefetch_entry(uint64_t key_hash) const {
    const uint32_t position = table_.index_.likely_position(key_hash);
    if (position != table_.index_.kAbsent) {
      prefetch_memory(&table_.entries_[position]);
    }
  }

 private:
  StringTable& table_;
};

}  // namespace stblc

#endif  // STBLC_TABLE_HASHED_ADDER_H_
