// Hexadecimal text of numbers, in capitals: how key hashes are shown (16
// digits, as stbldump lists them) and bytes escaped (\xHH).

#ifndef STBLC_FORMAT_HEX_H_
#define STBLC_FORMAT_HEX_H_

#include <cstdint>
#include <string>

namespace stblc {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// value as `digits` hexadecimal digits, the most significant first.
inline std::string hex(uint64_t value, int digits = 16) {
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0 && value; --i, value >>= 4) {
    out[static_cast<size_t>(i)] = kHexDigits[value & 15];
  }
  return out;
}

}  // namespace stblc

#endif  // STBLC_FORMAT_HEX_H_
