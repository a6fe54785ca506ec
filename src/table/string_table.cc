#include "table/string_table.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "format/hash_key.h"
#include "format/prefetch.h"
#include "format/stbl_writer.h"

namespace stblc {
namespace {

// Blocks grow from small, for small tables, to one huge page.
constexpr size_t kFirstTextBlock = size_t{64} << 10;
constexpr size_t kTextBlockSize = size_t{2} << 20;
// Texts larger than this get a block of their own, so that a block's tail
// is never wasted on a big one.
constexpr size_t kOwnBlockThreshold = kTextBlockSize / 4;
// A table that has filled this many whole blocks is large: the pages of
// its next blocks are faulted in on a thread of their own, this many ahead
// (table/page_supply.h).
constexpr size_t kSupplyFrom = 4;
constexpr size_t kSupplyAhead = 2;

}  // namespace

StringTable::StringTable(uint64_t max_entries, Encoding encoding)
    : max_entries_(max_entries), encoding_(encoding) {}

StringTable::~StringTable() {
  for (const Block& block : blocks_) free_large(block.bytes, block.size);
}

const StringEntry* StringTable::find(uint64_t key_hash) const {
  const uint32_t position = index_.find(key_hash, hash_at_fn());
  return position == index_.kAbsent ? nullptr : &entries_[position];
}

uint8_t* StringTable::allocate_text(size_t size, size_t slack) {
  auto new_block = [this](size_t block_size) {
    blocks_.push_back(Block{nullptr, 0});  // first, so nothing can leak
    void* supplied = nullptr;
    if (block_size == kTextBlockSize) {
      if (!supply_ && ++whole_blocks_ >= kSupplyFrom) {
        supply_ = std::make_unique<PageSupply>(kTextBlockSize, kSupplyAhead);
      }
      if (supply_) supplied = supply_->take();
    }
    blocks_.back() =
        Block{static_cast<uint8_t*>(
                  supplied ? supplied
                           : allocate_large(block_size, Access::kSequential)),
              block_size};
    return blocks_.back().bytes;
  };
  if (size > kOwnBlockThreshold) return new_block(size + slack);
  if (size + slack > block_left_) {
    const size_t shift = std::min<size_t>(blocks_.size(), 5);
    block_left_ = std::max(size + slack,
                           std::min(kTextBlockSize, kFirstTextBlock << shift));
    block_free_ = new_block(block_left_);
  }
  uint8_t* text = block_free_;
  block_free_ += size;
  block_left_ -= size;
  return text;
}

AddResult StringTable::add(std::string_view key, std::string_view text,
                           Origin origin) {
  return add_hashed(hash_key_twice(key), text, origin);
}

AddResult StringTable::add_hashed(const KeyHashes& key, std::string_view text,
                                  Origin origin, const Utf8Count* utf8) {
  // The text's units, and the bytes that hold them.
  uint64_t units = text.size();
  if (!one_unit_per_byte(encoding_)) {
    const Utf8Count count = utf8 ? *utf8 : count_utf8_units(text);
    if (count.error) {
      AddResult invalid{AddStatus::kInvalidText};
      invalid.invalid = *count.error;
      return invalid;
    }
    units = count.units;
  }
  if (units > stbl::kMaxLength) return {AddStatus::kTextTooLong};
  const auto length = static_cast<uint32_t>(units);
  const size_t size = one_unit_per_byte(encoding_) ? units : 2 * units;
  const uint64_t key_hash = key.key_hash;
  auto store = [&](uint8_t* bytes) {
    if (!one_unit_per_byte(encoding_)) {
      [[maybe_unused]] size_t written;
      decode_utf8(text, bytes, units, &written);
      assert(written == units);
    } else if (size) {
      std::memcpy(bytes, text.data(), size);
    }
    return bytes;
  };
  // New room for the text's units, and for a decoder's last wide stores.
  auto store_new = [&] {
    if (one_unit_per_byte(encoding_)) return store(allocate_text(size));
    uint8_t* bytes = allocate_text(size, kDecodeSlack);
    decode_utf8_with_slack(text, bytes, units);
    return bytes;
  };

  const uint32_t position = index_.find(key_hash, hash_at_fn());
  if (position != index_.kAbsent) {
    StringEntry& entry = entries_[position];
    // The old bytes belong to this entry alone, so a text no longer than
    // them can take their place.
    uint8_t* bytes = length <= entry.length
                         ? store(const_cast<uint8_t*>(entry.text))
                         : store_new();
    const AddResult result{AddStatus::kReplaced, entry.origin,
                           entry.key_check == key.check};
    text_bytes_ = text_bytes_ - entry.length + length;
    entry = StringEntry{key_hash, key.check, bytes, length, origin};
    return result;
  }

  if (entries_.size() >= max_entries_) return {AddStatus::kTooManyEntries};
  uint8_t* bytes = store_new();
  entries_.push_back(StringEntry{key_hash, key.check, bytes, length, origin});
  text_bytes_ += length;
  index_.insert(key_hash, static_cast<uint32_t>(entries_.size() - 1),
                entries_.size(), hash_at_fn());
  return {AddStatus::kAdded};
}

uint64_t StringTable::file_size() const {
  return StblWriter::file_size(count(), text_bytes_);
}

bool StringTable::write(ByteSink& sink) const {
  // A replaced text may lie anywhere: fetching texts a few entries ahead
  // keeps the writer from waiting for them.
  constexpr size_t kTextsAhead = 16;
  StblWriter writer(sink, count(), file_size());
  const ByteUnits& units = byte_units(encoding_);
  const std::span<const StringEntry> all = entries();
  for (size_t i = 0; i < all.size(); ++i) {
    if (i + kTextsAhead < all.size())
      prefetch_memory(all[i + kTextsAhead].text);
    const StringEntry& entry = all[i];
    const bool added =
        one_unit_per_byte(encoding_)
            ? writer.add(entry.key_hash, entry.text, entry.length, units)
            : writer.add_units(entry.key_hash, entry.text, entry.length);
    if (!added) return false;
  }
  return writer.finish();
}

}  // namespace stblc
