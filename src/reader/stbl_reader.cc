#include "reader/stbl_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "format/file_bytes.h"
#include "format/hash_key.h"
#include "format/hex.h"
#include "format/little_endian.h"
#include "format/page_array.h"
#include "format/prefetch.h"
#include "format/stbl_format.h"
#include "reader/record_index.h"
#include "reader/utf16_to_utf8.h"

namespace stblc {

struct StblReader::Impl {
  // The file's bytes: a view of `file`, of `stream`'s, or of the caller's.
  std::span<const uint8_t> bytes;
  FileBytes file;
  // A pipe or device, read only as far as validation asks.
  std::unique_ptr<StreamFile> stream;

  uint8_t version = 0;
  // Where each record starts, in file order: (offset - header) / 2 while
  // that fits, else (`wide`) the offset.
  std::vector<uint32_t, PageAllocator<uint32_t>> half_offsets;
  std::vector<uint64_t, PageAllocator<uint64_t>> offsets;
  bool wide = false;
  uint32_t count = 0;  // records listed
  RecordIndex index;   // key hash to position
  StblIssue error;
  StblReader::ErrorKind error_kind = StblReader::ErrorKind::kNone;
  std::vector<StblIssue> warnings;

  size_t offset_at(uint32_t position) const {
    return wide ? offsets[position]
                : stbl::kHeaderSize + 2 * size_t{half_offsets[position]};
  }
  uint64_t hash_at(uint32_t position) const {
    return get_u64le(bytes.data() + offset_at(position) +
                     stbl::kRecordKeyHashOffset);
  }
  // The index holds where a record starts, as half_offsets does, so that a
  // lookup goes from its slot to the file; past 8 GiB its position.
  uint32_t value_of(uint32_t position) const {
    return wide ? position : half_offsets[position];
  }
  size_t offset_of_value(uint32_t value) const {
    return wide ? offsets[value] : stbl::kHeaderSize + 2 * size_t{value};
  }
  uint32_t position_of_value(uint32_t value) const {
    if (wide) return value;
    // Starts grow with positions.
    return static_cast<uint32_t>(
        std::lower_bound(half_offsets.begin(), half_offsets.end(), value) -
        half_offsets.begin());
  }
  auto hash_at_fn() const {
    return [this](uint32_t value) {
      return get_u64le(bytes.data() + offset_of_value(value) +
                       stbl::kRecordKeyHashOffset);
    };
  }
  void list(size_t offset);
  bool index_listed();
  bool fail(size_t offset, std::string message,
            StblReader::ErrorKind kind = StblReader::ErrorKind::kInvalid) {
    error = StblIssue{offset, std::move(message)};
    error_kind = kind;
    half_offsets = {};
    offsets = {};
    count = 0;
    index = RecordIndex();
    return false;
  }
  bool cannot_read(ReadStatus status, int error_number) {
    return fail(
        0,
        std::string(status == ReadStatus::kCannotOpen ? "cannot open: "
                                                      : "cannot read: ") +
            std::strerror(error_number),
        StblReader::ErrorKind::kCannotRead);
  }
  // Whether the first `end` bytes are there; a stream is read up to them
  // (and a little further, in the same reads). Moves `bytes`.
  bool have(size_t end, size_t ahead = 0);
  bool validate();
  bool validate_records(uint32_t count);
  bool validate_end(size_t offset);
};

namespace {

// How far a stream is read ahead of what validation asked for, and how many
// bytes after the last record it is read to learn whether it ends there.
constexpr size_t kStreamAhead = size_t{1} << 16;
// How far ahead of the record being read the walk fetches the file.
constexpr size_t kWalkAhead = 1024;

std::string number(uint64_t n) { return std::to_string(n); }

bool all_zero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i]) return false;
  }
  return true;
}

}  // namespace

bool StblReader::Impl::have(size_t end, size_t ahead) {
  if (end <= bytes.size()) return true;
  if (!stream) return false;
  if (stream->read_to(end, ahead) != ReadStatus::kRead) {
    // Failed, not cut short: validation stops with the read error.
    cannot_read(ReadStatus::kFailed, stream->error_number());
    return false;
  }
  const std::string_view read = stream->bytes();
  bytes = {reinterpret_cast<const uint8_t*>(read.data()), read.size()};
  return end <= bytes.size();
}

