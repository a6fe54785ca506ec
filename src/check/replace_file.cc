#include "check/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

namespace stblc {
namespace {

// 0, or the errno value of the write that failed.
int write_all(int fd, std::string_view bytes) {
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

}  // namespace

int replace_file(const char* path, std::string_view bytes) {
  struct stat existing;
  const bool exists = stat(path, &existing) == 0;
  // A device, FIFO or terminal (/dev/stdout) has nothing to replace: it is
  // written directly; a directory fails to open.
  if (exists && !S_ISREG(existing.st_mode)) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int failed = write_all(fd, bytes);
    const int closed = close_checked(fd);
    return failed ? failed : closed;
  }
  // A symbolic link keeps pointing where it did: the file it leads to is
  // replaced.
  std::string target = path;
  struct stat link;
  if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
    const std::unique_ptr<char, decltype(&free)> real(realpath(path, nullptr),
                                                      &free);
    if (real) {
      target = real.get();
    } else {
      // A link to a file yet to be made: it is made where the link points.
      char to[4096];
      const ssize_t n = readlink(path, to, sizeof to);
      if (n > 0 && static_cast<size_t>(n) < sizeof to) {
        const std::string_view points(to, static_cast<size_t>(n));
        const size_t slash = target.rfind('/');
        target = points[0] == '/' || slash == std::string::npos
                     ? std::string(points)
                     : target.substr(0, slash + 1) + std::string(points);
      }
    }
  }
  const size_t slash = target.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name =
      slash == std::string::npos ? target : target.substr(slash + 1);
  // Hidden, and named as stblc names its temporary files, so that one left
  // by a killed run is recognised.
  std::string temp = dir + "." + name.substr(0, 200) + ".stblc-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  mode_t mode;
  if (exists) {
    mode = existing.st_mode & 07777;
  } else {
    mode = umask(0);
    umask(mode);
    mode = 0666 & ~mode;
  }
  int failed = fchmod(fd, mode) != 0 ? errno : write_all(fd, bytes);
  const int closed = close_checked(fd);
  if (!failed) failed = closed;
  if (!failed && rename(temp.c_str(), target.c_str()) != 0) failed = errno;
  if (failed) unlink(temp.c_str());
  return failed;
}

}  // namespace stblc
