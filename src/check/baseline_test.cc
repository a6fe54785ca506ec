/*
 * These tests cover the baseline format: writing findings as text, parsing that text back, the
 * flaws the parser reports, file names derived from table paths, matching findings against
 * entries, and fingerprints. Text from baseline_text() must parse into the same entries and write
 * again to identical bytes. Parse failures report a flaw kind, a 1-based line and the offending
 * token. KnownFindings consumes one entry per matching finding and counts the entries left over.
 */
#include "check/baseline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace stblc {
namespace {

TEST(Baseline, WrittenSortedAndReadBack) {
  // Fields with everything that must be escaped, and UTF-8 that need not.
  const std::vector<BaselineEntry> entries = {
      {"fr.stbl", 0xFFFF000000000001, "missing", 0x0123456789ABCDEF, ""},
      {"de dir/#de\\.stbl", 0x00000000000000AB, "placeholders",
       0xFEDCBA9876543210, "k\te\x1B\xFF y\xC2\x85\xC3\xBC\xF0\x9F\x98\x80"},
      {"de dir/#de\\.stbl", 0x00000000000000AB, "placeholders",
       0xFEDCBA9876543210, "k\te\x1B\xFF y\xC2\x85\xC3\xBC\xF0\x9F\x98\x80"},
      {"de.stbl", 7, "blank", 1, "#"},
  };
  // The expected text starts with the version header and puts the duplicate entries on two lines.
  // The file field escapes its space, '#' and backslash. An empty key writes no fifth field, and
  // the key "#" is written as \x23.
  const std::string text = baseline_text(entries);
  EXPECT_EQ(text,
            "stblcheck baseline 1\n"
            "de.stbl 0000000000000007 blank 0000000000000001 \\x23\n"
            "de\\x20dir/\\x23de\\\\.stbl 00000000000000AB placeholders "
            "FEDCBA9876543210 k\\x09e\\x1B\\xFF\\x20y\\xC2\\x85\xC3\xBC"
            "\xF0\x9F\x98\x80\n"
            "de\\x20dir/\\x23de\\\\.stbl 00000000000000AB placeholders "
            "FEDCBA9876543210 k\\x09e\\x1B\\xFF\\x20y\\xC2\\x85\xC3\xBC"
            "\xF0\x9F\x98\x80\n"
            "fr.stbl FFFF000000000001 missing 0123456789ABCDEF\n");
  std::vector<BaselineEntry> read;
  BaselineProblem problem;
  ASSERT_TRUE(parse_baseline(text, &read, &problem)) << problem.line;
  std::vector<BaselineEntry> sorted = entries;
  // The two duplicate entries compare equal, and every distinct entry has a distinct file+check
  // string. Sorting both sides by it therefore compares them as multisets, whatever order the
  // parser returns.
  const auto by_file = [](const BaselineEntry& a, const BaselineEntry& b) {
    return a.file + a.check < b.file + b.check;
  };
  std::sort(sorted.begin(), sorted.end(), by_file);
  std::sort(read.begin(), read.end(), by_file);
  EXPECT_EQ(read, sorted);
  // Written again, the same bytes: a refreshed baseline diffs cleanly.
  EXPECT_EQ(baseline_text(read), text);
}

// The parser accepts CRLF endings, lines starting with '#', blank lines, lowercase hex digits, and
// a last line with no newline. A line of four fields yields an empty key.
TEST(Baseline, ReadsWhatPeopleWrite) {
  std::vector<BaselineEntry> read;
  BaselineProblem problem;
  ASSERT_TRUE(parse_baseline(
      "stblcheck baseline 1\r\n"
      "# accepted until the next release\r\n"
      "\r\n"
      "de.stbl 00000000000000ab markup fedcba9876543210 \\x41\\\\\r\n"
      "de.stbl 00000000000000AB markup FEDCBA9876543210",
      &read, &problem));
  ASSERT_EQ(read.size(), 2u);
  const BaselineEntry want{"de.stbl", 0xAB, "markup", 0xFEDCBA9876543210,
                           "A\\"};
  EXPECT_EQ(read[0], want);
  BaselineEntry keyless = want;
  keyless.key.clear();
  EXPECT_EQ(read[1], keyless);
}

// One malformed input. `line` is 1-based, and `found` is the token reported, or empty for a
// field-count flaw.
struct FlawCase {
  std::string text;
  size_t line;
  BaselineFlaw flaw;
  std::string found;
};

TEST(Baseline, Flaws) {
  const std::string head = "stblcheck baseline 1\n";
  const std::string line = "de.stbl 00000000000000AB markup 0000000000000001";
  const FlawCase cases[] = {
      {"", 1, BaselineFlaw::kHeader, ""},
      {"stblcheck baseline 1 \n", 1, BaselineFlaw::kVersion, "1 "},
      {"# stblcheck baseline 1\n", 1, BaselineFlaw::kHeader,
       "# stblcheck baseline 1"},
      {"stblcheck baseline 10\n", 1, BaselineFlaw::kVersion, "10"},
      {head + line + "\nde.stbl 00000000000000AB markup\n", 3,
       BaselineFlaw::kFields, ""},
      {head + line + " key more\n", 2, BaselineFlaw::kFields, ""},
      {head + line + " \n", 2, BaselineFlaw::kFields, ""},
      {head + " " + line + "\n", 2, BaselineFlaw::kFields, ""},
      {head + "de.stbl 00000000000000AB  markup 0000000000000001", 2,
       BaselineFlaw::kFields, ""},
      {head + "de.stbl 0000000000000AB markup 0000000000000001", 2,
       BaselineFlaw::kKeyHash, "0000000000000AB"},
      {head + "de.stbl 00000000000000ABC markup 0000000000000001", 2,
       BaselineFlaw::kKeyHash, "00000000000000ABC"},
      {head + "de.stbl 00000000000000AG markup 0000000000000001", 2,
       BaselineFlaw::kKeyHash, "00000000000000AG"},
      {head + "de.stbl 00000000000000AB Markup 0000000000000001", 2,
       BaselineFlaw::kCheck, "Markup"},
      {head + "de.stbl 00000000000000AB all 0000000000000001", 2,
       BaselineFlaw::kCheck, "all"},
      {head + "de.stbl 00000000000000AB markup 000000000000001x", 2,
       BaselineFlaw::kFingerprint, "000000000000001x"},
      {head + "de\\.stbl 00000000000000AB markup 0000000000000001", 2,
       BaselineFlaw::kEscape, "de\\.stbl"},
      {head + line + " key\\x4", 2, BaselineFlaw::kEscape, "key\\x4"},
      {head + line + " key\\", 2, BaselineFlaw::kEscape, "key\\"},
      {head + line + " key\\xG0", 2, BaselineFlaw::kEscape, "key\\xG0"},
  };
  for (const FlawCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<BaselineEntry> read;
    BaselineProblem problem;
    ASSERT_FALSE(parse_baseline(c.text, &read, &problem));
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.flaw, c.flaw);
    EXPECT_EQ(problem.found, c.found);
  }
}

