/*
 * Turns argv into a CommandLine. The loop in parse_command_line takes the leading options by
 * advancing argv, and what is left is matched against the help, version and compile forms, with
 * problem_of saying why it fits none. The inputs, the output and the encoding's name all point
 * into argv.
 */
#include "driver/command_line.h"

#include <cstring>

namespace stblc {
namespace {

constexpr std::string_view kEncoding = "--encoding";
constexpr std::string_view kEncodingIs = "--encoding=";
constexpr std::string_view kFatalWarnings = "--fatal-warnings";

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }
bool is_version(std::string_view arg) {
  return arg == "--version" || arg == "-V";
}

// Why a call that is no compile call is malformed.
CommandLine::Problem problem_of(int argc, const char* const* argv) {
  using Problem = CommandLine::Problem;
  // The argc here is the one left after the options, so "stblc --fatal-warnings" arrives as 1:
  // nothing but the program.
  if (argc < 2) return Problem::kNoArguments;
  // The compile form failed although "-o" is next-to-last. With argc 3 nothing stands before it;
  // otherwise the output must have been empty.
  if (argc >= 3 && std::strcmp(argv[argc - 2], "-o") == 0) {
    return argc == 3 ? Problem::kNoInput : Problem::kEmptyOutput;
  }
  for (int i = 1; i < argc; ++i) {
    if (is_help(argv[i]) || is_version(argv[i])) return Problem::kNotAlone;
  }
  return Problem::kNoOutput;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  // With an empty argument vector, program keeps "stblc".
  if (argc > 0 && argv[0]) line.program = argv[0];
  // The options, each once, in either order; the rest as if they were not
  // there.
  bool any_option = false;
  // Each option taken advances argv, so argv[1] is always the next unread argument. A second
  // --encoding= or --fatal-warnings fails its guard and ends the loop as an input.
  while (argc >= 2) {
    const std::string_view arg = argv[1];
    if (!line.encoding_name && arg.starts_with(kEncodingIs)) {
      line.encoding_name = argv[1] + kEncodingIs.size();
      line.encoding = encoding_named(line.encoding_name);
      if (!line.encoding) {
        line.action = CommandLine::Action::kUnknownEncoding;
        // Returned at once: inputs and output stay empty.
        return line;
      }
    } else if (!line.fatal_warnings && arg == kFatalWarnings) {
      line.fatal_warnings = true;
    } else {
      break;
    }
    any_option = true;
    --argc;
    ++argv;
  }
  // After any option, a lone "--help" is no help call; problem_of reports it as kNotAlone.
  if (argc == 2 && !any_option && is_help(argv[1])) {
    line.action = CommandLine::Action::kHelp;
  } else if (argc == 2 && !any_option && is_version(argv[1])) {
    line.action = CommandLine::Action::kVersion;
  } else if (argc >= 4 && std::strcmp(argv[argc - 2], "-o") == 0 &&
             argv[argc - 1][0] != '\0') {
    line.action = CommandLine::Action::kCompile;
    line.inputs.assign(argv + 1, argv + argc - 2);
    line.output = argv[argc - 1];
  } else {
    line.problem = problem_of(argc, argv);
  }
  return line;
}

std::string_view option_after_inputs(const CommandLine& line,
                                     bool (*exists)(const char* path)) {
  for (const char* input : line.inputs) {
    const std::string_view arg = input;
    // "--encoding" matches as a prefix, so "--encodingX" counts, while "--fatal-warnings" must
    // match whole.
    const std::string_view option = arg.starts_with(kEncoding) ? kEncoding
                                    : arg == kFatalWarnings    ? kFatalWarnings
                                                               : "";
    // The first such input in order is the one named.
    if (!option.empty() && !exists(input)) return option;
  }
  return {};
}

std::string usage_line(const char* program) {
  return std::string("usage: ") + program + " a.txt [b.txt] -o out.stbl\n";
}

}  // namespace stblc
