/*
 * Tests parse_check_arguments and check_name from tables of cases. Each case gives an argv and
 * what should come of it. A helper asserts the Parsed status, and the loop then compares the
 * fields one by one. levels() renders the level array as letters, so defaults and overrides read
 * at a glance. The cases cover level lists applied in order, the file options, --keys and --
 * turning later arguments into sources or tables, and each refusal with its exact message.
 */
#include "check/check_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stblc {
namespace {

// Copies into std::string so that EXPECT_EQ compares the texts, not the pointers.
std::vector<std::string> strings(const std::vector<const char*>& in) {
  return {in.begin(), in.end()};
}

// The levels in the order of Rule, one letter each: i, w, e.
std::string levels(const CheckOptions& options) {
  // With the defaults this gives "wwewwwiwew". --error=missing,markup turns the first and fifth
  // letters to e.
  std::string out;
  for (Level level : options.levels) {
    out += level == Level::kIgnore ? 'i' : level == Level::kWarning ? 'w' : 'e';
  }
  return out;
}

void parse(const std::vector<const char*>& argv, Parsed expected,
           CheckOptions* options, std::string* why) {
  // A failed ASSERT here ends only this helper, so the caller's checks still run.
  ASSERT_EQ(parse_check_arguments(static_cast<int>(argv.size()), argv.data(),
                                  options, why),
            expected);
}

// One call expected to run: its argv, the json flag, the levels as letters, and the tables and
// sources in order.
struct RunCase {
  std::vector<const char*> argv;
  bool json;
  std::string levels;
  std::vector<std::string> tables, sources;
};

TEST(CheckArguments, Runs) {
  // Traced: --ignore=all makes every letter i, then --warning=placeholders sets the two
  // placeholder rules, giving "iiwwiiiiii". After --keys every argument is a source, even --json
  // and --. After --, --json and - are tables.
  const RunCase cases[] = {
      {{"stblcheck", "b", "t"}, false, "wwewwwiwew", {"b", "t"}, {}},
      {{"stblcheck", "b", "--json", "t", "u"},
       true,
       "wwewwwiwew",
       {"b", "t", "u"},
       {}},
      {{"stblcheck", "--error=missing,markup", "b", "t"},
       false,
       "ewewewiwew",
       {"b", "t"},
       {}},
      // In the order given: all, then one back.
      {{"stblcheck", "--ignore=all", "--warning=placeholders", "b", "t"},
       false,
       "iiwwiiiiii",
       {"b", "t"},
       {}},
      {{"stblcheck", "--error=unchanged", "--error=extra", "b", "t"},
       false,
       "weewwwewew",
       {"b", "t"},
       {}},
      {{"stblcheck", "b", "t", "--keys", "s", "--json", "--"},
       false,
       "wwewwwiwew",
       {"b", "t"},
       {"s", "--json", "--"}},
      {{"stblcheck", "--warning=messages", "--locale=pt-BR", "b", "t"},
       false,
       "wwewwwiwww",
       {"b", "t"},
       {}},
      {{"stblcheck", "--", "--json", "-"},
       false,
       "wwewwwiwew",
       {"--json", "-"},
       {}},
  };
  for (const RunCase& c : cases) {
    // Prints the argv of the failing case beside each failure.
    SCOPED_TRACE(testing::PrintToString(strings(c.argv)));
    CheckOptions options;
    std::string why;
    parse(c.argv, Parsed::kRun, &options, &why);
    // A call that runs leaves why empty.
    EXPECT_EQ(why, "");
    EXPECT_EQ(options.json, c.json);
    EXPECT_EQ(levels(options), c.levels);
    // --locale, where given, for every translation.
    EXPECT_STREQ(options.locale ? options.locale : "",
                 c.levels == "wwewwwiwww" ? "pt-BR" : "");
    EXPECT_EQ(strings(options.tables), c.tables);
    EXPECT_EQ(strings(options.sources), c.sources);
  }
}

TEST(CheckArguments, FilesOfTheRun) {
  struct FilesCase {
    std::vector<const char*> argv;
    std::string baseline, write_baseline, html;  // "-": not given
  };
  const auto named = [](const char* file) { return file ? file : "-"; };
  // In the last case --html=s follows --keys, so it is a source and html stays null. In the case
  // before it, --html=b=c keeps everything after its first '='.
  const FilesCase cases[] = {
      {{"stblcheck", "b", "t"}, "-", "-", "-"},
      {{"stblcheck", "--baseline=k.txt", "b", "t"}, "k.txt", "-", "-"},
      {{"stblcheck", "b", "--write-baseline=k.txt", "t", "--html=s.html"},
       "-",
       "k.txt",
       "s.html"},
      // The same file to read and to write again; the last given counts.
      {{"stblcheck", "--baseline=k", "--write-baseline=k", "--html=a",
        "--html=b=c", "b", "t"},
       "k",
       "k",
       "b=c"},
      // After --keys or --, a source or a table.
      {{"stblcheck", "b", "t", "--keys", "--html=s"}, "-", "-", "-"},
  };
  for (const FilesCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(strings(c.argv)));
    CheckOptions options;
    std::string why;
    parse(c.argv, Parsed::kRun, &options, &why);
    // named() turns null into "-" so that a file not given compares as a string.
    EXPECT_EQ(named(options.baseline), c.baseline);
    EXPECT_EQ(named(options.write_baseline), c.write_baseline);
    EXPECT_EQ(named(options.html), c.html);
  }
}

