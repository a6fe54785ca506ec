#include "file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace stblc {
namespace {

constexpr size_t kUnknownSizeChunk = size_t{1} << 16;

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

// The path of the mapped file, for mapped_file().
std::atomic<const char*> g_mapped_path{nullptr};

size_t page_size() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

const char* mapped_file() { return g_mapped_path.load(); }

FileBytes FileBytes::mapped(std::string path, const char* data, size_t size) {
  FileBytes file;
  file.path_ = std::move(path);
  file.data_ = data;
  file.size_ = size;
  g_mapped_path = file.path_.c_str();
  return file;
}

FileBytes FileBytes::buffered(std::unique_ptr<char[]> buffer, size_t size) {
  FileBytes file;
  file.buffer_ = std::move(buffer);
  file.data_ = file.buffer_.get();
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
    released_ = std::exchange(other.released_, 0);
    path_ = std::move(other.path_);
    if (!buffer_ && data_) g_mapped_path = path_.c_str();
  }
  return *this;
}

void FileBytes::reset() {
  if (data_ && !buffer_) {
    munmap(const_cast<char*>(data_), size_);
    g_mapped_path = nullptr;
  }
  data_ = nullptr;
  size_ = 0;
  buffer_.reset();
}

void FileBytes::release_before(size_t offset) {
  if (buffer_ || !data_) return;
  const size_t end = offset / page_size() * page_size();
  if (end <= released_) return;
  madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

ReadResult read_file(const char* path, ReadUntil until) {
  ReadResult result;
  FileDescriptor fd(open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
  struct stat st;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0) {
    result.status = ReadStatus::kCannotOpen;
    result.error_number = errno;
    return result;
  }
  if (S_ISDIR(st.st_mode)) {
    result.status = ReadStatus::kCannotOpen;
    result.error_number = EISDIR;
    return result;
  }

  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    // Mapping saves copying the file; where it is refused (address space
    // limits, file systems without mmap) the file is read instead.
    const auto size = static_cast<size_t>(st.st_size);
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data != MAP_FAILED) {
      madvise(data, size, MADV_SEQUENTIAL);
      result.file = FileBytes::mapped(path, static_cast<char*>(data), size);
      return result;
    }
  }

  // Pipes and devices report no useful size and are read until they end,
  // or up to their first zero byte.
  size_t capacity = S_ISREG(st.st_mode) && st.st_size > 0
                        ? static_cast<size_t>(st.st_size) + 1
                        : kUnknownSizeChunk;
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  size_t size = 0;
  for (;;) {
    if (size == capacity) {
      capacity *= 2;
      auto larger = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(larger.get(), data.get(), size);
      data = std::move(larger);
    }
    const ssize_t n = read(fd.get(), data.get() + size, capacity - size);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.status = ReadStatus::kFailed;
      result.error_number = errno;
      return result;
    }
    // For the scanner nothing after the first zero byte is used, so nothing
    // after it is read: /dev/zero, or a pipe that never ends, ends here.
    const bool zero = until == ReadUntil::kFirstZero &&
                      std::memchr(data.get() + size, 0, n) != nullptr;
    size += static_cast<size_t>(n);
    if (zero) break;
  }
  result.file = FileBytes::buffered(std::move(data), size);
  return result;
}

}  // namespace stblc
