// Reading STBL files (format in stbl_format.h): validates a whole file and
// gives its entries in file order, lookup by key or by key hash in O(1) on
// average, and each text as UTF-16 units or as UTF-8.
//
// The reader keeps the file's bytes, where each record starts and an index
// from key hashes to records: at most 16 bytes per entry beside the file
// (see reader/record_index.h). Records are read from the file as they are
// asked for. units() gives a text without copying it; utf16(),
// utf16_into() and utf8() copy or convert it.
//
// open() reads the file into memory once: what the reader gives stays as
// it was when opened, whatever happens to the file afterwards (truncated,
// rewritten in place, removed). To take up a new version of a table, open
// it in a second reader, swap the readers, and let the old one go; writers
// should replace a table by renaming a new file over it, as stblc does.
// open_mapped() maps the file instead (see there).
//
// Failures are values: open() and parse() return false, error() names the
// byte offset and what was wrong and error_kind() which kind of failure it
// was. A flaw that does not stop the file from being read (non-zero
// reserved bytes) is kept in warnings(). Whatever the bytes, the reader
// never reads outside them and never allocates more than their size
// justifies; a pipe or device is read only as far as its header and
// records describe, and a bounded way past the last record. Running out of
// memory throws std::bad_alloc, as operator new does. The reader installs
// no signal handlers and keeps no global state.

#ifndef STBLC_READER_STBL_READER_H_
#define STBLC_READER_STBL_READER_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stblc {

// One record of the file, as read from it.
struct StblRecord {
  uint64_t key_hash;
  uint32_t length;      // UTF-16 units
  size_t units_offset;  // where the units start in the file
  friend bool operator==(const StblRecord&, const StblRecord&) = default;
};

// A record's text as the file holds it, not copied: `length` UTF-16 units,
// little-endian, at `bytes` (which may be unaligned), valid while the
// reader lives.
struct StblUnits {
  const uint8_t* bytes;
  uint32_t length;
  char16_t operator[](size_t i) const {
    return static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
};

// A problem at a byte offset of the file.
struct StblIssue {
  size_t offset;
  std::string message;
};

class StblReader;

// The records in file order, each read from the file as it is asked for: a
// view, valid while its reader lives and is not opened again.
class StblRecordList {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = StblRecord;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = StblRecord;
    Iterator() = default;
    StblRecord operator*() const;
    Iterator& operator++() {
      ++position_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++position_;
      return before;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    friend class StblRecordList;
    Iterator(const StblReader* reader, uint32_t position)
        : reader_(reader), position_(position) {}
    const StblReader* reader_ = nullptr;
    uint32_t position_ = 0;
  };

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  StblRecord operator[](size_t position) const;
  Iterator begin() const { return {reader_, 0}; }
  Iterator end() const { return {reader_, size_}; }

 private:
  friend class StblReader;
  StblRecordList(const StblReader* reader, uint32_t size)
      : reader_(reader), size_(size) {}
  const StblReader* reader_;
  uint32_t size_;
};

class StblReader {
 public:
  StblReader();
  ~StblReader();
  StblReader(StblReader&&) noexcept;
  StblReader& operator=(StblReader&&) noexcept;

  enum class ErrorKind {
    kNone,
    kCannotRead,  // the file could not be opened or read: nothing validated
    kInvalid,     // the bytes are not a sound table (an empty file too)
  };

  // Reads the file at path (any readable file, pipes too) into memory and
  // validates it.
  bool open(const std::string& path);
  // As open(), but a regular file is mapped, not copied: less memory and a
  // quicker open for a large table. The rule that comes with it: the file
  // must not be truncated or rewritten in place while the reader lives.
  // If it is, reading its texts raises SIGBUS, which kills the process
  // (the library does not catch it), or gives the new bytes unvalidated.
  bool open_mapped(const std::string& path);
  // Validates bytes that the caller keeps alive as long as the reader.
  bool parse(std::span<const uint8_t> bytes);

  // Why open() or parse() failed; the offset is 0 when the file could not
  // be read at all.
  const StblIssue& error() const;
  ErrorKind error_kind() const;  // kNone after a success
  const std::vector<StblIssue>& warnings() const;

  uint8_t version() const;
  uint32_t entry_count() const;
  size_t file_size() const;
  // The records in file order, and the one at a position (from 0, below
  // entry_count()).
  StblRecordList records() const { return {this, count_}; }
  StblRecord record(uint32_t position) const {
    assert(position < count_);
    const size_t offset =
        half_offsets_ ? kFirstRecord + 2 * size_t{half_offsets_[position]}
                      : offsets_[position];
    return {get_u64(bytes_ + offset), get_u32(bytes_ + offset + 8),
            offset + 12};
  }

  // The record of a key (through hash_key, so ASCII capitals and small
  // letters find the same text) or of a key hash; nullopt if there is
  // none.
  std::optional<StblRecord> find_key(std::string_view key) const;
  std::optional<StblRecord> find(uint64_t key_hash) const;
  // The position of the record of a key hash; nullopt if there is none.
  // It takes a binary search beside find(): a caller that marks the
  // records it found can mark their units_offset / 2 instead.
  std::optional<uint32_t> position_of(uint64_t key_hash) const;
  // A hint that find(key_hash) comes soon: its memory starts loading. For
  // many lookups in a row, given some lookups ahead.
  void prefetch(uint64_t key_hash) const;
  // What the reader keeps beside the file's bytes (its index and record
  // list), in bytes.
  size_t index_memory() const;

  // The record's text as UTF-16 units, and as UTF-8: surrogate pairs are
  // combined, an unpaired surrogate becomes U+FFFD.
  StblUnits units(const StblRecord& record) const {
    return {bytes_ + record.units_offset, record.length};
  }
  std::u16string utf16(const StblRecord& record) const;
  std::string utf8(const StblRecord& record) const;
  // utf16() into a string the caller reuses, which keeps its capacity.
  void utf16_into(const StblRecord& record, std::u16string* units) const;

 private:
  bool open_path(const std::string& path, bool mapped);

  void set_view();
  static constexpr size_t kFirstRecord = 17;  // the header's size
  static uint32_t get_u32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
           uint32_t{p[3]} << 24;
  }
  static uint64_t get_u64(const uint8_t* p) {
    return get_u32(p) | uint64_t{get_u32(p + 4)} << 32;
  }

  struct Impl;
  std::unique_ptr<Impl> impl_;
  // For units() and record() inline: the file's bytes, and where each
  // record starts, as (offset - 17) / 2 while that fits 32 bits (records
  // are an even number of bytes long), else as the offset.
  const uint8_t* bytes_ = nullptr;
  const uint32_t* half_offsets_ = nullptr;
  const uint64_t* offsets_ = nullptr;
  uint32_t count_ = 0;
};

inline StblRecord StblRecordList::operator[](size_t position) const {
  assert(position < size_);
  return reader_->record(static_cast<uint32_t>(position));
}

inline StblRecord StblRecordList::Iterator::operator*() const {
  return reader_->record(position_);
}

}  // namespace stblc

#endif  // STBLC_READER_STBL_READER_H_
