// Any bytes into the STBL reader: it either refuses them with an error or
// gives records that all lie inside the bytes and can all be found again,
// whose texts every conversion to UTF-8 converts alike.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "reader/stbl_reader.h"
#include "reader/utf16_to_utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stblc::StblReader reader;
  if (!reader.parse(std::span<const uint8_t>(data, size))) return 0;
  if (reader.entry_count() > size / 12) __builtin_trap();
  uint32_t position = 0;
  for (const stblc::StblRecord record : reader.records()) {
    if (record.units_offset + 2 * size_t{record.length} > size) {
      __builtin_trap();
    }
    if (reader.find(record.key_hash) != record ||
        reader.position_of(record.key_hash) != position++) {
      __builtin_trap();
    }
    if (reader.utf16(record).size() != record.length) __builtin_trap();
    (void)reader.utf8(record);
    // Every conversion to UTF-8 gives the plain code's bytes, whole and
    // cut short in a buffer.
    const stblc::StblUnits units = reader.units(record);
    const auto& plain = stblc::plain_utf16_to_utf8();
    const std::string whole =
        stblc::utf16le_to_utf8(plain, units.bytes, record.length);
    const size_t capacity = whole.size() - whole.size() / 3;
    std::string plain_cut(capacity, '\x5A');
    stblc::utf16le_to_utf8_into(plain, units.bytes, record.length,
                                plain_cut.data(), capacity);
    for (const auto* how : stblc::utf16_to_utf8_implementations()) {
      std::string cut(capacity, '\x5A');
      if (stblc::utf16le_to_utf8(*how, units.bytes, record.length) != whole ||
          stblc::utf16le_to_utf8_into(*how, units.bytes, record.length,
                                      cut.data(), capacity) != whole.size() ||
          cut != plain_cut) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
