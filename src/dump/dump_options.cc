/*
 * Turns stbldump's command line into DumpOptions. walk_tool_arguments handles the shared options
 * and operands, calling the handlers built here for --json, --check, --locale= and --arg. The
 * first operand becomes FILE and the rest become KEYs. Conflicting combinations are then checked
 * in a fixed order.
 */
#include "dump/dump_options.h"

#include <string_view>
#include <utility>

#include "diagnostic/diagnostic.h"

namespace stblc {

Parsed parse_dump_arguments(int argc, const char* const* argv,
                            DumpOptions* options, std::string* why) {
  // Flag options take no value and are never refused.
  const auto set = [](bool* flag) {
    return [flag](std::string_view, std::string*) { return *flag = true; };
  };
  const auto locale = [options](std::string_view value, std::string* why) {
    if (value.empty()) {
      *why = "--locale= needs a locale name";
      return false;
    }
    options->locale = value;
    options->format = true;
    return true;
  };
  // "a=1" and "a=" are accepted, while "=1" and "a" are refused; a name given twice is refused
  // too.
  const auto arg = [options](std::string_view value, std::string* why) {
    const size_t equals = value.find('=');
    if (equals == std::string_view::npos || equals == 0) {
      *why = "--arg needs NAME=VALUE, not " + quoted(value);
      return false;
    }
    const std::string_view name = value.substr(0, equals);
    for (const DumpArg& given : options->args) {
      if (given.name == name) {
        *why = "--arg " + quoted(name) + " is given twice";
        return false;
      }
    }
    options->args.push_back({name, value.substr(equals + 1)});
    options->format = true;
    return true;
  };
  // Both "--arg=NAME=VALUE" and "--arg NAME=VALUE" go through the same handler.
  const ToolOption own[] = {{"--json", set(&options->json)},
                            {"--check", set(&options->check)},
                            {"--locale=", locale},
                            {"--arg=", arg},
                            {"--arg", arg, true}};
  ToolArguments arguments;
  const Parsed parsed = walk_tool_arguments(argc, argv, own, &arguments, why);
  // Help, version and refused calls return before any operand is examined.
  if (parsed != Parsed::kRun) return parsed;
  if (!arguments.operands.empty()) {
    options->file = arguments.operands.front();
    options->keys.assign(arguments.operands.begin() + 1,
                         arguments.operands.end());
  }
  options->keys_given = arguments.keys_given;
  options->sources = std::move(arguments.sources);

  // Only the first conflict is named: "--json --check" with no FILE reports "no FILE given".
  if (!options->file) {
    *why = "no FILE given";
  } else if (options->json && options->check) {
    *why = "--json and --check cannot be given together";
  } else if (options->check && !options->keys.empty()) {
    *why = "--check and KEYs cannot be given together";
  } else if (options->check && options->format) {
    *why = "--check and --locale or --arg cannot be given together";
  } else if (options->format && options->keys.empty()) {
    *why = "--locale and --arg need a KEY";
  } else if (options->check && options->keys_given) {
    *why = "--check and --keys cannot be given together";
  } else if (!options->keys.empty() && options->keys_given) {
    *why = "KEYs and --keys cannot be given together";
  } else if (options->keys_given && options->sources.empty()) {
    *why = "--keys needs at least one SOURCE";
  } else {
    return Parsed::kRun;
  }
  return Parsed::kBad;
}

}  // namespace stblc
