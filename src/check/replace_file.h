// Files stblcheck writes beside its report (a baseline, a status page):
// whole or not at all.

#ifndef STBLC_CHECK_REPLACE_FILE_H_
#define STBLC_CHECK_REPLACE_FILE_H_

#include <string_view>

namespace stblc {

// Writes bytes to a temporary file in path's directory, then renames it
// over path, so that a reader sees the old file or the new one, never a
// part. The new file gets the usual permissions (0666 less the umask), an
// existing one's are kept; a symbolic link keeps pointing where it did,
// the file it leads to replaced. A device, FIFO or terminal is written
// directly. Returns 0, or the errno value of the failure (the temporary
// file removed).
int replace_file(const char* path, std::string_view bytes);

}  // namespace stblc

#endif  // STBLC_CHECK_REPLACE_FILE_H_
