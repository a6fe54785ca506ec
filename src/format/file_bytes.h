// Reading one file, for the scanner's sources and for the reader's tables.
// By default a regular file is memory-mapped, so its bytes are never
// copied; asked to, or where mapping is refused, it is read into one buffer
// sized from fstat. Anything else that can be read (pipes, FIFOs, character
// devices) is read into memory, to its end or, if asked, to its first zero
// byte; or left open as a StreamFile for a caller that knows from the
// bytes so far how many more it wants. Failures come back as a status with
// the errno value; memory exhaustion fails as operator new does.
//
// A mapped file that shrinks while it is read makes reading it raise
// SIGBUS; what then happens is the program's to decide (stblc ends with a
// message naming the file, which its driver records while it reads a
// mapped input). A library, which must not crash its host nor handle its
// signals, reads instead. Nothing here keeps process-wide state.

#ifndef STBLC_FORMAT_FILE_BYTES_H_
#define STBLC_FORMAT_FILE_BYTES_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "format/page_array.h"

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
  // Takes over a mapping of a file, or a buffer of read bytes.
  static FileBytes mapped(const char* data, size_t size);
  static FileBytes buffered(std::unique_ptr<char[]> buffer, size_t size);
  static FileBytes buffered(PageArray<char> pages, size_t size);
  ~FileBytes();
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;

  std::string_view bytes() const { return {data_, size_}; }
  // Whether the bytes are a mapping, which raises SIGBUS where the file
  // has shrunk since.
  bool is_mapped() const { return data_ && !buffer_ && !pages_; }

  // Tells that the bytes before offset will not be needed again soon: a
  // mapped file gives their pages back, which keeps the memory of a run to
  // what the table holds. Reading them again stays valid.
  void release_before(size_t offset);

 private:
  void reset();

  const char* data_ = nullptr;
  size_t size_ = 0;
  std::unique_ptr<char[]> buffer_;  // when read, not mapped: a stream's
  PageArray<char> pages_;           // or a regular file's
  size_t released_ = 0;             // mapped bytes given back so far
};

struct ReadResult {
  ReadStatus status = ReadStatus::kRead;
  int error_number = 0;  // errno of the failure, for anything but kRead
  FileBytes file;
};

enum class ReadUntil {
  kEnd,
  kFirstZero,  // nothing after a zero byte is wanted: a pipe or device is
               // read no further than to learn whether bytes follow it
};

enum class FileAccess {
  kMap,   // a regular file is mapped where the system allows it
  kCopy,  // always read into memory: later changes to the file do not
          // reach the bytes
};

ReadResult read_file(const char* path, ReadUntil until = ReadUntil::kEnd,
                     FileAccess access = FileAccess::kMap);

// A pipe, FIFO or device read a piece at a time, as far as its reader asks.
class StreamFile {
 public:
  explicit StreamFile(int fd);  // takes the descriptor over
  ~StreamFile();
  StreamFile(StreamFile&& other) noexcept;
  StreamFile& operator=(StreamFile&& other) = delete;

  // Reads until at least `size` bytes are in hand or the stream ends, in
  // reads that may bring up to `ahead` bytes more (fewer system calls for
  // many small pieces). Memory grows with what arrives, never with `size`
  // alone. kFailed (errno in error_number()) when a read fails.
  ReadStatus read_to(size_t size, size_t ahead = 0);
  bool ended() const { return ended_; }
  int error_number() const { return error_number_; }
  std::string_view bytes() const { return {buffer_.get(), size_}; }
  // The bytes read so far, owned; the stream is left empty.
  FileBytes take();

 private:
  int fd_;
  std::unique_ptr<char[]> buffer_;
  size_t size_ = 0;
  size_t capacity_ = 0;
  bool ended_ = false;
  int error_number_ = 0;
};

// A file opened for a reader that decides how far to read: a regular file
// comes whole (mapped or copied as `access` says), anything else as an
// open stream.
struct OpenedFile {
  ReadStatus status = ReadStatus::kRead;
  int error_number = 0;
  FileBytes whole;                     // a regular file's bytes
  std::unique_ptr<StreamFile> stream;  // or, when not null, the stream
};
OpenedFile open_file(const char* path, FileAccess access);

}  // namespace stblc

#endif  // STBLC_FORMAT_FILE_BYTES_H_
