// Standard output of a tool that must not end with success after a write
// failed (a full disk, a closed pipe's EPIPE, /dev/full): every write and
// the final flush and close are checked, and the first failure's cause is
// kept for the one message the run ends with.

#ifndef STBLC_DIAGNOSTIC_CHECKED_OUTPUT_H_
#define STBLC_DIAGNOSTIC_CHECKED_OUTPUT_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace stblc {

class CheckedOutput {
 public:
  explicit CheckedOutput(FILE* stream = stdout) : stream_(stream) {}

  // Does nothing more once a write has failed.
  void write(std::string_view text);
  // Flushes and closes the stream; false when any write, the flush or the
  // close failed. Nothing may be written after it.
  bool close();
  // The errno value of the first failure; 0 if none.
  int error() const { return error_; }

 private:
  void fail(int error_number);

  FILE* stream_;
  int error_ = 0;
  bool closed_ = false;
};

// "PROGRAM: error writing standard output: REASON\n"
std::string output_error_message(std::string_view program, int error_number);

}  // namespace stblc

#endif  // STBLC_DIAGNOSTIC_CHECKED_OUTPUT_H_
