// Files stblcheck writes beside its report (a baseline, a status page):
// whole or not at all, and never through a link planted in a shared
// directory.

#ifndef STBLC_CHECK_REPLACE_FILE_H_
#define STBLC_CHECK_REPLACE_FILE_H_

#include <string_view>

#include "driver/output_path.h"

namespace stblc {

// Writes bytes to a temporary file in path's directory, then renames it
// over path, so that a reader sees the old file or the new one, never a
// part. The path is walked as stblc's output is (output_path.h): a
// symbolic link in a shared sticky directory that another user owns, as
// any component, is refused before anything is created. The new file gets
// the usual permissions (0666 less the umask), an existing one's are kept;
// a symbolic link keeps pointing where it did, the file it leads to
// replaced. A device, FIFO or terminal is written directly. Returns what
// failed (where kNone: nothing), the temporary file removed.
OutputError replace_file(const char* path, std::string_view bytes);

}  // namespace stblc

#endif  // STBLC_CHECK_REPLACE_FILE_H_
