/*
 * Checks the name-based guesses of format and language against a table of paths. Checks
 * parse_conv_options on one full call, on --pseudo, and on calls that must fail with exact problem
 * texts. parse prepends a program name, so each case lists only the arguments after it.
 */
#include "conv/conv_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stblc {
namespace {

// Each row pairs a path with its expected format and language; the table's comments name the rule
// that leaves a language empty.
TEST(ConvOptions, FormatsAndLanguagesFromNames) {
  struct Case {
    const char* path;
    FileFormat format;
    const char* language;
  } cases[] = {
      {"de.txt", FileFormat::kTagged, "de"},
      {"lang/pt_BR.po", FileFormat::kPo, "pt_BR"},
      {"strings.de.xlf", FileFormat::kXliff12, "de"},
      {"qps-ploc.txt", FileFormat::kTagged, "qps-ploc"},
      {"zh-Hant-TW.XLIFF", FileFormat::kXliff12, "zh-Hant-TW"},
      {"game.POT", FileFormat::kPo, ""},
      {"menu.txt", FileFormat::kTagged, ""},
      {"new.txt", FileFormat::kTagged, ""},  // three letters need a subtag
      {"de.d/menu", FileFormat::kTagged, ""},
      {"de", FileFormat::kTagged, "de"},
      {"messages.en_GB.po", FileFormat::kPo, "en_GB"},
      {"de_x.po", FileFormat::kPo, ""},  // a subtag of one letter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_of_name(c.path), c.format) << c.path;
    EXPECT_EQ(language_of_name(c.path), c.language) << c.path;
  }
}

// Takes the vector by value so it can insert argv[0]. The options keep pointers to the string
// literals, not into this vector.
ConvOptions parse(std::vector<const char*> args) {
  args.insert(args.begin(), "stblconv");
  return parse_conv_options(static_cast<int>(args.size()), args.data());
}

TEST(ConvOptions, Calls) {
  // Options stand before, among and after the operands; "--" makes "--c.txt" the third input,
  // after a.txt and b.po.
  ConvOptions o = parse({"--to=xliff20", "a.txt", "-o", "out", "b.po",
                         "--base=en.txt", "--", "--c.txt"});
  ASSERT_EQ(o.action, ConvOptions::Action::kConvert) << o.problem;
  EXPECT_EQ(o.to, FileFormat::kXliff20);
  EXPECT_EQ(std::string(o.output), "out");
  EXPECT_EQ(std::string(o.base), "en.txt");
  ASSERT_EQ(o.inputs.size(), 3u);
  EXPECT_EQ(std::string(o.inputs[2]), "--c.txt");

  o = parse({"--pseudo=bidi", "a.txt", "-o", "b.txt"});
  ASSERT_TRUE(o.pseudo);
  EXPECT_TRUE(o.pseudo->bidi && !o.pseudo->accents);

  // Each bad call must give kUsageError and exactly this problem text; the last case shows quoted
  // writing a control byte as '\x1B'.
  struct Bad {
    std::vector<const char*> args;
    const char* problem;
  } bad[] = {
      {{"a.txt"}, "no output given (-o OUTPUT)"},
      {{"-o", "x"}, "no input given"},
      {{"a", "-o", "x", "-o", "y"}, "-o given twice"},
      {{"a", "-o"}, "-o needs the output's path"},
      {{"a", "-o", ""}, "the output path is empty"},
      {{"--help", "a"}, "--help must be given alone"},
      {{"--base=en", "--pseudo", "a", "-o", "x"},
       "--base and --pseudo do not go together"},
      {{"--pseudo=", "a", "-o", "x"},
       "--pseudo= needs a list, or give --pseudo alone"},
      {{"--to=\x1b", "a", "-o", "x"},
       "unknown format '\\x1B'; known: tagged, po, xliff12, xliff20"},
  };
  for (const Bad& b : bad) {
    o = parse(b.args);
    EXPECT_EQ(o.action, ConvOptions::Action::kUsageError);
    EXPECT_EQ(o.problem, b.problem);
  }
  // -V and --help given alone select their actions, not a usage error.
  EXPECT_EQ(parse({"-V"}).action, ConvOptions::Action::kVersion);
  EXPECT_EQ(parse({"--help"}).action, ConvOptions::Action::kHelp);
}

}  // namespace
}  // namespace stblc
