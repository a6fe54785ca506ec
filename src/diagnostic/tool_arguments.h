// The calls of stbldump and stblcheck, walked alike: each program names its
// own options, and the walk does the rest the same way for both: "--" ends
// the options, "--keys" takes every argument after it as a SOURCE, "-" is
// an operand, -h/--help and -V/--version count only alone, anything else
// that starts with '-' is refused in the words of misplaced_option().

#ifndef STBLC_DIAGNOSTIC_TOOL_ARGUMENTS_H_
#define STBLC_DIAGNOSTIC_TOOL_ARGUMENTS_H_

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stblc {

enum class Parsed { kRun, kHelp, kVersion, kBad };

// One of a program's options: given as `name` exactly or, when name ends
// in '=', as name followed by a value; with `takes_next`, given as `name`
// exactly, the next argument is its value (one missing is refused).
// apply() takes the value (empty for an option without one) and returns
// false with *why set to refuse it.
struct ToolOption {
  std::string_view name;
  std::function<bool(std::string_view value, std::string* why)> apply;
  bool takes_next = false;
};

// What the walk leaves for the program to judge.
struct ToolArguments {
  std::vector<const char*> operands;  // in the order given
  bool keys_given = false;
  std::vector<const char*> sources;  // after --keys
};

// kHelp and kVersion for those options alone; kBad with *why at the first
// argument refused; otherwise kRun, the call still to be judged whole by
// the program (which operands it needs, which options go together).
Parsed walk_tool_arguments(int argc, const char* const* argv,
                           std::span<const ToolOption> options,
                           ToolArguments* arguments, std::string* why);

class CheckedOutput;

// How a program answers a call that does not run it.
struct ToolWords {
  std::string_view program;  // "stbldump", the prefix of a refusal
  std::string_view usage;    // printed after a refusal, and before the help
  std::string_view help;
  std::string_view version;  // the whole line --version prints
};

// A walked call carried out: the help or the version printed to *out, a
// refused call's reason and the usage on standard error, or run() for
// kRun. Then standard output is closed; when that fails the cause is named.
// Returns run()'s status, or `failure` for a refused call or a failed
// output.
int answer_tool_call(Parsed parsed, const std::string& why,
                     const ToolWords& words, int failure, CheckedOutput* out,
                     const std::function<int()>& run);

}  // namespace stblc

#endif  // STBLC_DIAGNOSTIC_TOOL_ARGUMENTS_H_
