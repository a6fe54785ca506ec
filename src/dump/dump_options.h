// How stbldump was called: its options and operands, judged whole.

#ifndef STBLC_DUMP_DUMP_OPTIONS_H_
#define STBLC_DUMP_DUMP_OPTIONS_H_

#include <string>
#include <vector>

#include "diagnostic/tool_arguments.h"

namespace stblc {

struct DumpOptions {
  bool json = false;
  bool check = false;
  const char* file = nullptr;
  std::vector<const char*> keys;
  std::vector<const char*> sources;
  bool keys_given = false;
};

// On kBad, *why says what is wrong with the call.
Parsed parse_dump_arguments(int argc, const char* const* argv,
                            DumpOptions* options, std::string* why);

}  // namespace stblc

#endif  // STBLC_DUMP_DUMP_OPTIONS_H_
