/*
 * Turns stblcheck's arguments into CheckOptions. kChecks ties each check name to the rules it
 * sets. set_levels applies a comma list from --error=, --warning= or --ignore= through that table,
 * and check_name maps a rule back to its name. parse_check_arguments hands its own options as
 * handlers to walk_tool_arguments, then keeps the operands as tables and the --keys arguments as
 * sources. Last, it demands a base, a translation, and a source when --keys was given.
 */
#include "check/check_options.h"

#include <string_view>

#include "diagnostic/diagnostic.h"

namespace stblc {
namespace {

struct CheckName {
  const char* name;
  std::vector<Rule> rules;
};
// The names placeholders and messages each cover two rules. check_name returns the name of the
// first entry that lists a rule.
const CheckName kChecks[] = {
    {"missing", {Rule::kMissing}},
    {"extra", {Rule::kExtra}},
    {"placeholders", {Rule::kPlaceholderAdded, Rule::kPlaceholderDropped}},
    {"markup", {Rule::kMarkup}},
    {"whitespace", {Rule::kWhitespace}},
    {"unchanged", {Rule::kUnchanged}},
    {"blank", {Rule::kBlank}},
    {"messages", {Rule::kMessageError, Rule::kMessageWarning}},
};

// Sets the level of each check named in list ("a,b" or "all").
bool set_levels(std::string_view list, Level level, CheckOptions* options,
                std::string* why) {
  if (list.empty()) {
    *why = "no check named";
    return false;
  }
  // Each pass takes the name before the next comma. A trailing comma leaves an empty name, which
  // is refused as unknown ''.
  while (true) {
    const size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    bool known = false;
    for (const CheckName& check : kChecks) {
      // "all" matches every entry, so it sets each rule. Levels apply in the order given, so a
      // later option overrides an earlier one.
      if (name == check.name || name == "all") {
        for (Rule rule : check.rules) options->levels[int(rule)] = level;
        known = true;
      }
    }
    if (!known) {
      *why = "unknown check " + quoted(name) +
             "; known: missing, extra, placeholders, markup, whitespace, "
             "unchanged, blank, messages, all";
      return false;
    }
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

const char* check_name(Rule rule) {
  for (const CheckName& check : kChecks) {
    for (Rule r : check.rules) {
      if (r == rule) return check.name;
    }
  }
  // Returned for a rule that no entry of kChecks lists.
  return "?";
}

Parsed parse_check_arguments(int argc, const char* const* argv,
                             CheckOptions* options, std::string* why) {
  // Builds one handler per level; each handler writes through the options pointer while the
  // arguments are walked.
  const auto levels = [options](Level level) {
    return [options, level](std::string_view list, std::string* why) {
      return set_levels(list, level, options, why);
    };
  };
  // The value of an option that names a file: the rest of its argument,
  // which argv keeps alive and ends.
  const auto file = [](const char** to, const char* option) {
    return [to, option](std::string_view value, std::string* why) {
      // An empty value is refused. Everything after the first '=' is kept, so --html=b=c names
      // b=c.
      if (value.empty()) {
        *why = std::string(option) + " needs a FILE";
        return false;
      }
      *to = value.data();
      return true;
    };
  };
  const ToolOption own[] = {
      {"--error=", levels(Level::kError)},
      {"--warning=", levels(Level::kWarning)},
      {"--ignore=", levels(Level::kIgnore)},
      {"--json", [options](std::string_view,
                           std::string*) { return options->json = true; }},
      {"--baseline=", file(&options->baseline, "--baseline")},
      {"--write-baseline=", file(&options->write_baseline, "--write-baseline")},
      {"--html=", file(&options->html, "--html")},
      {"--locale=", [options](std::string_view value, std::string* why) {
         if (value.empty()) {
           *why = "--locale needs a NAME";
           return false;
         }
         options->locale = value.data();
         return true;
       }}};
  ToolArguments arguments;
  const Parsed parsed = walk_tool_arguments(argc, argv, own, &arguments, why);
  // Help, version and refusals come back before the operands are judged, so the first refused
  // option is the one named.
  if (parsed != Parsed::kRun) return parsed;
  options->tables = arguments.operands;
  options->sources = arguments.sources;

  // tables[0] is the base. With fewer than two tables, the message names which one is lacking.
  if (options->tables.size() < 2) {
    *why = options->tables.empty() ? "no BASE given" : "no TRANSLATION given";
  } else if (arguments.keys_given && options->sources.empty()) {
    *why = "--keys needs at least one SOURCE";
  } else {
    return Parsed::kRun;
  }
  return Parsed::kBad;
}

}  // namespace stblc
