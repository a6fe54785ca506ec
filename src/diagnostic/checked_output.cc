/*
 * Checks every write, the flush and the close of a stream; fail() keeps only the first errno, so
 * output_error_message() reports the earliest cause.
 */
#include "diagnostic/checked_output.h"

#include <cassert>
#include <cerrno>
#include <cstring>

namespace stblc {

void CheckedOutput::fail(int error_number) {
  // A stream that fails without saying why is still a failure.
  if (error_ == 0) error_ = error_number != 0 ? error_number : EIO;
}

void CheckedOutput::write(std::string_view text) {
  assert(!closed_);
  if (error_ != 0 || text.empty()) return;
  // Cleared first so that a short fwrite that sets no errno reaches fail() as 0, which fail()
  // turns into EIO.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) {
    fail(errno);
  }
}

bool CheckedOutput::close() {
  assert(!closed_);
  closed_ = true;
  errno = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) fail(errno);
  errno = 0;
  if (std::fclose(stream_) != 0) fail(errno);
  return error_ == 0;
}

std::string output_error_message(std::string_view program, int error_number) {
  return std::string(program) +
         ": error writing standard output: " + std::strerror(error_number) +
         "\n";
}

}  // namespace stblc
