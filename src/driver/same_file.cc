/*
 * Decides whether a run's output path names one of its inputs. When the output exists, regular
 * files are compared by device and inode. When it does not exist yet, path_of_absent works out
 * where each missing path would be created, following links on its last part and resolving its
 * directory with realpath, and the two strings are compared. Any case that cannot be told gives no
 * match.
 */
#include "driver/same_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace stblc {
namespace {

// More links than this end path_of_absent with an empty string, which also ends symlink loops.
constexpr int kMaxSymlinks = 40;

// Where a file that does not exist would be created: its links followed
// and its directory resolved to an absolute path. Empty when that cannot
// be told (a directory missing too, a loop).
std::string path_of_absent(std::string path) {
  for (int links = 0; links <= kMaxSymlinks; ++links) {
    // Splits into directory and last part: "a/b" gives "a" and "b", "/b" gives "/" and "b", "b"
    // gives "." and "b"; a trailing slash leaves the name empty and is refused.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    const std::string name =
        slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    struct stat st;
    // A dangling link replaces the path with its target; a relative target is taken from the
    // link's own directory.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      char target[PATH_MAX];
      const ssize_t n = readlink(path.c_str(), target, sizeof target);
      // A target that fills the whole buffer may have been cut short, so it is refused.
      if (n <= 0 || static_cast<size_t>(n) == sizeof target) return {};
      std::string text(target, static_cast<size_t>(n));
      path = text.front() == '/' ? text : dir + "/" + text;
      continue;
    }
    char* real = realpath(dir.c_str(), nullptr);
    if (!real) return {};
    std::string resolved = real;
    std::free(real);
    // realpath gives "/" for the root, which already ends in a slash.
    if (resolved.back() != '/') resolved += '/';
    return resolved + name;
  }
  return {};
}

}  // namespace

std::optional<size_t> input_naming_output(
    const std::vector<const char*>& inputs, const char* output) {
  struct stat out;
  if (stat(output, &out) == 0) {
    // A device or FIFO output never matches, whatever the inputs are.
    if (!S_ISREG(out.st_mode)) return std::nullopt;
    for (size_t i = 0; i < inputs.size(); ++i) {
      struct stat in;
      if (stat(inputs[i], &in) == 0 && S_ISREG(in.st_mode) &&
          in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        return i;
      }
    }
    return std::nullopt;
  }
  // A stat failure other than absence leaves the answer unknown, so no match is claimed.
  if (errno != ENOENT) return std::nullopt;
  const std::string where = path_of_absent(output);
  if (where.empty()) return std::nullopt;
  for (size_t i = 0; i < inputs.size(); ++i) {
    struct stat in;
    // Only inputs that are missing too are compared by where they would be created.
    if (stat(inputs[i], &in) != 0 && errno == ENOENT &&
        path_of_absent(inputs[i]) == where) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace stblc
