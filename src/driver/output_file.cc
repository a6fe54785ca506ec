#include "driver/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "driver/process_handlers.h"

namespace stblc {
namespace {

// How often a temporary name that is taken is drawn again.
constexpr int kTempNameAttempts = 100;
// How much of a temporary file is written before it is sent to the disk.
constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;

// The temporary file that remove_unfinished_output() removes: its name in
// its directory, or null.
std::atomic<int> g_temp_dir{AT_FDCWD};
std::atomic<const char*> g_temp_name{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void remove_unfinished_output() {
  if (const char* name = g_temp_name.load()) unlinkat(g_temp_dir, name, 0);
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const char* path) {
  OutputPlace place;
  if (!resolve_output_path(path, &place, &error_)) {
    return false;
  }
  if (place.direct.get() >= 0) {
    fd_ = place.direct.release();
    return true;
  }
  return create_temp(std::move(place));
}

bool OutputFile::create_temp(OutputPlace place) {
  std::string temp;
  {
    CleanupSignalsBlocked block;
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
      temp = temporary_name(place.name);
      fd_ = openat(place.dir.get(), temp.c_str(),
                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) {
      error_.where = OutputError::Where::kDirectory;
      error_.path = place.dir_path.empty() ? "./" : place.dir_path;
      return fail(errno);
    }
    dir_ = std::move(place.dir);
    name_ = std::move(place.name);
    temp_name_ = std::move(temp);
    g_temp_dir = dir_.get();
    g_temp_name = temp_name_.c_str();
  }

  mode_t mode = new_file_mode();
  if (place.exists) {
    const struct stat& st = place.status;
    mode = st.st_mode & 07777;
    // Only a privileged user can give the file back to another owner; for
    // anyone else the new file is simply theirs.
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
      [[maybe_unused]] int ignored = fchown(fd_, st.st_uid, st.st_gid);
    }
  }
  if (fchmod(fd_, mode) != 0) {
    error_.where = OutputError::Where::kFile;
    return fail(errno);
  }
  return true;
}

void OutputFile::expect(uint64_t size) {
  // Allocated at once, the blocks are not reserved page by page as the
  // writes come (a tenth of writing a large table). The size itself grows
  // only with what is written. Only a hint: where the file system cannot,
  // or the disk is full, the writes find out and report it.
  if (temp_name_.empty() || fd_ < 0 || size == 0) return;
  [[maybe_unused]] int ignored =
      fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
}

bool OutputFile::write(const uint8_t* data, size_t size) {
  if (error_.error_number || fd_ < 0) return false;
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
  if (!temp_name_.empty() && written_ - sent_to_disk_ >= kWriteBackStep) {
    sync_file_range(fd_, static_cast<off_t>(sent_to_disk_),
                    static_cast<off_t>(written_ - sent_to_disk_),
                    SYNC_FILE_RANGE_WRITE);
    sent_to_disk_ = written_;
  }
  return true;
}

bool OutputFile::commit() {
  if (error_.error_number || fd_ < 0) return false;
  // Linux releases the descriptor even when close reports EINTR.
  if (close(std::exchange(fd_, -1)) != 0 && errno != EINTR) return fail(errno);
  CleanupSignalsBlocked block;
  if (!temp_name_.empty()) {
    // Decided now, with the signals held back: a signal that came before
    // the rename ends the run without it, as it would have a moment
    // earlier (the block's end delivers it, and its handler ends the
    // process); once the rename is made, none can turn the complete run
    // into a failed one.
    if (block.termination_pending()) return fail(EINTR);
    if (renameat(dir_.get(), temp_name_.c_str(), dir_.get(), name_.c_str()) !=
        0) {
      return fail(errno);
    }
    g_temp_name = nullptr;
    temp_name_.clear();
    dir_.reset();
  }
  block.keep_to_exit();
  return true;
}

bool OutputFile::fail(int error_number) {
  if (error_.where == OutputError::Where::kNone) {
    error_.where = OutputError::Where::kFile;
  }
  error_.error_number = error_number;
  discard();
  return false;
}

void OutputFile::discard() {
  if (fd_ >= 0) close(std::exchange(fd_, -1));
  if (!temp_name_.empty()) {
    CleanupSignalsBlocked block;
    unlinkat(dir_.get(), temp_name_.c_str(), 0);
    g_temp_name = nullptr;
    temp_name_.clear();
  }
  dir_.reset();
}

}  // namespace stblc
