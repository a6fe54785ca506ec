// Any bytes into the scanner and the table: either pairs are added or the
// scan stops with an error value, never a crash, a read outside the bytes
// or an exit. A small entry limit makes the table's own limit reachable.
// Inputs are also scanned on a second thread, which must agree in every
// warning, count and error: every input of a corpus replay, and while
// fuzzing one in sixteen (a thread's start would otherwise take nine
// tenths of the time).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "both_ways.h"
#include "diagnostic/scan_messages.h"
#include "scan/scan_source.h"
#include "table/string_table.h"

namespace {

// What one scan says, to compare the two ways.
struct Seen {
  std::vector<std::string> warnings;
  uint64_t count = 0;
  uint64_t pairs = 0;
  std::string error;

  bool operator==(const Seen&) const = default;
};

Seen scan(std::string_view source, stblc::ScanThreads threads) {
  Seen seen;
  stblc::StringTable table(64);
  stblc::ScanContext context;
  context.threads = threads;
  const size_t size = source.size();
  context.warn = [&](const stblc::ScanWarning& warning) {
    const stblc::SourceSnippet where = warning.where();
    if (where.caret > where.text.size()) __builtin_trap();
    const bool keyless = warning.kind == stblc::ScanWarning::Kind::kZeroByte ||
                         warning.kind == stblc::ScanWarning::Kind::kUtf16Source;
    if (warning.key.empty() != keyless || where.line > size + 1) {
      __builtin_trap();
    }
    seen.warnings.push_back(
        std::to_string(static_cast<int>(warning.kind)) + " " +
        std::string(warning.key) + " " + std::to_string(where.line) + ":" +
        std::to_string(where.column) + " " + std::to_string(warning.more));
  };
  const stblc::ScanResult result = stblc::scan_buffer(source, table, context);
  if (table.count() > result.count || result.count > result.pairs) {
    __builtin_trap();
  }
  seen.count = result.count;
  seen.pairs = result.pairs;
  if (result.error) {
    const stblc::ScanError& error = *result.error;
    if (error.offset > size) __builtin_trap();
    if (error.opened && error.opened->caret > error.opened->text.size()) {
      __builtin_trap();
    }
    if (error.where.caret > error.where.text.size()) __builtin_trap();
    seen.error = stblc::scan_error_message(error);
    if (seen.error.back() != '\n') __builtin_trap();
    seen.error += std::to_string(error.offset);
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const Seen one = scan(source, stblc::ScanThreads::kOne);
  if (both_ways(data, size) && one != scan(source, stblc::ScanThreads::kTwo)) {
    __builtin_trap();
  }
  return 0;
}
