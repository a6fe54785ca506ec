// What is process-wide in stbldump and stblcheck, in one place: the files
// they map. Reading a page of a mapped file that has since been truncated
// raises SIGBUS; the handler that install_mapped_file_handler() sets names
// the file that shrank and ends the run with the program's status for a
// file that cannot be read. The program's driver installs it before any
// file is mapped, and records each file before mapping it; the libraries
// install nothing (a program that does not install this reads its files,
// as the reader's open() does).

#ifndef STBLC_DIAGNOSTIC_MAPPED_FILES_H_
#define STBLC_DIAGNOSTIC_MAPPED_FILES_H_

#include <string_view>

namespace stblc {

// program begins the message ("stblcheck"); status is the exit status.
void install_mapped_file_handler(std::string_view program, int status);

// Records a file about to be mapped, with its size now, so that SIGBUS can
// name it if it shrinks. Thread-safe. False when no more can be recorded
// (a thousand): the caller reads that file instead of mapping it.
bool record_mapped_file(std::string_view path);

}  // namespace stblc

#endif  // STBLC_DIAGNOSTIC_MAPPED_FILES_H_
