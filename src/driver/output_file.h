// The output file, written so that it appears whole or not at all.
//
// A regular file (or a path that does not exist yet) is written to a
// temporary file beside it, which replaces it by rename only once every byte
// has been written and the file closed; an existing file keeps its
// permission bits, and a symbolic link keeps pointing where it did while the
// file it points to is replaced. The path is resolved as output_path.h
// says: a symbolic link that the protection of shared sticky directories
// forbids, as any component, is refused before anything is created. The
// temporary file is created, and renamed, inside the directory the walk
// ended in, held open. Anything else the path leads to (a device, a FIFO)
// is written directly.
//
// While a temporary file exists, remove_unfinished_output() removes it: the
// signal handlers and the out-of-memory handler of the process call it
// (process_handlers.h). Failures are values: open(), write() and commit()
// return false and error() says what failed and why.

#ifndef STBLC_DRIVER_OUTPUT_FILE_H_
#define STBLC_DRIVER_OUTPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/output_path.h"
#include "format/byte_sink.h"

namespace stblc {

// Removes the temporary file of an output being written, if there is one;
// for a process about to end abruptly. Async-signal-safe.
void remove_unfinished_output();

class OutputFile : public ByteSink {
 public:
  OutputFile() = default;
  // Removes the temporary file of an output that was not committed.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file, or opens a device or FIFO.
  bool open(const char* path);
  // Has the file system allocate the whole temporary file at once.
  void expect(uint64_t size) override;
  // Writes all of data, or fails; after a failure every call fails.
  bool write(const uint8_t* data, size_t size) override;
  // Closes the file and puts it in place of the output. A termination
  // signal (process_handlers.h) that is pending when the rename is about
  // to be made removes the temporary file instead and is delivered, ending
  // the process. Once renamed, those signals stay blocked for the rest of
  // the process: the run is complete, and ends with its normal status.
  bool commit();

  int error_number() const { return error_.error_number; }
  const OutputError& error() const { return error_; }

 private:
  bool create_temp(OutputPlace place);
  bool fail(int error_number);
  void discard();

  int fd_ = -1;
  UniqueFd dir_;           // where the temporary file is: AT_FDCWD or open
  std::string name_;       // the output's name in dir_
  std::string temp_name_;  // in dir_; empty when writing directly
  OutputError error_;
  uint64_t written_ = 0;       // bytes written so far
  uint64_t sent_to_disk_ = 0;  // of which sent on to the disk
};

}  // namespace stblc

#endif  // STBLC_DRIVER_OUTPUT_FILE_H_
