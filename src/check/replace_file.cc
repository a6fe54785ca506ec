#include "check/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace stblc {

int replace_file(const char* path, std::string_view bytes) {
  const std::string target = path;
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
  const auto fail = [&](int error_number) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return error_number;
  };
  mode_t mode;
  struct stat existing;
  if (stat(path, &existing) == 0 && S_ISREG(existing.st_mode)) {
    mode = existing.st_mode & 07777;
  } else {
    mode = umask(0);
    umask(mode);
    mode = 0666 & ~mode;
  }
  if (fchmod(fd, mode) != 0) return fail(errno);
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return fail(ENOSPC);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // Linux releases the descriptor even when close reports EINTR.
  if (close(fd) != 0 && errno != EINTR) {
    const int error_number = errno;
    unlink(temp.c_str());
    return error_number;
  }
  if (rename(temp.c_str(), path) != 0) {
    const int error_number = errno;
    unlink(temp.c_str());
    return error_number;
  }
  return 0;
}

}  // namespace stblc
