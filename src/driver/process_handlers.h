// Everything of a stblc run that is process-wide, in one place: what
// happens when the process gets a signal or runs out of memory. run()
// installs it once, before any work; the libraries install nothing, and
// only record what the handlers need (the temporary output file, the input
// that is mapped), so that other programs built on them (stbldump, the
// fuzzers, the tests) keep the default behaviour.
//
//   SIGINT, SIGTERM, SIGHUP, SIGPIPE  remove the temporary output file, if
//                                     one exists, then end the process by
//                                     the same signal (unless the caller
//                                     had the signal ignored: it stays so);
//                                     from the output's rename on, held
//                                     back (OutputFile::commit())
//   SIGXFSZ                           ignored: past the file-size limit a
//                                     write fails with EFBIG and is reported
//   SIGBUS                            a mapped input shrank while being
//                                     read: a message naming it, exit 1
//   out of memory (new-handler)       remove the temporary output file,
//                                     "Out of memory! 'OUTPUT' was not
//                                     written.", exit 1

#ifndef STBLC_DRIVER_PROCESS_HANDLERS_H_
#define STBLC_DRIVER_PROCESS_HANDLERS_H_

#include <csignal>

namespace stblc {

// output names the output file in the out-of-memory message; may be null.
void install_process_handlers(const char* output);

// Records the input being read from a mapping of it, which SIGBUS names;
// null when none is. The path must stay valid until the next call.
// Async-signal-safe.
void record_mapped_input(const char* path);

// Holds back the signals whose handler removes the temporary output file,
// while that file and the record of it change together, or while the
// output is put in place.
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked();
  ~CleanupSignalsBlocked();
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

  // Whether one of them has come and waits, held back by this block (not
  // one the caller of the process holds back itself).
  bool termination_pending() const;
  // Leaves them held back when the block ends, until the process exits:
  // one that comes later is never delivered.
  void keep_to_exit() { keep_ = true; }

 private:
  sigset_t old_;
  bool keep_ = false;
};

}  // namespace stblc

#endif  // STBLC_DRIVER_PROCESS_HANDLERS_H_
