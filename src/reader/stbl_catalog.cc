/*
 * Searches the borrowed tables in the order they were added and stops at the first one holding the
 * key.
 */
#include "reader/stbl_catalog.h"

#include "format/hash_key.h"

namespace stblc {

std::optional<StblCatalog::Found> StblCatalog::find(uint64_t key_hash) const {
  for (size_t i = 0; i < tables_.size(); ++i) {
    if (const std::optional<StblRecord> record = tables_[i]->find(key_hash)) {
      // A later table is reached only when every earlier one lacks the key.
      return Found{tables_[i], i, *record};
    }
  }
  return std::nullopt;
}

std::optional<StblCatalog::Found> StblCatalog::find_key(
    std::string_view key) const {
  return find(hash_key(key));
}

}  // namespace stblc
