// Reading one file whole, for the scanner's sources and for the reader's
// tables. A regular file is memory-mapped, so its bytes are never copied;
// anything else that can be read (pipes, FIFOs, character devices) is read
// into memory, to its end or, if asked, to the read that brings its first
// zero byte. Failures come back as a status with the errno value; memory
// exhaustion fails as operator new does.
//
// A mapped file that shrinks while it is read makes reading it raise
// SIGBUS; what then happens is the program's to decide (stblc ends with a
// message naming the file, which mapped_file() gives).

#ifndef STBLC_FORMAT_FILE_BYTES_H_
#define STBLC_FORMAT_FILE_BYTES_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace stblc {

enum class ReadStatus {
  kRead,        // the whole file is in memory
  kCannotOpen,  // could not be opened, or is a directory: nothing was read
  kFailed,      // opened, but a read failed part-way: the bytes are unusable
};

// The bytes of one file, owned: a mapping or a buffer.
class FileBytes {
 public:
  FileBytes() = default;
  // Takes over a mapping of the file at path, or a buffer of read bytes.
  static FileBytes mapped(std::string path, const char* data, size_t size);
  static FileBytes buffered(std::unique_ptr<char[]> buffer, size_t size);
  ~FileBytes();
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;

  std::string_view bytes() const { return {data_, size_}; }

  // Tells that the bytes before offset will not be needed again soon: a
  // mapped file gives their pages back, which keeps the memory of a run to
  // what the table holds. Reading them again stays valid.
  void release_before(size_t offset);

 private:
  void reset();

  const char* data_ = nullptr;
  size_t size_ = 0;
  std::unique_ptr<char[]> buffer_;  // when read, not mapped
  size_t released_ = 0;             // mapped bytes given back so far
  std::string path_;                // of a mapped file, for the fault message
};

struct ReadResult {
  ReadStatus status = ReadStatus::kRead;
  int error_number = 0;  // errno of the failure, for anything but kRead
  FileBytes file;
};

enum class ReadUntil {
  kEnd,
  kFirstZero,  // nothing after a zero byte is wanted: a pipe or device is
               // not read past the read that brings one
};

ReadResult read_file(const char* path, ReadUntil until = ReadUntil::kEnd);

// The path of the file that is mapped now, or null; of the last one mapped
// if several are. Async-signal-safe.
const char* mapped_file();

}  // namespace stblc

#endif  // STBLC_FORMAT_FILE_BYTES_H_
