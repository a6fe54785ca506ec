// stblcheck: checks translated STBL tables against their base table.

#ifndef STBLC_CHECK_CHECK_H_
#define STBLC_CHECK_CHECK_H_

namespace stblc {

// Exit statuses of stblcheck.
enum class CheckStatus {
  kClean = 0,     // no finding is an error
  kErrors = 1,    // a finding is an error
  kCannotRun = 2  // a malformed call, or a file unreadable or unsound
};

// The whole program: parses argv, prints the findings (standard output)
// or why it cannot run (standard error).
CheckStatus run_check(int argc, const char* const* argv);

}  // namespace stblc

#endif  // STBLC_CHECK_CHECK_H_
