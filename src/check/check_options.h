// How stblcheck was called: the checks, their levels, the tables and the
// sources, judged whole.

#ifndef STBLC_CHECK_CHECK_OPTIONS_H_
#define STBLC_CHECK_CHECK_OPTIONS_H_

#include <string>
#include <vector>

#include "check/rules.h"
#include "diagnostic/tool_arguments.h"

namespace stblc {

// The name a rule is set and reported by ("placeholders").
const char* check_name(Rule rule);

enum class Level { kIgnore, kWarning, kError };

struct CheckOptions {
  bool json = false;
  Level levels[kRules] = {Level::kWarning, Level::kWarning, Level::kError,
                          Level::kWarning, Level::kWarning, Level::kWarning,
                          Level::kIgnore,  Level::kWarning, Level::kError,
                          Level::kWarning};
  std::vector<const char*> tables;  // the base, then the translations
  std::vector<const char*> sources;
  // Files named by --baseline, --write-baseline and --html; null when not
  // given.
  const char* baseline = nullptr;
  const char* write_baseline = nullptr;
  const char* html = nullptr;
  // --locale: the locale of every translation, for the plural categories
  // of its messages; null: each translation's file name says.
  const char* locale = nullptr;
};

// On kBad, *why says what is wrong with the call.
Parsed parse_check_arguments(int argc, const char* const* argv,
                             CheckOptions* options, std::string* why);

}  // namespace stblc

#endif  // STBLC_CHECK_CHECK_OPTIONS_H_
