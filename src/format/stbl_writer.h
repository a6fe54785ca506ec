// StblWriter: writes an STBL file (stbl_format.h) to a ByteSink, header
// first, then one record after another, streamed through one buffer so
// that no copy of the whole file is ever held in memory.
//
// Texts are given as bytes of one unit each (by an encoding's ByteUnits),
// or as units already. Failures are values: add(), add_units() and
// finish() return false once the sink has failed, and every call after
// that does too.

#ifndef STBLC_FORMAT_STBL_WRITER_H_
#define STBLC_FORMAT_STBL_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "format/byte_sink.h"
#include "format/text_encoding.h"

namespace stblc {

// The unit a source byte becomes: 0x95 is BULLET (U+2022), every other byte
// is zero-extended.
constexpr uint16_t unit_of_byte(uint8_t b) { return b == 0x95 ? 0x2022 : b; }

// Writes n units for n source bytes, each as two little-endian bytes.
void widen_to_units(const uint8_t* text, size_t n, uint8_t* out);

class StblWriter {
 public:
  // The size of a file of `entries` records holding `units` units in all.
  static uint64_t file_size(uint64_t entries, uint64_t units);

  // entry_count records must follow, file_size bytes in all (told to the
  // sink as a hint, and sizing the buffer of a small file).
  StblWriter(ByteSink& sink, uint32_t entry_count, uint64_t file_size);
  StblWriter(const StblWriter&) = delete;
  StblWriter& operator=(const StblWriter&) = delete;

  // Appends the record of key_hash with a text of `length` bytes, each of
  // which becomes the unit `units` gives it.
  bool add(uint64_t key_hash, const uint8_t* text, uint32_t length,
           const ByteUnits& units = byte_units(Encoding::kBytes));
  // Appends the record of key_hash with `length` units, given as 2 * length
  // bytes, each unit little-endian.
  bool add_units(uint64_t key_hash, const uint8_t* units, uint32_t length);
  // Hands the last bytes to the sink; true when the whole file was taken.
  bool finish();

 private:
  // Room for at least `size` bytes, flushing first if needed; null once
  // the sink has failed.
  uint8_t* reserve(size_t size);
  void commit(size_t size) { used_ += size; }
  size_t room() const { return capacity_ - used_; }
  bool flush();
  inline bool add_head(uint64_t key_hash, uint32_t length);

  ByteSink& sink_;
  size_t capacity_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
  uint32_t entries_left_;
};

}  // namespace stblc

#endif  // STBLC_FORMAT_STBL_WRITER_H_
