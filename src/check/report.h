// What a check of translations found, as the report, the baseline and the
// status page read it.

#ifndef STBLC_CHECK_REPORT_H_
#define STBLC_CHECK_REPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_options.h"
#include "check/rules.h"
#include "diagnostic/source_snippet.h"
#include "reader/stbl_reader.h"

namespace stblc {

struct Finding {
  Rule rule = Rule::kMissing;
  Level level = Level::kWarning;
  uint64_t key_hash = 0;
  bool about_base = false;  // located at the base's pair (a missing key)
  std::string message;      // what follows the key in the message
  // Where in its text the finding lies (units); npos: at the key.
  size_t at = std::u16string_view::npos;
  std::optional<StblRecord> base;         // the texts, where there are
  std::optional<StblRecord> translation;  // some
  // From the sources, where given.
  const std::string* key = nullptr;
  const char* path = nullptr;
  SourceSnippet where;
};

// One translation's figures and findings (those of its checks that are not
// ignored, less those a baseline knows).
struct Report {
  const char* file;
  StblReader reader;
  uint32_t translated = 0, missing = 0, extra = 0, unchanged = 0;
  uint32_t errors = 0, warnings = 0;
  uint32_t known = 0;  // findings a baseline knew, not reported
  std::vector<Finding> findings;
};

}  // namespace stblc

#endif  // STBLC_CHECK_REPORT_H_
