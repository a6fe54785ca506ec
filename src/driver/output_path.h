// Where an output path leads, found one component at a time, so that no
// symbolic link on the way is followed unchecked.
//
// The walk holds each directory it enters open and looks at the next
// component inside it, never following a link implicitly: a directory that
// another user swaps for a link while the walk is under way is not entered.
// Every symbolic link it meets, as any component and whatever it points
// at, is subject to the rule that protects shared directories: a link in a
// sticky, world-writable directory (such as /tmp) is followed only when its
// owner is the directory's owner or this user (euid); another user could
// have planted it there to have a file or device of ours overwritten.
// Links that the kernel makes itself (/proc/self, /proc/self/fd/1) are
// followed by the kernel, since their text need not be a path ("pipe:[7]").

#ifndef STBLC_DRIVER_OUTPUT_PATH_H_
#define STBLC_DRIVER_OUTPUT_PATH_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace stblc {

// An open file descriptor, closed with its owner; AT_FDCWD is kept but not
// closed.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Why an output path cannot be written, as a value; run() words it.
struct OutputError {
  enum class Where {
    kNone,
    kFile,       // the output itself (EISDIR, ELOOP, EIO, a write, ...)
    kDirectory,  // the directory it goes in: path names it
    kLink,       // a refused symbolic link: path names it, owner owns it
  };
  Where where = Where::kNone;
  int error_number = 0;
  std::string path;
  uid_t owner = 0;
};

struct OutputPlace {
  // A device, FIFO, terminal, or a file without a name (deleted, anonymous),
  // opened for writing: written directly. When open, nothing below counts.
  UniqueFd direct;
  // The directory the output file is in (AT_FDCWD or a descriptor opened
  // with O_PATH), that directory as a path for messages ("out/sub/",
  // "./"), and the file's name in it.
  UniqueFd dir{AT_FDCWD};
  std::string dir_path;
  std::string name;
  // Whether a regular file of that name exists, and its status if so.
  bool exists = false;
  struct stat status = {};
};

// Resolves path (not empty) to the place to write. On failure returns
// false and sets *error.
bool resolve_output_path(const char* path, OutputPlace* place,
                         OutputError* error);

// A name for the temporary file that will replace `name`: hidden, with
// "name" cut to 200 bytes and ".stblc-" and six random characters after
// it, so that one a killed run leaves is recognised. Taken names are drawn
// again (O_EXCL), so it need not be unpredictable.
std::string temporary_name(const std::string& name);

// The permission bits of a new file: 0666 less the umask.
mode_t new_file_mode();

// Why a link was refused (error.where is kLink), in the words every
// program uses: "the symbolic link 'L' in a shared sticky directory belongs
// to nobody (uid 65534), neither you nor the directory's owner: not
// followed".
std::string refused_link_reason(const OutputError& error);

}  // namespace stblc

#endif  // STBLC_DRIVER_OUTPUT_PATH_H_
