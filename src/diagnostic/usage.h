// What stbldump and stblcheck say alike about how they were called.

#ifndef STBLC_DIAGNOSTIC_USAGE_H_
#define STBLC_DIAGNOSTIC_USAGE_H_

#include <string>
#include <string_view>

#include "diagnostic/diagnostic.h"

namespace stblc {

inline bool is_help(std::string_view arg) {
  return arg == "-h" || arg == "--help";
}

inline bool is_version(std::string_view arg) {
  return arg == "-V" || arg == "--version";
}

// Why an option is wrong where it stands: help and version come alone,
// anything else is unknown.
inline std::string misplaced_option(std::string_view arg) {
  return is_help(arg) || is_version(arg) ? quoted(arg) + " must be given alone"
                                         : "unknown option " + quoted(arg);
}

}  // namespace stblc

#endif  // STBLC_DIAGNOSTIC_USAGE_H_
