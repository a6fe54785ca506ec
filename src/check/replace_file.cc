/*
 * Replaces a file's contents whole or not at all. resolve_output_path() walks the path and either
 * hands back a descriptor to write straight into, or a directory descriptor and the target's name.
 * In the second case the bytes go into a new temporary file in that directory, which is given the
 * old file's mode or new_file_mode() and renamed over the name. On any failure the temporary file
 * is unlinked, and the OutputError says where it failed.
 */
#include "check/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace stblc {
namespace {

// How often a temporary name that is taken is drawn again.
constexpr int kTempNameAttempts = 100;

// 0, or the errno value of the write that failed.
int write_all(int fd, std::string_view bytes) {
  // write() may take fewer bytes than asked, so the loop goes on until every byte is written. A
  // zero return is reported as ENOSPC so the loop cannot spin.
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Linux releases the descriptor even when close reports EINTR.
int close_checked(int fd) {
  return close(fd) != 0 && errno != EINTR ? errno : 0;
}

OutputError failure(OutputError::Where where, int error_number,
                    std::string path = {}) {
  OutputError error;
  error.where = where;
  error.error_number = error_number;
  error.path = std::move(path);
  return error;
}

}  // namespace

OutputError replace_file(const char* path, std::string_view bytes) {
  OutputPlace place;
  OutputError error;
  if (!resolve_output_path(path, &place, &error)) return error;
  if (place.direct.get() >= 0) {
    const int failed = write_all(place.direct.get(), bytes);
    const int closed = close_checked(place.direct.release());
    if (failed || closed) {
      return failure(OutputError::Where::kFile, failed ? failed : closed);
    }
    return {};
  }
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    temp = temporary_name(place.name);
    fd = openat(place.dir.get(), temp.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // O_EXCL makes a taken name fail with EEXIST, and only then is another name drawn; any other
    // error ends the loop at once.
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) {
    return failure(OutputError::Where::kDirectory, errno,
                   place.dir_path.empty() ? "./" : place.dir_path);
  }
  const mode_t mode =
      place.exists ? place.status.st_mode & 07777 : new_file_mode();
  // The first error wins: fchmod's, else the write's, else close's, else the rename's.
  int failed = fchmod(fd, mode) != 0 ? errno : write_all(fd, bytes);
  const int closed = close_checked(fd);
  if (!failed) failed = closed;
  if (!failed && renameat(place.dir.get(), temp.c_str(), place.dir.get(),
                          place.name.c_str()) != 0) {
    failed = errno;
  }
  if (failed) {
    unlinkat(place.dir.get(), temp.c_str(), 0);
    return failure(OutputError::Where::kFile, failed);
  }
  return {};
}

}  // namespace stblc
