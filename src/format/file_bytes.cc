#include "format/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace stblc {
namespace {

constexpr size_t kUnknownSizeChunk = size_t{1} << 16;
// What is read after a zero byte, only to learn whether anything follows.
constexpr size_t kPeekAfterZero = 16;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

size_t page_size() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

FileBytes FileBytes::mapped(const char* data, size_t size) {
  FileBytes file;
  file.data_ = data;
  file.size_ = size;
  return file;
}

FileBytes FileBytes::buffered(std::unique_ptr<char[]> buffer, size_t size) {
  FileBytes file;
  file.buffer_ = std::move(buffer);
  file.data_ = file.buffer_.get();
  file.size_ = size;
  return file;
}

FileBytes FileBytes::buffered(PageArray<char> pages, size_t size) {
  FileBytes file;
  file.pages_ = std::move(pages);
  file.data_ = file.pages_.get();
  file.size_ = size;
  return file;
}

FileBytes::~FileBytes() { reset(); }

FileBytes::FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    reset();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    buffer_ = std::move(other.buffer_);
    pages_ = std::move(other.pages_);
    released_ = std::exchange(other.released_, 0);
  }
  return *this;
}

void FileBytes::reset() {
  if (is_mapped()) munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  buffer_.reset();
  pages_.reset();
}

void FileBytes::release_before(size_t offset) {
  if (!is_mapped()) return;
  const size_t end = offset / page_size() * page_size();
  if (end <= released_) return;
  madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

namespace {

// An open file and what fstat said of it, or why it could not be opened.
struct Opened {
  ReadStatus status = ReadStatus::kRead;
  int error_number = 0;
  int fd = -1;
  struct stat st {};
};

Opened open_for_reading(const char* path) {
  Opened opened;
  opened.fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (opened.fd < 0 || fstat(opened.fd, &opened.st) != 0) {
    opened.status = ReadStatus::kCannotOpen;
    opened.error_number = errno;
  } else if (S_ISDIR(opened.st.st_mode)) {
    opened.status = ReadStatus::kCannotOpen;
    opened.error_number = EISDIR;
  }
  return opened;
}

bool mappable(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_size > 0;
}

// Maps the regular file open as fd; false where mapping is refused
// (address space limits, file systems without mmap). `populate` fills the
// page tables at once, for a caller that reads every page right away: one
// system call instead of a page fault per few pages.
bool map_file(int fd, const struct stat& st, ReadResult* result,
              bool populate = false) {
  const auto size = static_cast<size_t>(st.st_size);
  void* data = mmap(nullptr, size, PROT_READ,
                    MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd, 0);
  if (data == MAP_FAILED) return false;
  madvise(data, size, MADV_SEQUENTIAL);
  result->file = FileBytes::mapped(static_cast<char*>(data), size);
  return true;
}

// Reads fd to its end (or, as `until` says, to its first zero byte and one
// read more); a regular file into one buffer of the size fstat gave.
ReadResult read_all(int fd, const struct stat& st, ReadUntil until) {
  ReadResult result;
  // One more byte than fstat said, to learn without a second buffer that
  // the file ends there; pipes and devices report no useful size. A
  // regular file's buffer starts at a huge page (format/page_array.h):
  // its page faults cost more than the copy, and malloc's blocks, which
  // start inside a page, took 1.6 to 9 times as long for 160 MB.
  size_t capacity =
      mappable(st) ? static_cast<size_t>(st.st_size) + 1 : kUnknownSizeChunk;
  PageArray<char> pages;
  std::unique_ptr<char[]> buffer;
  if (mappable(st)) {
    pages = PageArray<char>(capacity, PageRounding::kKept);
  } else {
    buffer = std::make_unique_for_overwrite<char[]>(capacity);
  }
  char* data = pages ? pages.get() : buffer.get();
  size_t size = 0;
  bool zero_seen = false;
  for (;;) {
    if (size == capacity) {
      // A stream, or a file that grew as it was read.
      capacity *= 2;
      auto larger = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(larger.get(), data, size);
      buffer = std::move(larger);
      pages.reset();
      data = buffer.get();
    }
    // After the zero byte, one small read tells whether anything follows
    // it (the scanner warns when something does), however the writer
    // split its writes.
    const size_t room =
        zero_seen ? std::min(capacity - size, kPeekAfterZero) : capacity - size;
    const ssize_t n = read(fd, data + size, room);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.status = ReadStatus::kFailed;
      result.error_number = errno;
      return result;
    }
    const char* zero =
        until == ReadUntil::kFirstZero && !zero_seen
            ? static_cast<const char*>(std::memchr(data + size, 0, n))
            : nullptr;
    size += static_cast<size_t>(n);
    // For the scanner nothing after the first zero byte is used, so no
    // more is read than shows whether a byte follows it: /dev/zero, or a
    // pipe that never ends, ends here.
    if (zero_seen || (zero && zero + 1 < data + size)) break;
    zero_seen = zero != nullptr;
  }
  if (pages) {
    result.file = FileBytes::buffered(std::move(pages), size);
    return result;
  }
  result.file = FileBytes::buffered(std::move(buffer), size);
  return result;
}

}  // namespace

