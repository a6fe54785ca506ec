#include "driver/output_path.h"

#include <linux/magic.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/vfs.h>

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <vector>

#include "diagnostic/diagnostic.h"

namespace stblc {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxSymlinks = 40;

// The components of a path still to walk, the next one last.
using Pending = std::vector<std::string>;

// Adds path's components in front of pending. A trailing slash becomes a
// final "." (the directory itself), so that "out/" is refused as the
// directory it names; "." anywhere else changes nothing and is dropped.
void push_components(std::string_view path, Pending* pending) {
  Pending parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  if (path.empty() || path.back() == '/' ||
      (path.size() >= 2 && path.substr(path.size() - 2) == "/.") ||
      path == ".") {
    parts.emplace_back(".");
  }
  pending->insert(pending->end(), parts.rbegin(), parts.rend());
}

// The text of the link name in dir; false with errno set if it cannot be
// read, or ENOENT for an empty one, which names nothing.
bool read_link(int dir, const std::string& name, std::string* target) {
  std::vector<char> text(256);
  for (;;) {
    const ssize_t n = readlinkat(dir, name.c_str(), text.data(), text.size());
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOENT;
      return false;
    }
    if (static_cast<size_t>(n) < text.size()) {
      target->assign(text.data(), static_cast<size_t>(n));
      return true;
    }
    text.resize(text.size() * 2);
  }
}

bool on_procfs(int dir) {
  struct statfs fs;
  if (dir == AT_FDCWD) {
    if (statfs(".", &fs) != 0) return false;
  } else if (fstatfs(dir, &fs) != 0) {
    return false;
  }
  return fs.f_type == PROC_SUPER_MAGIC;
}

class Walk {
 public:
  Walk(const char* path, OutputPlace* place, OutputError* error)
      : path_(path), place_(place), error_(error) {}

  bool run();

 private:
  bool fail(OutputError::Where where, int error_number,
            std::string named = {}) {
    error_->where = where;
    error_->error_number = error_number;
    error_->path = std::move(named);
    return false;
  }
  // The directory the output was to go in, as far as the walk got: where
  // it stands, then the component it failed to enter, if any, and those
  // still to come but the last.
  bool fail_in_directory(int error_number, const std::string& entering = {}) {
    std::string dir = place_->dir_path;
    if (!entering.empty()) dir += entering + "/";
    for (size_t i = pending_.size(); i-- > 1;) dir += pending_[i] + "/";
    return fail(OutputError::Where::kDirectory, error_number,
                dir.empty() ? "./" : dir);
  }
  bool enter(UniqueFd dir, const std::string& name) {
    place_->dir = std::move(dir);
    place_->dir_path += name + "/";
    return true;
  }
  bool follow(const std::string& name, const struct stat& link, bool last);
  bool follow_by_kernel(const std::string& name, bool last);
  bool restart_at_root();

  const char* path_;
  OutputPlace* place_;
  OutputError* error_;
  Pending pending_;
  int links_ = 0;
};

