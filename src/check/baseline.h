// A baseline: the findings a project has accepted for now, so that a check
// reports only the ones that are new. A text file meant to be kept in
// version control, sorted so that it changes only where findings do:
//
//   stblcheck baseline 1
//   de.stbl 3D1C8E1A07B1F6B2 placeholders 9F0C47E2B1D05A33 inventory.count
//
// The first line names the format and its version. Then one line per
// finding: the translation's name (baseline_names()), the key hash, the
// check, the finding's fingerprint (finding_fingerprint()) and, when the
// run knew it, the key; fields are separated by one space, and a field's
// backslashes, spaces, '#', control characters and bytes that are not
// UTF-8 are written \\ and \xHH. The key is for the reader of the file
// only; the other four fields say which finding the line stands for, and
// a line given n times stands for n such findings. Blank lines and lines
// that start with '#' are skipped.

#ifndef STBLC_CHECK_BASELINE_H_
#define STBLC_CHECK_BASELINE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace stblc {

struct BaselineEntry {
  std::string file;  // the translation's name
  uint64_t key_hash = 0;
  std::string check;  // as check_name() gives it
  uint64_t fingerprint = 0;
  std::string key;  // empty when not known
  bool operator==(const BaselineEntry&) const = default;
};

// What a finding is, apart from where it stands: its check, the two texts
// (UTF-8; empty where there is none) and its message. Missing and extra
// keys are findings about the key alone: their texts and message are left
// empty, so that renaming a table's file changes nothing. A finding whose
// text changes is a new finding; so is one worded anew, which is safer
// than taking a new finding of the same text for an old one.
uint64_t finding_fingerprint(std::string_view check, std::string_view base,
                             std::string_view translation,
                             std::string_view message);

// The names the translations' paths have in a baseline, in their order:
// the file name, which stays the same wherever the build directory is;
// where two paths share it (lang/de/strings.stbl, lang/fr/strings.stbl),
// as many of their last components as make them differ (de/strings.stbl).
std::vector<std::string> baseline_names(const std::vector<const char*>& paths);

// The file's text: the header, then the entries' lines sorted bytewise.
std::string baseline_text(const std::vector<BaselineEntry>& entries);

// Why a baseline's text cannot be read, and on which line (from 1).
enum class BaselineFlaw {
  kHeader,       // the first line is not the header
  kVersion,      // the header of another version
  kFields,       // not four or five fields
  kKeyHash,      // not 16 hexadecimal digits
  kCheck,        // not the name of a check
  kFingerprint,  // not 16 hexadecimal digits
  kEscape,       // a backslash not followed by \ or xHH
};
struct BaselineProblem {
  size_t line = 0;
  BaselineFlaw flaw = BaselineFlaw::kHeader;
  std::string found;  // the offending field or line, as written
};

// The entries of a baseline's text, in the order written; false with
// *problem at the first flaw.
bool parse_baseline(std::string_view text, std::vector<BaselineEntry>* entries,
                    BaselineProblem* problem);

// The message for a flawed baseline: "PATH:LINE: error: WHAT", ending with
// a line break.
std::string baseline_problem_message(std::string_view path,
                                     const BaselineProblem& problem);

// The entries of a baseline, each taken by at most one finding of a run.
class KnownFindings {
 public:
  explicit KnownFindings(const std::vector<BaselineEntry>& entries);
  // Whether an entry not yet taken stands for this finding; takes it.
  bool take(const BaselineEntry& finding);
  // The entries no finding took: findings that no longer occur.
  size_t untaken() const { return untaken_; }

 private:
  static std::string identity(const BaselineEntry& entry);
  std::unordered_map<std::string, uint32_t> left_;
  size_t untaken_ = 0;
};

}  // namespace stblc

#endif  // STBLC_CHECK_BASELINE_H_