TEST(Baseline, ProblemMessagesNameFileAndLine) {
  // Both the file name and the found token pass through escaping, so the control byte appears as
  // \x1B in the message.
  EXPECT_EQ(baseline_problem_message("k\x1Bnown.txt",
                                     {7, BaselineFlaw::kCheck, "typo\x1B"}),
            "k\\x1Bnown.txt:7: error: unknown check 'typo\\x1B'\n");
}

TEST(Baseline, NamesAreFileNamesUnlessTwoShareOne) {
  // Each name is the shortest trailing part of its path that no other path shares. For example,
  // a/x/s.stbl and b/x/s.stbl both need their full paths, while c/y/s.stbl needs only y/s.stbl.
  // Paths equal after dropping "./" and extra slashes share a name.
  const std::pair<std::vector<const char*>, std::vector<std::string>> cases[] =
      {
          {{"de.stbl"}, {"de.stbl"}},
          {{"/build/x/lang/de.stbl", "./fr.stbl"}, {"de.stbl", "fr.stbl"}},
          {{"lang/de/strings.stbl", "lang/fr/strings.stbl", "es.stbl"},
           {"de/strings.stbl", "fr/strings.stbl", "es.stbl"}},
          {{"a/x/s.stbl", "b/x/s.stbl", "c/y/s.stbl"},
           {"a/x/s.stbl", "b/x/s.stbl", "y/s.stbl"}},
          {{"x/s.stbl", "s.stbl"}, {"x/s.stbl", "s.stbl"}},
          {{"de.stbl", "./de.stbl"}, {"de.stbl", "de.stbl"}},
          {{"lang//de.stbl/"}, {"de.stbl"}},
      };
  for (const auto& [paths, names] : cases) {
    SCOPED_TRACE(testing::PrintToString(names));
    EXPECT_EQ(baseline_names(paths), names);
  }
}

TEST(Baseline, EachEntryTakesOneFinding) {
  const BaselineEntry twice{"de.stbl", 1, "placeholders", 9, "k"};
  const BaselineEntry other{"fr.stbl", 1, "placeholders", 9, ""};
  // Duplicate entries count separately: three are untaken at first.
  KnownFindings known({twice, twice, other});
  EXPECT_EQ(known.untaken(), 3u);
  // The key is not part of what a finding is.
  BaselineEntry without_key = twice;
  without_key.key.clear();
  // This take succeeds and consumes one copy of `twice`. The second take consumes the other copy,
  // and the third take finds none left.
  EXPECT_TRUE(known.take(without_key));
  EXPECT_TRUE(known.take(twice));
  EXPECT_FALSE(known.take(twice));
  BaselineEntry file = twice, hash = twice, check = twice, print = twice;
  file.file = "es.stbl";
  hash.key_hash = 2;
  check.check = "markup";
  print.fingerprint = 8;
  // A difference in file, hash, check or fingerprint alone prevents a match, and a failed take
  // consumes nothing.
  for (const BaselineEntry& differs : {file, hash, check, print}) {
    EXPECT_FALSE(known.take(differs));
  }
  EXPECT_EQ(known.untaken(), 1u);
  EXPECT_TRUE(known.take(other));
  EXPECT_EQ(known.untaken(), 0u);
}

TEST(Baseline, FingerprintKeepsPartsApart) {
  // Moving "b" from the first text to the second, moving all of a text to another part, or adding
  // a message must each change the value. The same inputs must give the same value.
  const uint64_t a = finding_fingerprint("markup", "ab", "", "");
  EXPECT_NE(a, finding_fingerprint("markup", "a", "b", ""));
  EXPECT_NE(a, finding_fingerprint("markup", "", "ab", ""));
  EXPECT_NE(a, finding_fingerprint("markup", "ab", "", "x"));
  EXPECT_NE(a, finding_fingerprint("whitespace", "ab", "", ""));
  EXPECT_EQ(a, finding_fingerprint("markup", "ab", "", ""));
}

}  // namespace
}  // namespace stblc