bool StblReader::Impl::validate() {
  error = {};
  error_kind = StblReader::ErrorKind::kNone;
  warnings.clear();

  // The header alone first: a stream of anything but a table (/dev/zero)
  // ends at its magic.
  have(stbl::kHeaderSize);
  if (error_kind != StblReader::ErrorKind::kNone) return false;
  const uint8_t* data = bytes.data();
  const size_t size = bytes.size();
  if (size < sizeof stbl::kMagic ||
      std::memcmp(data + stbl::kMagicOffset, stbl::kMagic,
                  sizeof stbl::kMagic) != 0) {
    return fail(stbl::kMagicOffset,
                "not an STBL file: the magic is not \"STBL\"");
  }
  if (size < stbl::kHeaderSize) {
    return fail(size, "the header is cut short: " + number(size) +
                          " bytes of " + number(stbl::kHeaderSize));
  }
  version = data[stbl::kVersionOffset];
  if (version != stbl::kVersion) {
    return fail(stbl::kVersionOffset,
                "version " + number(version) + " is not supported (only 2)");
  }
  if (!all_zero(data + stbl::kReservedAOffset, stbl::kReservedASize)) {
    warnings.push_back({stbl::kReservedAOffset, "reserved bytes are not zero"});
  }
  if (!all_zero(data + stbl::kReservedBOffset, stbl::kReservedBSize)) {
    warnings.push_back({stbl::kReservedBOffset, "reserved bytes are not zero"});
  }
  return validate_records(get_u32le(data + stbl::kEntryCountOffset));
}

// Adds a record's start to the file-order list.
inline void StblReader::Impl::list(size_t offset) {
  const size_t half = (offset - stbl::kHeaderSize) / 2;
  if (!wide && half > UINT32_MAX) [[unlikely]] {
    // Past 8 GiB: offsets in full from here on.
    wide = true;
    offsets.reserve(half_offsets.capacity());
    for (const uint32_t earlier : half_offsets) {
      offsets.push_back(stbl::kHeaderSize + 2 * size_t{earlier});
    }
    half_offsets = {};
  }
  if (wide) {
    offsets.push_back(offset);
  } else {
    half_offsets.push_back(static_cast<uint32_t>(half));
  }
  ++count;
}

// Adds the records listed so far to the index; false (and the error) at a
// key hash given twice.
bool StblReader::Impl::index_listed() {
  if (stream) {
    // Listed first, now that the count is known to be there.
    index.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      index.stage(hash_at(i), value_of(i), hash_at_fn());
    }
  }
  uint32_t earlier = 0;
  const uint32_t twice = index.finish(hash_at_fn(), &earlier);
  if (twice == RecordIndex::kAbsent) return true;
  const uint32_t position = position_of_value(twice);
  return fail(offset_at(position),
              "record " + number(position) + ": key hash " +
                  hex(hash_at(position)) + " appears again (first in record " +
                  number(position_of_value(earlier)) + ")");
}

bool StblReader::Impl::validate_records(uint32_t count_in_header) {
  // A file's keys are staged for the index as they are listed, while
  // their heads are in the cache. A stream's size is learned as it is
  // read, so a count it may not hold reserves nothing: its keys are staged
  // once its records are listed.
  if (!stream) {
    // Every record takes at least its 12-byte head: a count that the file
    // cannot hold is refused before anything is allocated for it.
    const size_t size = bytes.size();
    const size_t room = (size - stbl::kHeaderSize) / stbl::kRecordHeaderSize;
    if (count_in_header > room) {
      return fail(stbl::kEntryCountOffset,
                  "entry count " + number(count_in_header) +
                      " needs at least " +
                      number(stbl::kHeaderSize + uint64_t{count_in_header} *
                                                     stbl::kRecordHeaderSize) +
                      " bytes, the file has " + number(size));
    }
    wide = (size - stbl::kHeaderSize) / 2 > UINT32_MAX;
    if (wide) {
      offsets.reserve(count_in_header);
    } else {
      half_offsets.reserve(count_in_header);
    }
    index.reserve(count_in_header);
  }
  // A record that fails is told after any key given twice before it.
  const auto fail_at = [this](size_t offset, std::string message) {
    if (!index_listed()) return false;
    return fail(offset, std::move(message));
  };

  size_t offset = stbl::kHeaderSize;
  for (uint32_t i = 0; i < count_in_header; ++i) {
    // Named only on failure: a string per record costs more than the rest.
    const auto which = [i] { return "record " + number(i) + ": "; };
    // have() only where the bytes in hand end first (a stream's, or the
    // file's last records).
    if (offset + stbl::kRecordHeaderSize > bytes.size() &&
        !have(offset + stbl::kRecordHeaderSize, kStreamAhead)) {
      if (error_kind != StblReader::ErrorKind::kNone) return false;
      return fail_at(offset,
                     which() + "its head runs past the end of the file");
    }
    // Each record's head is read before the next one's place is known:
    // without a hint, the walk waits on memory at every record.
    if (offset + kWalkAhead < bytes.size()) {
      prefetch_memory(bytes.data() + offset + kWalkAhead);
    }
    const uint8_t* head = bytes.data() + offset;
    const uint32_t length = get_u32le(head + stbl::kRecordLengthOffset);
    const size_t end =
        offset + stbl::kRecordUnitsOffset + size_t{length} * stbl::kUnitSize;
    if (end > bytes.size() && !have(end, kStreamAhead)) {
      if (error_kind != StblReader::ErrorKind::kNone) return false;
      return fail_at(offset + stbl::kRecordLengthOffset,
                     which() + "length " + number(length) + " (" +
                         number(uint64_t{length} * stbl::kUnitSize) +
                         " bytes) runs past the end of the file");
    }
    list(offset);
    if (!stream) {
      index.stage(get_u64le(head + stbl::kRecordKeyHashOffset), value_of(i),
                  hash_at_fn());
    }
    offset = end;
  }
  if (!index_listed()) return false;
  return validate_end(offset);
}

