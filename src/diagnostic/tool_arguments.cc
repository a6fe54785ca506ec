/*
 * walk_tool_arguments sorts argv into operands, sources after --keys and the program's options,
 * calling each option's apply() as it is met. answer_tool_call then acts on the walk's verdict,
 * using the why it set, and closes standard output whatever the verdict.
 */
#include "diagnostic/tool_arguments.h"

#include <cstdio>

#include "diagnostic/checked_output.h"
#include "diagnostic/usage.h"

namespace stblc {

Parsed walk_tool_arguments(int argc, const char* const* argv,
                           std::span<const ToolOption> options,
                           ToolArguments* arguments, std::string* why) {
  // Help and version count only as the single argument; given among others, and unless a program
  // option has the same name, they reach misplaced_option and are refused as needing to stand
  // alone.
  if (argc == 2 && is_help(argv[1])) return Parsed::kHelp;
  if (argc == 2 && is_version(argv[1])) return Parsed::kVersion;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Once --keys is seen, every later argument is a source, "--" and anything beginning with '-'
    // included.
    if (arguments->keys_given) {
      arguments->sources.push_back(argv[i]);
      continue;
    }
    // After "--" even "-x" is an operand; a lone "-" is always one.
    if (options_end || !arg.starts_with("-") || arg == "-") {
      arguments->operands.push_back(argv[i]);
      continue;
    }
    if (arg == "--keys") {
      arguments->keys_given = true;
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    const ToolOption* found = nullptr;
    for (const ToolOption& option : options) {
      // A name ending in '=' matches by prefix: "--encoding=" with "--encoding=utf-8" leaves
      // "utf-8" as the value below. The first match in the order of options wins.
      const bool with_value = option.name.ends_with('=');
      if (with_value ? arg.starts_with(option.name) : arg == option.name) {
        found = &option;
        break;
      }
    }
    if (!found) {
      *why = misplaced_option(arg);
      return Parsed::kBad;
    }
    // For an option matched exactly this is empty, arg and name being the same length.
    std::string_view value = arg.substr(found->name.size());
    // The next argument replaces the value and is consumed by ++i, so it is never walked as an
    // operand, even when it begins with '-'.
    if (found->takes_next) {
      if (i + 1 == argc) {
        *why = std::string(arg) + " needs a value after it";
        return Parsed::kBad;
      }
      value = argv[++i];
    }
    // Options are applied during the walk, so those before a refused argument have already taken
    // effect when kBad returns.
    if (!found->apply(value, why)) return Parsed::kBad;
  }
  return Parsed::kRun;
}

int answer_tool_call(Parsed parsed, const std::string& why,
                     const ToolWords& words, int failure, CheckedOutput* out,
                     const std::function<int()>& run) {
  int status = 0;
  switch (parsed) {
    case Parsed::kHelp:
      out->write(std::string(words.usage) + std::string(words.help));
      break;
    case Parsed::kVersion:
      out->write(words.version);
      break;
    // A refusal goes to standard error, not to *out, and its status is `failure`.
    case Parsed::kBad:
      std::fputs((std::string(words.program) + ": " + why + "\n" +
                  std::string(words.usage))
                     .c_str(),
                 stderr);
      status = failure;
      break;
    case Parsed::kRun:
      status = run();
      break;
  }
  // Runs for every verdict, so a failed write of the help or version, or of run()'s output, turns
  // the status into `failure`.
  if (!out->close()) {
    std::fputs(output_error_message(words.program, out->error()).c_str(),
               stderr);
    return failure;
  }
  return status;
}

}  // namespace stblc