ReadResult read_file(const char* path, ReadUntil until, FileAccess access) {
  ReadResult result;
  const Opened opened = open_for_reading(path);
  const FileDescriptor fd(opened.fd);
  if (opened.status != ReadStatus::kRead) {
    result.status = opened.status;
    result.error_number = opened.error_number;
    return result;
  }
  if (access == FileAccess::kMap && mappable(opened.st) &&
      map_file(fd.get(), opened.st, &result)) {
    return result;
  }
  return read_all(fd.get(), opened.st, until);
}

OpenedFile open_file(const char* path, FileAccess access) {
  OpenedFile file;
  const Opened opened = open_for_reading(path);
  if (opened.status != ReadStatus::kRead) {
    if (opened.fd >= 0) close(opened.fd);
    file.status = opened.status;
    file.error_number = opened.error_number;
    return file;
  }
  if (!S_ISREG(opened.st.st_mode)) {
    try {
      file.stream = std::make_unique<StreamFile>(opened.fd);
    } catch (...) {
      close(opened.fd);
      throw;
    }
    return file;
  }
  const FileDescriptor fd(opened.fd);
  ReadResult read;
  if (access != FileAccess::kMap || !mappable(opened.st) ||
      !map_file(fd.get(), opened.st, &read, /*populate=*/true)) {
    read = read_all(fd.get(), opened.st, ReadUntil::kEnd);
  }
  file.status = read.status;
  file.error_number = read.error_number;
  file.whole = std::move(read.file);
  return file;
}

StreamFile::StreamFile(int fd) : fd_(fd) {}

StreamFile::~StreamFile() {
  if (fd_ >= 0) close(fd_);
}

StreamFile::StreamFile(StreamFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      ended_(other.ended_),
      error_number_(other.error_number_) {}

ReadStatus StreamFile::read_to(size_t size, size_t ahead) {
  while (size_ < size && !ended_) {
    if (size_ == capacity_) {
      // Grows by what has arrived, not by what was asked: a length in a
      // header is no reason to allocate.
      const size_t wanted = size + std::min(ahead, SIZE_MAX - size);
      const size_t larger = std::min(
          wanted, std::max(capacity_ * 2, capacity_ + kUnknownSizeChunk));
      auto grown = std::make_unique_for_overwrite<char[]>(larger);
      if (size_) std::memcpy(grown.get(), buffer_.get(), size_);
      buffer_ = std::move(grown);
      capacity_ = larger;
    }
    // The capacity never exceeds size + ahead: the reads stop there.
    const ssize_t n = read(fd_, buffer_.get() + size_, capacity_ - size_);
    if (n == 0) {
      ended_ = true;
    } else if (n < 0) {
      if (errno == EINTR) continue;
      error_number_ = errno;
      return ReadStatus::kFailed;
    } else {
      size_ += static_cast<size_t>(n);
    }
  }
  return ReadStatus::kRead;
}

FileBytes StreamFile::take() {
  capacity_ = 0;
  return FileBytes::buffered(std::move(buffer_), std::exchange(size_, 0));
}

}  // namespace stblc
