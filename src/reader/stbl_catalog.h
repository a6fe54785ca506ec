// Several tables in order of preference (for example de_AT, de, en): a
// lookup gives the text of the first table that has the key, and which
// table that was, so that a program can log the texts that fell back.

#ifndef STBLC_READER_STBL_CATALOG_H_
#define STBLC_READER_STBL_CATALOG_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "stbl_reader.h"

namespace stblc {

class StblCatalog {
 public:
  // Borrowed: the table must outlive the catalog, or its use of it.
  void add(const StblReader& table) { tables_.push_back(&table); }
  size_t size() const { return tables_.size(); }

  struct Found {
    const StblReader* table;
    size_t table_index;  // its position in the catalog, from 0
    StblRecord record;
  };
  // Missing from every table: nullopt.
  std::optional<Found> find(uint64_t key_hash) const;
  std::optional<Found> find_key(std::string_view key) const;

 private:
  std::vector<const StblReader*> tables_;
};

}  // namespace stblc

#endif  // STBLC_READER_STBL_CATALOG_H_
