#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stblc {
namespace {

using Action = CommandLine::Action;

// The expected inputs and output are strings, so they are compared by content rather than as
// pointers into argv.
struct Case {
  std::vector<const char*> argv;
  Action action;
  std::vector<std::string> inputs;
  std::string output;
};

TEST(CommandLine, Forms) {
  // Only kCompile fills inputs and output, so every other case expects an empty list and "". A
  // kUnknownEncoding case also leaves them empty, because parsing returns as soon as the name is
  // refused.
  const Case cases[] = {
      {{"stblc", "a.txt", "-o", "out.stbl"},
       Action::kCompile,
       {"a.txt"},
       "out.stbl"},
      {{"stblc", "a", "b", "-o", "o"}, Action::kCompile, {"a", "b"}, "o"},
      // Only the next-to-last "-o" is an option; everything else is a path.
      {{"stblc", "a.txt", "-o", "b.txt", "-o", "out.stbl"},
       Action::kCompile,
       {"a.txt", "-o", "b.txt"},
       "out.stbl"},
      {{"stblc", "--help", "-o", "o"}, Action::kCompile, {"--help"}, "o"},
      {{"stblc", "-o", "-o", "-o"}, Action::kCompile, {"-o"}, "-o"},
      {{"stblc", "--help"}, Action::kHelp, {}, ""},
      {{"stblc", "--version"}, Action::kVersion, {}, ""},
      {{"stblc", "-h"}, Action::kHelp, {}, ""},
      {{"stblc", "-V"}, Action::kVersion, {}, ""},
      {{"stblc", "-V", "-o", "o"}, Action::kCompile, {"-V"}, "o"},
      {{"stblc"}, Action::kUsageError, {}, ""},
      {{"stblc", "a.txt"}, Action::kUsageError, {}, ""},
      {{"stblc", "a.txt", "-o"}, Action::kUsageError, {}, ""},
      {{"stblc", "-o", "out.stbl"}, Action::kUsageError, {}, ""},
      {{"stblc", "a.txt", "-O", "out.stbl"}, Action::kUsageError, {}, ""},
      {{"stblc", "a.txt", "out.stbl", "-o"}, Action::kUsageError, {}, ""},
      {{"stblc", "-o", "out.stbl", "a.txt"}, Action::kUsageError, {}, ""},
      {{"stblc", "a.txt", "--o", "out.stbl"}, Action::kUsageError, {}, ""},
      {{"stblc", "--help", "x"}, Action::kUsageError, {}, ""},
      {{"stblc", "-help"}, Action::kUsageError, {}, ""},
      // --encoding=NAME only first, then the same rules.
      {{"stblc", "--encoding=UTF8", "a", "-o", "o"},
       Action::kCompile,
       {"a"},
       "o"},
      {{"stblc", "--encoding=cp1252", "--encoding=bytes", "-o", "o"},
       Action::kCompile,
       {"--encoding=bytes"},
       "o"},
      {{"stblc", "a", "--encoding=utf-8", "-o", "o"},
       Action::kCompile,
       {"a", "--encoding=utf-8"},
       "o"},
      {{"stblc", "--encoding=utf-8", "-o", "o"}, Action::kUsageError, {}, ""},
      {{"stblc", "--encoding=utf-8", "--help"}, Action::kUsageError, {}, ""},
      {{"stblc", "--encoding=latin1", "a", "-o", "o"},
       Action::kUnknownEncoding,
       {},
       ""},
      {{"stblc", "--encoding=", "a", "-o", "o"},
       Action::kUnknownEncoding,
       {},
       ""},
      // --fatal-warnings beside --encoding, in either order, each once.
      {{"stblc", "--fatal-warnings", "a", "-o", "o"},
       Action::kCompile,
       {"a"},
       "o"},
      {{"stblc", "--fatal-warnings", "--encoding=utf-8", "a", "-o", "o"},
       Action::kCompile,
       {"a"},
       "o"},
      {{"stblc", "--encoding=utf-8", "--fatal-warnings", "a", "-o", "o"},
       Action::kCompile,
       {"a"},
       "o"},
      {{"stblc", "--fatal-warnings", "--fatal-warnings", "-o", "o"},
       Action::kCompile,
       {"--fatal-warnings"},
       "o"},
      {{"stblc", "--fatal-warnings", "--encoding=x", "a", "-o", "o"},
       Action::kUnknownEncoding,
       {},
       ""},
      {{"stblc", "--fatal-warnings", "-o", "o"}, Action::kUsageError, {}, ""},
      {{"stblc", "--fatal-warnings", "--help"}, Action::kUsageError, {}, ""},
      {{"stblc", "--fatal-warnings"}, Action::kUsageError, {}, ""},
      // An empty output path names no file.
      {{"stblc", "a", "-o", ""}, Action::kUsageError, {}, ""},
      {{"stblc", "", "-o", "o"}, Action::kCompile, {""}, "o"},
  };
  // Each argv is parsed as main would get it: argc is its size, and element 0 is the program.
  for (const Case& c : cases) {
    const CommandLine line =
        parse_command_line(static_cast<int>(c.argv.size()), c.argv.data());
    // The whole call, joined with spaces, is streamed with each failure to tell the cases apart.
    std::string call;
    for (const char* a : c.argv) call += std::string(a) + " ";
    EXPECT_EQ(line.action, c.action) << call;
    EXPECT_EQ(std::vector<std::string>(line.inputs.begin(), line.inputs.end()),
              c.inputs)
        << call;
    // A call that is not a compile call leaves output null, which is compared here as "".
    EXPECT_EQ(line.output ? line.output : "", c.output) << call;
  }
}

// Every case is a well-formed compile call; only option_after_inputs tells a misplaced option from
// a path. In the second case the first --encoding= is taken as the option, so the second one is an
// input, and it is flagged.
TEST(CommandLine, OptionsAfterTheInputsAreMisplacedUnlessTheyAreFiles) {
  struct Misplaced {
    std::vector<const char*> argv;
    std::string option;
  };
  const Misplaced cases[] = {
      {{"stblc", "de.txt", "--encoding=utf-8", "-o", "o"}, "--encoding"},
      {{"stblc", "--encoding=utf-8", "--encoding=bytes", "-o", "o"},
       "--encoding"},
      {{"stblc", "de.txt", "--encodingX", "-o", "o"}, "--encoding"},
      {{"stblc", "a", "--fatal-warnings", "-o", "o"}, "--fatal-warnings"},
      {{"stblc", "--fatal-warnings", "--fatal-warnings", "-o", "o"},
       "--fatal-warnings"},
      // An existing file of that name is an input, as before.
      {{"stblc", "de.txt", "--encoding=file", "-o", "o"}, ""},
      {{"stblc", "de.txt", "-encoding=utf-8", "-o", "o"}, ""},
      {{"stblc", "de.txt", "--fatal-warnings=1", "-o", "o"}, ""},
      {{"stblc", "--encoding=utf-8", "de.txt", "-o", "o"}, ""},
  };
  // Only "--encoding=file" exists, so that case stays an input and gives "".
  auto exists = [](const char* path) {
    return std::string(path) == "--encoding=file";
  };
  for (const Misplaced& c : cases) {
    const CommandLine line =
        parse_command_line(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(line.action, Action::kCompile);
    // argv[1] is enough to tell these cases apart in a failure.
    EXPECT_EQ(option_after_inputs(line, exists), c.option) << c.argv[1];
  }
}

TEST(CommandLine, UsageLineNamesTheProgramAsInvoked) {
  const char* argv[] = {"./bin/stblc", "x"};
  // "stblc x" is a usage error, yet program is still set from element 0.
  const CommandLine line = parse_command_line(2, argv);
  EXPECT_EQ(usage_line(line.program),
            "usage: ./bin/stblc a.txt [b.txt] -o out.stbl\n");
  // An empty argument vector is possible with execve.
  EXPECT_STREQ(parse_command_line(0, nullptr).program, "stblc");
}

}  // namespace
}  // namespace stblc
