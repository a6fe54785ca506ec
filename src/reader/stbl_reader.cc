#include "reader/stbl_reader.h"

#include <cstring>
#include <utility>

#include "format/file_bytes.h"
#include "format/hash_index.h"
#include "format/hash_key.h"
#include "format/hex.h"
#include "format/little_endian.h"
#include "format/stbl_format.h"
#include "reader/utf16_to_utf8.h"

namespace stblc {

struct StblReader::Impl {
  // The file's bytes: a view of `file`, of `stream`'s, or of the caller's.
  std::span<const uint8_t> bytes;
  FileBytes file;
  // A pipe or device, read only as far as validation asks.
  std::unique_ptr<StreamFile> stream;

  uint8_t version = 0;
  std::vector<StblRecord> records;
  HashIndex<> index;  // key hash to position in records
  StblIssue error;
  StblReader::ErrorKind error_kind = StblReader::ErrorKind::kNone;
  std::vector<StblIssue> warnings;

  auto hash_at_fn() const {
    return [this](uint32_t position) { return records[position].key_hash; };
  }
  bool fail(size_t offset, std::string message,
            StblReader::ErrorKind kind = StblReader::ErrorKind::kInvalid) {
    error = StblIssue{offset, std::move(message)};
    error_kind = kind;
    records.clear();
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
  records.clear();
  index = HashIndex<>();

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

bool StblReader::Impl::validate_records(uint32_t count) {
  if (!stream) {
    // Every record takes at least its 12-byte head: a count that the file
    // cannot hold is refused before anything is allocated for it. A
    // stream's size is learned as it is read, so its records are not
    // reserved.
    const size_t size = bytes.size();
    const size_t room = (size - stbl::kHeaderSize) / stbl::kRecordHeaderSize;
    if (count > room) {
      return fail(stbl::kEntryCountOffset,
                  "entry count " + number(count) + " needs at least " +
                      number(stbl::kHeaderSize +
                             uint64_t{count} * stbl::kRecordHeaderSize) +
                      " bytes, the file has " + number(size));
    }
    records.reserve(count);
  }

  size_t offset = stbl::kHeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    // Named only on failure: a string per record costs more than the rest.
    const auto which = [i] { return "record " + number(i) + ": "; };
    if (!have(offset + stbl::kRecordHeaderSize, kStreamAhead)) {
      if (error_kind != StblReader::ErrorKind::kNone) return false;
      return fail(offset, which() + "its head runs past the end of the file");
    }
    const uint8_t* data = bytes.data();
    const uint64_t key_hash =
        get_u64le(data + offset + stbl::kRecordKeyHashOffset);
    const uint32_t length =
        get_u32le(data + offset + stbl::kRecordLengthOffset);
    const size_t units_offset = offset + stbl::kRecordUnitsOffset;
    const size_t end = units_offset + size_t{length} * stbl::kUnitSize;
    if (!have(end, kStreamAhead)) {
      if (error_kind != StblReader::ErrorKind::kNone) return false;
      return fail(offset + stbl::kRecordLengthOffset,
                  which() + "length " + number(length) + " (" +
                      number(uint64_t{length} * stbl::kUnitSize) +
                      " bytes) runs past the end of the file");
    }
    const uint32_t earlier = index.find(key_hash, hash_at_fn());
    if (earlier != HashIndex<>::kAbsent) {
      return fail(offset, which() + "key hash " + hex(key_hash) +
                              " appears again (first in record " +
                              number(earlier) + ")");
    }
    records.push_back(StblRecord{key_hash, length, units_offset});
    index.insert(key_hash, i, records.size(), hash_at_fn());
    offset = end;
  }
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
  bytes_ = bytes.data();
  return impl_->validate();
}

bool StblReader::open(const std::string& path) {
  return open_path(path, /*mapped=*/false);
}

bool StblReader::open_mapped(const std::string& path) {
  return open_path(path, /*mapped=*/true);
}

bool StblReader::open_path(const std::string& path, bool mapped) {
  impl_ = std::make_unique<Impl>();
  bytes_ = nullptr;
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
  bytes_ = impl_->bytes.data();
  return valid;
}

StblReader::ErrorKind StblReader::error_kind() const {
  return impl_->error_kind;
}
const StblIssue& StblReader::error() const { return impl_->error; }
const std::vector<StblIssue>& StblReader::warnings() const {
  return impl_->warnings;
}
uint8_t StblReader::version() const { return impl_->version; }
uint32_t StblReader::entry_count() const {
  return static_cast<uint32_t>(impl_->records.size());
}
size_t StblReader::file_size() const { return impl_->bytes.size(); }
std::span<const StblRecord> StblReader::records() const {
  return impl_->records;
}

const StblRecord* StblReader::find(uint64_t key_hash) const {
  const uint32_t position = impl_->index.find(key_hash, impl_->hash_at_fn());
  return position == HashIndex<>::kAbsent ? nullptr : &impl_->records[position];
}

void StblReader::prefetch(uint64_t key_hash) const {
  impl_->index.prefetch(key_hash);
}

const StblRecord* StblReader::find_key(std::string_view key) const {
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
