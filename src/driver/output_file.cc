#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "process_handlers.h"

namespace stblc {
namespace {

constexpr int kMaxSymlinks = 40;
// Leaves room in a 255-byte file name for the temporary file's decoration.
constexpr size_t kMaxBaseInTempName = 200;
// How much of a temporary file is written before it is sent to the disk.
constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;

// The temporary file that remove_unfinished_output() removes, or null.
std::atomic<const char*> g_temp_path{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// Whether the kernel would follow the symbolic link at path, described by
// st, when its links in shared directories are protected: not when it
// stands in a sticky, world-writable directory (such as /tmp) and is owned
// by neither this user nor the directory's owner, since another user could
// have planted it there to have a file of ours replaced.
bool may_follow(const std::string& path, const struct stat& st) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  struct stat dir_st;
  if (stat(dir.c_str(), &dir_st) != 0) return false;
  const bool shared = (dir_st.st_mode & S_ISVTX) && (dir_st.st_mode & S_IWOTH);
  return !shared || st.st_uid == geteuid() || st.st_uid == dir_st.st_uid;
}

enum class Resolved { kDone, kFailed, kRefused };

// Follows symbolic links from path to the file they finally name, which
// need not exist yet. kFailed sets errno (ELOOP on a loop); kRefused: a
// link the kernel would not follow either.
Resolved resolve_symlinks(const char* path, std::string* resolved) {
  std::string p = path;
  for (int hops = 0; hops <= kMaxSymlinks; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return Resolved::kFailed;
      *resolved = std::move(p);
      return Resolved::kDone;
    }
    if (!S_ISLNK(st.st_mode)) {
      *resolved = std::move(p);
      return Resolved::kDone;
    }
    if (!may_follow(p, st)) return Resolved::kRefused;
    std::vector<char> link(std::max<size_t>(st.st_size, 255) + 1);
    ssize_t n;
    while ((n = readlink(p.c_str(), link.data(), link.size())) ==
           static_cast<ssize_t>(link.size())) {
      link.resize(link.size() * 2);
    }
    if (n < 0) return Resolved::kFailed;
    std::string target(link.data(), static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    if ((!target.empty() && target.front() == '/') ||
        slash == std::string::npos) {
      p = std::move(target);
    } else {
      p = p.substr(0, slash + 1) + target;
    }
  }
  errno = ELOOP;
  return Resolved::kFailed;
}

mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void remove_unfinished_output() {
  if (const char* path = g_temp_path.load()) unlink(path);
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const char* path) {
  struct stat st;
  const bool exists = stat(path, &st) == 0;
  // Only a path that is not there may be created; any other failure to
  // look at it (EIO, EACCES, ...) would lose what is there, such as its mode.
  if (!exists && errno != ENOENT) return fail(errno);
  if (exists && !S_ISREG(st.st_mode)) {
    fd_ = ::open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    return fd_ >= 0 || fail(errno);
  }

  switch (resolve_symlinks(path, &target_)) {
    case Resolved::kDone:
      break;
    case Resolved::kFailed:
      return fail(errno);
    case Resolved::kRefused:
      link_refused_ = true;
      return fail(EACCES);
  }
  const size_t slash = target_.rfind('/');
  const size_t base_start = slash == std::string::npos ? 0 : slash + 1;
  const std::string base = target_.substr(base_start, kMaxBaseInTempName);
  std::string temp =
      target_.substr(0, base_start) + "." + base + ".stblc-XXXXXX";

  {
    CleanupSignalsBlocked block;
    fd_ = mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0) return fail(errno);
    temp_path_ = std::move(temp);
    g_temp_path = temp_path_.c_str();
  }

  mode_t mode = new_file_mode();
  if (exists) {
    mode = st.st_mode & 07777;
    // Only a privileged user can give the file back to another owner; for
    // anyone else the new file is simply theirs.
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
      [[maybe_unused]] int ignored = fchown(fd_, st.st_uid, st.st_gid);
    }
  }
  return fchmod(fd_, mode) == 0 || fail(errno);
}

void OutputFile::expect(uint64_t size) {
  // Allocated at once, the blocks are not reserved page by page as the
  // writes come (a tenth of writing a large table). The size itself grows
  // only with what is written. Only a hint: where the file system cannot,
  // or the disk is full, the writes find out and report it.
  if (temp_path_.empty() || fd_ < 0 || size == 0) return;
  [[maybe_unused]] int ignored =
      fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
}

bool OutputFile::write(const uint8_t* data, size_t size) {
  if (error_number_ || fd_ < 0) return false;
  while (size) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return fail(ENOSPC);
    data += n;
    size -= static_cast<size_t>(n);
    written_ += static_cast<uint64_t>(n);
  }
  // Renaming over an existing file makes some file systems write all of the
  // new file out first, within the rename; sent out in stretches as it is
  // written, the file is mostly on its way by then (a third of the time of
  // a large run's last step). Only a hint: its failure changes nothing.
  if (!temp_path_.empty() && written_ - sent_to_disk_ >= kWriteBackStep) {
    sync_file_range(fd_, static_cast<off_t>(sent_to_disk_),
                    static_cast<off_t>(written_ - sent_to_disk_),
                    SYNC_FILE_RANGE_WRITE);
    sent_to_disk_ = written_;
  }
  return true;
}

bool OutputFile::commit() {
  if (error_number_ || fd_ < 0) return false;
  // Linux releases the descriptor even when close reports EINTR.
  if (close(std::exchange(fd_, -1)) != 0 && errno != EINTR) return fail(errno);
  if (temp_path_.empty()) return true;
  CleanupSignalsBlocked block;
  if (rename(temp_path_.c_str(), target_.c_str()) != 0) return fail(errno);
  g_temp_path = nullptr;
  temp_path_.clear();
  return true;
}

std::string OutputFile::error_text() const {
  if (link_refused_) {
    return "a symbolic link in a shared sticky directory, owned by another "
           "user: not followed";
  }
  return std::strerror(error_number_);
}

bool OutputFile::fail(int error_number) {
  error_number_ = error_number;
  discard();
  return false;
}

void OutputFile::discard() {
  if (fd_ >= 0) close(std::exchange(fd_, -1));
  if (!temp_path_.empty()) {
    CleanupSignalsBlocked block;
    unlink(temp_path_.c_str());
    g_temp_path = nullptr;
    temp_path_.clear();
  }
}

}  // namespace stblc