bool Walk::run() {
  push_components(path_, &pending_);
  if (path_[0] == '/' && !restart_at_root()) return false;
  while (!pending_.empty()) {
    const std::string name = std::move(pending_.back());
    pending_.pop_back();
    const bool last = pending_.empty();
    const int dir = place_->dir.get();
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (!last) return fail_in_directory(errno, name);
      if (errno == ENOENT) {  // a new file
        place_->name = name;
        return true;
      }
      if (errno == EACCES) return fail_in_directory(errno);
      return fail(OutputError::Where::kFile, errno);
    }
    if (S_ISLNK(st.st_mode)) {
      if (!follow(name, st, last)) return false;
      if (place_->direct.get() >= 0) return true;  // the kernel's link
      continue;
    }
    if (!last) {
      if (!S_ISDIR(st.st_mode)) return fail_in_directory(ENOTDIR, name);
      // O_NOFOLLOW: what is entered is the directory just looked at, or
      // nothing, should a link have taken its place meanwhile.
      UniqueFd sub(openat(dir, name.c_str(),
                          O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.get() < 0) return fail_in_directory(errno, name);
      enter(std::move(sub), name);
      continue;
    }
    if (S_ISDIR(st.st_mode)) return fail(OutputError::Where::kFile, EISDIR);
    if (!S_ISREG(st.st_mode)) {
      place_->direct.reset(openat(
          dir, name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
      if (place_->direct.get() < 0) {
        return fail(OutputError::Where::kFile, errno);
      }
      return true;
    }
    place_->name = name;
    place_->exists = true;
    place_->status = st;
    return true;
  }
  return fail(OutputError::Where::kFile, ENOENT);  // no component at all
}

bool Walk::follow(const std::string& name, const struct stat& link, bool last) {
  if (++links_ > kMaxSymlinks) return fail(OutputError::Where::kFile, ELOOP);
  const int dir = place_->dir.get();
  struct stat dir_st;
  if (fstatat(dir, ".", &dir_st, 0) != 0) return fail_in_directory(errno);
  const bool shared = (dir_st.st_mode & S_ISVTX) && (dir_st.st_mode & S_IWOTH);
  if (shared && link.st_uid != geteuid() && link.st_uid != dir_st.st_uid) {
    error_->owner = link.st_uid;
    return fail(OutputError::Where::kLink, EACCES, place_->dir_path + name);
  }
  if (on_procfs(dir)) return follow_by_kernel(name, last);
  std::string target;
  if (!read_link(dir, name, &target)) {
    return last ? fail(OutputError::Where::kFile, errno)
                : fail_in_directory(errno, name);
  }
  push_components(target, &pending_);
  if (target.front() == '/') return restart_at_root();
  return true;
}

// A link of the kernel's own: opened through it, the kernel finds the
// file, whatever the link's text says.
bool Walk::follow_by_kernel(const std::string& name, bool last) {
  const int dir = place_->dir.get();
  UniqueFd file(openat(dir, name.c_str(), O_PATH | O_CLOEXEC));
  struct stat st;
  if (file.get() < 0 || fstat(file.get(), &st) != 0) {
    return last ? fail(OutputError::Where::kFile, errno)
                : fail_in_directory(errno, name);
  }
  if (!last) {
    if (!S_ISDIR(st.st_mode)) return fail_in_directory(ENOTDIR, name);
    return enter(std::move(file), name);
  }
  if (S_ISDIR(st.st_mode)) return fail(OutputError::Where::kFile, EISDIR);
  if (S_ISREG(st.st_mode)) {
    // A named file is replaced as any other, where the name says, when the
    // name still leads to it (not "/tmp/x (deleted)").
    std::string target;
    struct stat named;
    if (read_link(dir, name, &target) && target.front() == '/' &&
        stat(target.c_str(), &named) == 0 && named.st_dev == st.st_dev &&
        named.st_ino == st.st_ino) {
      push_components(target, &pending_);
      return restart_at_root();
    }
  }
  place_->direct.reset(openat(
      dir, name.c_str(),
      O_WRONLY | O_NOCTTY | O_CLOEXEC | (S_ISREG(st.st_mode) ? O_TRUNC : 0)));
  if (place_->direct.get() < 0) return fail(OutputError::Where::kFile, errno);
  return true;
}

bool Walk::restart_at_root() {
  UniqueFd dir(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return fail_in_directory(errno);
  place_->dir = std::move(dir);
  // Not `= "/"`: g++ 12 at -O3 takes that for an overlapping copy
  // (-Wrestrict).
  place_->dir_path.assign(1, '/');
  return true;
}

// Leaves room in a 255-byte file name for the temporary file's decoration.
constexpr size_t kMaxBaseInTempName = 200;

// The user an owner is, by name where it has one: "nobody (uid 65534)".
std::string user_named(uid_t uid) {
  std::vector<char> buffer(4096);
  passwd entry;
  passwd* found = nullptr;
  const std::string number = "uid " + std::to_string(uid);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found && found->pw_name && found->pw_name[0] != '\0') {
    return escaped(found->pw_name) + " (" + number + ")";
  }
  return number;
}

}  // namespace

bool resolve_output_path(const char* path, OutputPlace* place,
                         OutputError* error) {
  // An empty path names nothing; the command line never gives one.
  assert(path && path[0] != '\0');
  if (!path || path[0] == '\0') {
    error->where = OutputError::Where::kFile;
    error->error_number = ENOENT;
    return false;
  }
  return Walk(path, place, error).run();
}

std::string temporary_name(const std::string& name) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    bits = (static_cast<uint64_t>(now.tv_nsec) << 20) ^
           static_cast<uint64_t>(now.tv_sec) ^
           (static_cast<uint64_t>(getpid()) << 40);
  }
  // Appended piece by piece: "." + a string inserts at the front, which
  // g++ 12 at -O3 takes for an overlapping copy (-Wrestrict).
  std::string temp = ".";
  temp.append(name, 0, kMaxBaseInTempName).append(".stblc-");
  for (int i = 0; i < 6; ++i) {
    temp += kLetters[bits % (sizeof kLetters - 1)];
    bits /= sizeof kLetters - 1;
  }
  return temp;
}

mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string refused_link_reason(const OutputError& error) {
  assert(error.where == OutputError::Where::kLink);
  return "the symbolic link " + quoted(error.path) +
         " in a shared sticky directory belongs to " + user_named(error.owner) +
         ", neither you nor the directory's owner: not followed";
}

}  // namespace stblc
