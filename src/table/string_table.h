// StringTable: the compiled texts of one run, keyed by the 64-bit hash of
// their keys, in the order in which each key hash first arrived, written
// out as an STBL file (stbl_writer.h).
//
// Failures are values: add() returns an AddStatus naming a limit of the
// format that the text would break, write() returns false once the sink
// has failed. Memory exhaustion is left to operator new and its
// new-handler (std::bad_alloc where none is set).
//
// Each entry remembers where its text came from and a second hash of its
// key, so that a replacement can tell a key given again from a different
// key whose hash happens to be equal.

#ifndef STBLC_TABLE_STRING_TABLE_H_
#define STBLC_TABLE_STRING_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/byte_sink.h"
#include "format/hash_index.h"
#include "format/hash_key.h"
#include "format/stbl_format.h"
#include "format/stbl_writer.h"
#include "format/text_encoding.h"
#include "table/growing_array.h"
#include "table/large_allocator.h"
#include "table/page_supply.h"

namespace stblc {

// Where a text came from: the input's position among the inputs, and the
// line and column (from 1) of its pair's <KEY>. Line and column saturate.
struct Origin {
  uint32_t file = 0;
  uint32_t line = 0;
  uint32_t column = 0;
};

// One compiled text. Where its encoding gives one unit per byte, the table
// keeps the text's source bytes and converts them only while writing,
// which halves its memory; UTF-8 texts are kept decoded.
struct StringEntry {
  uint64_t key_hash;
  uint64_t key_check;   // second hash of the key (see hash_key_twice)
  const uint8_t* text;  // owned by the table: `length` source bytes, or
                        // `length` units, little-endian, for UTF-8
  uint32_t length;      // UTF-16 units in the file
  Origin origin;
};

enum class AddStatus : uint8_t {
  kAdded,           // a new key hash, appended after the others
  kReplaced,        // the key hash was there: its text replaced in place
  kTextTooLong,     // the text has more units than a length field holds
  kTooManyEntries,  // a new entry would not fit the entry count field
  kInvalidText,     // not valid in the table's encoding (UTF-8)
};

struct AddResult {
  AddStatus status;
  // For kReplaced: where the replaced text came from, and whether it was
  // stored under the same key (false: a different key, equal key hash).
  Origin previous = {};
  bool same_key = true;
  // For kInvalidText: where in the text, and how many bytes show it.
  Utf8Error invalid = {};
};

class StringTable {
 public:
  // Texts are converted by `encoding`. max_entries lowers the entry limit
  // below the format's, for tests.
  explicit StringTable(uint64_t max_entries = stbl::kMaxEntries,
                       Encoding encoding = Encoding::kBytes);
  ~StringTable();
  StringTable(const StringTable&) = delete;
  StringTable& operator=(const StringTable&) = delete;

  // Stores the text under hash_key(key), or replaces the text already
  // stored under that hash, keeping the entry's position. Copies the text.
  AddResult add(std::string_view key, std::string_view text,
                Origin origin = {});

  Encoding encoding() const { return encoding_; }
  uint32_t count() const { return static_cast<uint32_t>(entries_.size()); }
  std::span<const StringEntry> entries() const { return entries_.span(); }
  // The entry stored under key_hash, or null.
  const StringEntry* find(uint64_t key_hash) const;

  // The size of the STBL file that write() writes.
  uint64_t file_size() const;

  // Writes the whole table as an STBL file. Returns false as soon as the
  // sink fails.
  bool write(ByteSink& sink) const;

 private:
  friend class HashedAdder;  // adds keys hashed elsewhere, fetching ahead
  // utf8: count_utf8_units(text), where known already (UTF-8 tables).
  AddResult add_hashed(const KeyHashes& key, std::string_view text,
                       Origin origin, const Utf8Count* utf8 = nullptr);

  // The key hash at a position, as the index asks for it.
  auto hash_at_fn() const {
    return [this](uint32_t position) { return entries_[position].key_hash; };
  }
  // Room for size bytes, followed by `slack` bytes that a writer may
  // overwrite (the next text's, or none's).
  uint8_t* allocate_text(size_t size, size_t slack = 0);

  uint64_t max_entries_;
  Encoding encoding_;
  GrowingArray<StringEntry> entries_;
  HashIndex<LargeAllocator<uint64_t>> index_;  // key hash to position

  // Texts live in large blocks; a replaced text's bytes are reused when the
  // new text fits them, otherwise left unused until the table goes.
  struct Block {
    uint8_t* bytes;
    size_t size;
  };
  std::vector<Block> blocks_;
  uint64_t text_bytes_ = 0;  // the lengths of the entries' texts, summed
  uint8_t* block_free_ = nullptr;
  size_t block_left_ = 0;
  // Whole blocks allocated, until a large table starts supply_.
  size_t whole_blocks_ = 0;
  std::unique_ptr<PageSupply> supply_;
};

}  // namespace stblc

#endif  // STBLC_TABLE_STRING_TABLE_H_
