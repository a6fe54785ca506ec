/*
 * Streams an STBL file to a ByteSink through one buffer. The constructor stages the header,
 * reserve() takes each record's 12-byte head whole, and the text follows in pieces as large as the
 * room left, while flush() hands full buffers to the sink. A sink failure sets failed_, which
 * stays set, so every later flush(), add() and finish() returns false. Exactly entry_count records
 * must be added before finish() writes the last bytes.
 */
#include "format/stbl_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "format/little_endian.h"
#include "format/stbl_format.h"

namespace stblc {
namespace {

// 256 KiB is the most a large file's buffer holds between writes to the sink.
constexpr size_t kBufferSize = size_t{1} << 18;

}  // namespace

void widen_to_units(const uint8_t* text, size_t n, uint8_t* out) {
  // Plain indexed loop over distinct uint8_t arrays: compilers vectorise it.
  for (size_t i = 0; i < n; ++i) {
    const uint16_t unit = unit_of_byte(text[i]);
    out[2 * i] = static_cast<uint8_t>(unit);
    out[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
  }
}

// For example, 2 records of 5 units in all take 17 + 2 * 12 + 5 * 2 = 51 bytes.
uint64_t StblWriter::file_size(uint64_t entries, uint64_t units) {
  return stbl::kHeaderSize + entries * stbl::kRecordHeaderSize +
         units * stbl::kUnitSize;
}

StblWriter::StblWriter(ByteSink& sink, uint32_t entry_count, uint64_t file_size)
    : sink_(sink),
      // A small file gets a buffer of its own size: nothing to clear or map.
      capacity_(static_cast<size_t>(std::min<uint64_t>(
          kBufferSize, std::max<uint64_t>(file_size, stbl::kHeaderSize)))),
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(capacity_)),
      entries_left_(entry_count) {
  sink_.expect(file_size);
  // Invariant: the buffer holds a header or a record head whole.
  assert(capacity_ >= stbl::kHeaderSize &&
         capacity_ >= stbl::kRecordHeaderSize);
  uint8_t* header = buffer_.get();
  std::fill_n(header, stbl::kHeaderSize, 0);
  std::copy_n(stbl::kMagic, sizeof stbl::kMagic, header + stbl::kMagicOffset);
  header[stbl::kVersionOffset] = stbl::kVersion;
  put_u32le(header + stbl::kEntryCountOffset, entry_count);
  // The header only stays in the buffer here; it reaches the sink with the first flush.
  commit(stbl::kHeaderSize);
}

uint8_t* StblWriter::reserve(size_t size) {
  assert(size <= capacity_);
  // Null only when the flush fails; after a good flush the buffer is empty, and the assert above
  // makes capacity_ cover size.
  if (room() < size && !flush()) return nullptr;
  return buffer_.get() + used_;
}

bool StblWriter::flush() {
  if (failed_) return false;
  if (used_ && !sink_.write(buffer_.get(), used_)) failed_ = true;
  // The buffer is emptied even on failure, so later reserves find room, yet failed_ keeps them
  // returning false.
  used_ = 0;
  return !failed_;
}

inline bool StblWriter::add_head(uint64_t key_hash, uint32_t length) {
  assert(entries_left_ > 0);  // no more records than the header counts
  --entries_left_;
  uint8_t* record = reserve(stbl::kRecordHeaderSize);
  if (!record) return false;
  put_u64le(record + stbl::kRecordKeyHashOffset, key_hash);
  put_u32le(record + stbl::kRecordLengthOffset, length);
  commit(stbl::kRecordHeaderSize);
  return true;
}

bool StblWriter::add(uint64_t key_hash, const uint8_t* text, uint32_t length,
                     const ByteUnits& units) {
  if (!add_head(key_hash, length)) return false;
  // This is compared by address. Only the default table takes the vectorised widen_to_units(),
  // which gives the same units as that table; any other table, such as windows-1252, is looked up
  // byte by byte.
  const bool plain = &units == &byte_units(Encoding::kBytes);
  // A long text is widened in pieces that fit the buffer.
  size_t left = length;
  while (left) {
    if (room() < stbl::kUnitSize && !flush()) return false;
    // With 5 bytes of room, n is 2 units; a room of 0 or 1 byte was flushed just above.
    const size_t n = std::min(left, room() / stbl::kUnitSize);
    uint8_t* out = buffer_.get() + used_;
    if (plain) {
      widen_to_units(text, n, out);
    } else {
      for (size_t i = 0; i < n; ++i) put_u16le(out + 2 * i, units[text[i]]);
    }
    commit(n * stbl::kUnitSize);
    text += n;
    left -= n;
  }
  return !failed_;
}

bool StblWriter::add_units(uint64_t key_hash, const uint8_t* units,
                           uint32_t length) {
  if (!add_head(key_hash, length)) return false;
  size_t left = size_t{length} * stbl::kUnitSize;
  while (left) {
    if (room() < stbl::kUnitSize && !flush()) return false;
    // The byte count is rounded down to whole units, so a room of 7 copies 6 bytes and a unit's
    // two bytes never straddle a flush.
    const size_t n = std::min(left, room() / stbl::kUnitSize * stbl::kUnitSize);
    std::memcpy(buffer_.get() + used_, units, n);
    commit(n);
    units += n;
    left -= n;
  }
  return !failed_;
}

bool StblWriter::finish() {
  assert(entries_left_ == 0);  // as many records as the header counts
  return flush();
}

}  // namespace stblc