bool StblReader::Impl::validate_end(size_t offset) {
  // A stream is read a bounded way past the last record: far enough to
  // count what follows when it ends soon, never on without end.
  have(offset + kStreamAhead + 1);
  if (error_kind != StblReader::ErrorKind::kNone) return false;
  if (offset == bytes.size()) return true;
  const bool counted = !stream || stream->ended();
  return fail(offset, number(bytes.size() - offset) +
                          (counted ? " bytes follow the last record"
                                   : " bytes or more follow the last record"));
}

StblReader::StblReader() : impl_(std::make_unique<Impl>()) {}
StblReader::~StblReader() = default;
StblReader::StblReader(StblReader&&) noexcept = default;
StblReader& StblReader::operator=(StblReader&&) noexcept = default;

bool StblReader::parse(std::span<const uint8_t> bytes) {
  impl_ = std::make_unique<Impl>();
  impl_->bytes = bytes;
  const bool valid = impl_->validate();
  set_view();
  return valid;
}

bool StblReader::open(const std::string& path) {
  return open_path(path, /*mapped=*/false);
}

bool StblReader::open_mapped(const std::string& path) {
  return open_path(path, /*mapped=*/true);
}

bool StblReader::open_path(const std::string& path, bool mapped) {
  impl_ = std::make_unique<Impl>();
  set_view();
  OpenedFile opened =
      open_file(path.c_str(), mapped ? FileAccess::kMap : FileAccess::kCopy);
  if (opened.status != ReadStatus::kRead) {
    return impl_->cannot_read(opened.status, opened.error_number);
  }
  impl_->file = std::move(opened.whole);
  const std::string_view bytes = impl_->file.bytes();
  impl_->bytes = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  impl_->stream = std::move(opened.stream);
  const bool valid = impl_->validate();
  if (impl_->stream) {
    // The bytes stay where they are read; the stream is closed.
    impl_->file = impl_->stream->take();
    impl_->stream.reset();
  }
  set_view();
  return valid;
}

void StblReader::set_view() {
  static_assert(
      kFirstRecord == stbl::kHeaderSize && stbl::kRecordKeyHashOffset == 0 &&
      stbl::kRecordLengthOffset == 8 && stbl::kRecordUnitsOffset == 12);
  const Impl& impl = *impl_;
  bytes_ = impl.bytes.data();
  half_offsets_ = impl.wide ? nullptr : impl.half_offsets.data();
  offsets_ = impl.wide ? impl.offsets.data() : nullptr;
  count_ = impl.count;
}

StblReader::ErrorKind StblReader::error_kind() const {
  return impl_->error_kind;
}
const StblIssue& StblReader::error() const { return impl_->error; }
const std::vector<StblIssue>& StblReader::warnings() const {
  return impl_->warnings;
}
uint8_t StblReader::version() const { return impl_->version; }
uint32_t StblReader::entry_count() const { return count_; }
size_t StblReader::file_size() const { return impl_->bytes.size(); }

std::optional<uint32_t> StblReader::position_of(uint64_t key_hash) const {
  const uint32_t value = impl_->index.find(key_hash, impl_->hash_at_fn());
  if (value == RecordIndex::kAbsent) return std::nullopt;
  return impl_->position_of_value(value);
}

std::optional<StblRecord> StblReader::find(uint64_t key_hash) const {
  const uint32_t value = impl_->index.find(key_hash, impl_->hash_at_fn());
  if (value == RecordIndex::kAbsent) return std::nullopt;
  const size_t offset = impl_->offset_of_value(value);
  return StblRecord{get_u64le(bytes_ + offset + stbl::kRecordKeyHashOffset),
                    get_u32le(bytes_ + offset + stbl::kRecordLengthOffset),
                    offset + stbl::kRecordUnitsOffset};
}

void StblReader::prefetch(uint64_t key_hash) const {
  impl_->index.prefetch(key_hash);
}

size_t StblReader::index_memory() const {
  const Impl& impl = *impl_;
  return impl.index.memory() + impl.half_offsets.capacity() * sizeof(uint32_t) +
         impl.offsets.capacity() * sizeof(uint64_t);
}

std::optional<StblRecord> StblReader::find_key(std::string_view key) const {
  return find(hash_key(key));
}

std::u16string StblReader::utf16(const StblRecord& record) const {
  std::u16string units;
  utf16_into(record, &units);
  return units;
}

void StblReader::utf16_into(const StblRecord& record,
                            std::u16string* units) const {
  units->resize(record.length);
  const uint8_t* p = impl_->bytes.data() + record.units_offset;
  for (size_t i = 0; i < record.length; ++i) {
    (*units)[i] = static_cast<char16_t>(get_u16le(p + stbl::kUnitSize * i));
  }
}

std::string StblReader::utf8(const StblRecord& record) const {
  return utf16_to_utf8(units(record), record.length);
}

}  // namespace stblc
