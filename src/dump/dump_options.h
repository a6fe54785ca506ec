// How stbldump was called: its options and operands, judged whole.

#ifndef STBLC_DUMP_DUMP_OPTIONS_H_
#define STBLC_DUMP_DUMP_OPTIONS_H_

#include <string>
#include <string_view>
#include <vector>

#include "diagnostic/tool_arguments.h"

namespace stblc {

// A message argument as given: --arg NAME=VALUE.
struct DumpArg {
  std::string_view name;
  std::string_view value;
};

struct DumpOptions {
  bool json = false;
  bool check = false;
  const char* file = nullptr;
  std::vector<const char*> keys;
  std::vector<const char*> sources;
  bool keys_given = false;
  // The KEYs' texts formatted as messages: with --locale=NAME (its plural
  // rules) or any --arg.
  bool format = false;
  std::string_view locale;
  std::vector<DumpArg> args;
};

// On kBad, *why says what is wrong with the call.
Parsed parse_dump_arguments(int argc, const char* const* argv,
                            DumpOptions* options, std::string* why);

}  // namespace stblc

#endif  // STBLC_DUMP_DUMP_OPTIONS_H_
