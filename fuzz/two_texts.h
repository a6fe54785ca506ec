// The input of the stblcheck fuzz targets: its bytes split in two at the
// first zero byte, as base and translation, each byte pair one UTF-16 unit
// (an odd last byte one unit of its own).

#ifndef STBLC_FUZZ_TWO_TEXTS_H_
#define STBLC_FUZZ_TWO_TEXTS_H_

#include <cstddef>
#include <cstdint>
#include <string>

inline std::u16string fuzz_units(const uint8_t* data, size_t size) {
  std::u16string out;
  for (size_t i = 0; i + 1 < size; i += 2) {
    out.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  }
  if (size % 2) out.push_back(data[size - 1]);
  return out;
}

inline void split_texts(const uint8_t* data, size_t size, std::u16string* base,
                        std::u16string* translation) {
  size_t split = 0;
  while (split < size && data[split]) ++split;
  *base = fuzz_units(data, split);
  *translation =
      split < size ? fuzz_units(data + split + 1, size - split - 1) : u"";
}

#endif  // STBLC_FUZZ_TWO_TEXTS_H_
