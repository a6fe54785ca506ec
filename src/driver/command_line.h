// The command line: `stblc [--encoding=NAME] [--fatal-warnings] <input>...
// -o <output>` (the two options in either order), plus `--help` and
// `--version` (or `-h`, `-V`) when given alone. Parsing cannot fail; a call
// that fits none of these forms is reported as kUsageError, an encoding that is
// not known as kUnknownEncoding.

#ifndef STBLC_DRIVER_COMMAND_LINE_H_
#define STBLC_DRIVER_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/text_encoding.h"

namespace stblc {

struct CommandLine {
  enum class Action {
    kCompile,
    kHelp,
    kVersion,
    kUsageError,
    kUnknownEncoding,
  };
  Action action = Action::kUsageError;
  // What is wrong with a kUsageError call, for a line before the usage.
  enum class Problem {
    kNone,
    kNoArguments,  // nothing but the program (and options)
    kNoOutput,     // the next-to-last argument is not "-o"
    kNoInput,      // "-o OUTPUT" alone
    kEmptyOutput,  // "-o ''"
    kNotAlone,     // --help, -h, --version or -V with other arguments
  };
  Problem problem = Problem::kNone;
  const char* program = "stblc";    // element 0, as invoked
  std::vector<const char*> inputs;  // in order
  const char* output = nullptr;     // never empty
  // The encoding chosen with --encoding=NAME, if one was; its NAME.
  std::optional<Encoding> encoding;
  const char* encoding_name = nullptr;
  // --fatal-warnings: a run with any warning fails, its output untouched.
  bool fatal_warnings = false;
};

// Well-formed: the options --encoding=NAME and --fatal-warnings, each at
// most once, only before every other argument; then at least one input,
// then exactly "-o" as the next-to-last argument, then the output, which
// is not empty. Every other argument is a path, even one that starts with
// '-' or is itself "-o".
CommandLine parse_command_line(int argc, const char* const* argv);

// The option that an input of a compile call looks like, given where no
// option may stand ("--encoding" for "--encoding=utf-8", "--fatal-warnings"),
// when that input names no existing file (exists() says): almost certainly
// an option put after the inputs, which would otherwise be skipped as a
// missing input, and the run would go on without it. Empty when there is
// none; an existing file of such a name stays an input.
std::string_view option_after_inputs(const CommandLine& line,
                                     bool (*exists)(const char* path));

// "usage: PROGRAM a.txt [b.txt] -o out.stbl\n"
std::string usage_line(const char* program);

}  // namespace stblc

#endif  // STBLC_DRIVER_COMMAND_LINE_H_
