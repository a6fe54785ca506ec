/*
 * Tests parse_dump_arguments against two tables. Calls that should run are checked field by field.
 * Calls that should print help or the version, or be refused, are checked for their exact reason.
 * Each case is traced with its argv, so a failure names it.
 */
#include "dump/dump_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stblc {
namespace {

// Copies pointers into strings so that EXPECT_EQ compares their text, not their addresses.
std::vector<std::string> strings(const std::vector<const char*>& in) {
  return {in.begin(), in.end()};
}

// ASSERT_EQ here returns only from this helper, so the caller still checks the fields after a
// wrong result.
void parse(const std::vector<const char*>& argv, Parsed expected,
           DumpOptions* options, std::string* why) {
  ASSERT_EQ(parse_dump_arguments(static_cast<int>(argv.size()), argv.data(),
                                 options, why),
            expected);
}

// The fields a call should leave in DumpOptions when it parses as kRun.
struct RunCase {
  std::vector<const char*> argv;
  bool json, check;
  std::string file;
  std::vector<std::string> keys, sources;
};

// After --keys, every later argument is a SOURCE, even "--json" and "--". After a lone "--",
// "--json" is the FILE. A lone "-" is an ordinary operand.
TEST(DumpArguments, Runs) {
  const RunCase cases[] = {
      {{"stbldump", "t.stbl"}, false, false, "t.stbl", {}, {}},
      {{"stbldump", "--json", "t"}, true, false, "t", {}, {}},
      {{"stbldump", "t", "--check"}, false, true, "t", {}, {}},
      {{"stbldump", "t", "a", "--json", "b"}, true, false, "t", {"a", "b"}, {}},
      {{"stbldump", "t", "--keys", "s", "--json", "--"},
       false,
       false,
       "t",
       {},
       {"s", "--json", "--"}},
      {{"stbldump", "--", "--json", "-x", "-"},
       false,
       false,
       "--json",
       {"-x", "-"},
       {}},
      {{"stbldump", "-"}, false, false, "-", {}, {}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(strings(c.argv)));
    DumpOptions options;
    std::string why;
    parse(c.argv, Parsed::kRun, &options, &why);
    EXPECT_EQ(why, "");
    EXPECT_EQ(options.json, c.json);
    EXPECT_EQ(options.check, c.check);
    EXPECT_EQ(options.file, c.file);
    EXPECT_EQ(strings(options.keys), c.keys);
    EXPECT_EQ(strings(options.sources), c.sources);
    // keys_given is expected exactly where sources are listed, since --keys with none is refused.
    EXPECT_EQ(options.keys_given, !c.sources.empty());
  }
}

struct OtherCase {
  std::vector<const char*> argv;
  Parsed parsed;
  // Empty for kHelp and kVersion, which name no reason.
  std::string why;  // on kBad
};

// -h and -V are refused beside any other argument, and --json refuses a value.
TEST(DumpArguments, HelpVersionAndRefusals) {
  const OtherCase cases[] = {
      {{"stbldump", "--help"}, Parsed::kHelp, ""},
      {{"stbldump", "-h"}, Parsed::kHelp, ""},
      {{"stbldump", "--version"}, Parsed::kVersion, ""},
      {{"stbldump", "-V"}, Parsed::kVersion, ""},
      {{"stbldump", "t", "-h"}, Parsed::kBad, "'-h' must be given alone"},
      {{"stbldump", "-V", "t"}, Parsed::kBad, "'-V' must be given alone"},
      {{"stbldump", "t", "--version"},
       Parsed::kBad,
       "'--version' must be given alone"},
      {{"stbldump", "t", "--jsn"}, Parsed::kBad, "unknown option '--jsn'"},
      {{"stbldump", "--json=1", "t"},
       Parsed::kBad,
       "unknown option '--json=1'"},
      {{"stbldump"}, Parsed::kBad, "no FILE given"},
      {{"stbldump", "--json"}, Parsed::kBad, "no FILE given"},
      {{"stbldump", "--json", "--check", "t"},
       Parsed::kBad,
       "--json and --check cannot be given together"},
      {{"stbldump", "--check", "t", "k"},
       Parsed::kBad,
       "--check and KEYs cannot be given together"},
      {{"stbldump", "--check", "t", "--keys", "s"},
       Parsed::kBad,
       "--check and --keys cannot be given together"},
      {{"stbldump", "t", "k", "--keys", "s"},
       Parsed::kBad,
       "KEYs and --keys cannot be given together"},
      {{"stbldump", "t", "--keys"},
       Parsed::kBad,
       "--keys needs at least one SOURCE"},
      // The first argument refused is the one named.
      {{"stbldump", "-x", "-y"}, Parsed::kBad, "unknown option '-x'"},
  };
  for (const OtherCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(strings(c.argv)));
    DumpOptions options;
    std::string why;
    parse(c.argv, c.parsed, &options, &why);
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
}  // namespace stblc