struct OtherCase {
  std::vector<const char*> argv;
  Parsed parsed;
  std::string why;  // on kBad
};

TEST(CheckArguments, HelpVersionAndRefusals) {
  // --error without '=' is unknown, because the option is only known with its '='. A trailing
  // comma yields the empty name ''. --help and -V are refused beside any other argument. A missing
  // base or translation is judged only after every option has passed.
  const OtherCase cases[] = {
      {{"stblcheck", "--help"}, Parsed::kHelp, ""},
      {{"stblcheck", "-h"}, Parsed::kHelp, ""},
      {{"stblcheck", "--version"}, Parsed::kVersion, ""},
      {{"stblcheck", "-V"}, Parsed::kVersion, ""},
      {{"stblcheck", "b", "t", "--help"},
       Parsed::kBad,
       "'--help' must be given alone"},
      {{"stblcheck", "-V", "b"}, Parsed::kBad, "'-V' must be given alone"},
      {{"stblcheck", "--eror=all", "b", "t"},
       Parsed::kBad,
       "unknown option '--eror=all'"},
      {{"stblcheck", "--error", "b", "t"},
       Parsed::kBad,
       "unknown option '--error'"},
      {{"stblcheck", "--error=", "b", "t"}, Parsed::kBad, "no check named"},
      {{"stblcheck", "--ignore=missing,typo", "b", "t"},
       Parsed::kBad,
       "unknown check 'typo'; known: missing, extra, placeholders, markup, "
       "whitespace, unchanged, blank, messages, all"},
      {{"stblcheck", "--warning=missing,", "b", "t"},
       Parsed::kBad,
       "unknown check ''; known: missing, extra, placeholders, markup, "
       "whitespace, unchanged, blank, messages, all"},
      {{"stblcheck", "--baseline=", "b", "t"},
       Parsed::kBad,
       "--baseline needs a FILE"},
      {{"stblcheck", "b", "t", "--write-baseline="},
       Parsed::kBad,
       "--write-baseline needs a FILE"},
      {{"stblcheck", "--html=", "b", "t"}, Parsed::kBad, "--html needs a FILE"},
      {{"stblcheck", "--locale=", "b", "t"},
       Parsed::kBad,
       "--locale needs a NAME"},
      {{"stblcheck", "--html", "s.html", "b", "t"},
       Parsed::kBad,
       "unknown option '--html'"},
      {{"stblcheck"}, Parsed::kBad, "no BASE given"},
      {{"stblcheck", "--json"}, Parsed::kBad, "no BASE given"},
      {{"stblcheck", "b"}, Parsed::kBad, "no TRANSLATION given"},
      {{"stblcheck", "b", "--keys", "s"}, Parsed::kBad, "no TRANSLATION given"},
      {{"stblcheck", "b", "t", "--keys"},
       Parsed::kBad,
       "--keys needs at least one SOURCE"},
      // The first argument refused is the one named.
      {{"stblcheck", "--error=x", "-y"},
       Parsed::kBad,
       "unknown check 'x'; known: missing, extra, placeholders, markup, "
       "whitespace, unchanged, blank, messages, all"},
  };
  for (const OtherCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(strings(c.argv)));
    CheckOptions options;
    std::string why;
    parse(c.argv, c.parsed, &options, &why);
    // For kHelp and kVersion the message must stay empty.
    EXPECT_EQ(why, c.why);
  }
}

TEST(CheckArguments, EveryRuleHasItsName) {
  // Both placeholder rules report under one name, and so do both message rules.
  const std::pair<Rule, std::string> names[] = {
      {Rule::kMissing, "missing"},
      {Rule::kExtra, "extra"},
      {Rule::kPlaceholderAdded, "placeholders"},
      {Rule::kPlaceholderDropped, "placeholders"},
      {Rule::kMarkup, "markup"},
      {Rule::kWhitespace, "whitespace"},
      {Rule::kUnchanged, "unchanged"},
      {Rule::kBlank, "blank"},
      {Rule::kMessageError, "messages"},
      {Rule::kMessageWarning, "messages"},
  };
  for (const auto& [rule, name] : names) EXPECT_EQ(check_name(rule), name);
}

}  // namespace
}  // namespace stblc
