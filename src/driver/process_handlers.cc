#include "driver/process_handlers.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "driver/output_file.h"
#include "driver/run.h"

namespace stblc {
namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The output path, for the out-of-memory message.
const char* g_output = nullptr;
// The input read from a mapping now, for SIGBUS; null when none is.
std::atomic<const char*> g_mapped_input{nullptr};
// Read in a signal handler: only a lock-free atomic is safe there.
static_assert(std::atomic<const char*>::is_always_lock_free);

void write_stderr(const char* text) {
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
}

void remove_temp_and_reraise(int signal_number) {
  remove_unfinished_output();
  // Dies of the signal once the handler returns and unblocks it.
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Reading a page of a mapped file that has since been truncated raises
// SIGBUS. Nothing has been written yet, so the run can end here.
void report_truncated_input(int signal_number) {
  const char* path = g_mapped_input.load();
  if (!path) {  // not a mapped input: let the signal do what it does
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
    return;
  }
  write_stderr("Couldn't read '");
  write_stderr(path);
  write_stderr("': the file shrank while it was being read\n");
  _exit(static_cast<int>(ExitStatus::kFailure));
}

// Called by operator new, and by the table's own large allocations, when
// memory runs out, wherever that happens: ends the run at once, without
// needing memory to do it (throwing would: the exception itself is
// allocated).
[[noreturn]] void out_of_memory() {
  remove_unfinished_output();
  std::fflush(stdout);
  if (g_output) {
    std::fprintf(stderr, "Out of memory! '%s' was not written.\n", g_output);
  } else {
    std::fputs("Out of memory!\n", stderr);
  }
  std::fflush(stderr);
  std::_Exit(static_cast<int>(ExitStatus::kFailure));
}

void install(int signal_number, void (*handler)(int), const sigset_t& mask) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_process_handlers(const char* output) {
  g_output = output;
  std::set_new_handler(out_of_memory);

  sigset_t cleanup;
  sigemptyset(&cleanup);
  for (int s : kCleanupSignals) sigaddset(&cleanup, s);
  for (int s : kCleanupSignals) {
    struct sigaction old = {};
    // A signal the caller chose to ignore stays ignored.
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
      install(s, remove_temp_and_reraise, cleanup);
    }
  }
  std::signal(SIGXFSZ, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  install(SIGBUS, report_truncated_input, none);
}

void record_mapped_input(const char* path) { g_mapped_input = path; }

CleanupSignalsBlocked::CleanupSignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kCleanupSignals) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, &old_);
}

CleanupSignalsBlocked::~CleanupSignalsBlocked() {
  if (!keep_) sigprocmask(SIG_SETMASK, &old_, nullptr);
}

bool CleanupSignalsBlocked::termination_pending() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int s : kCleanupSignals) {
    if (sigismember(&pending, s) == 1 && sigismember(&old_, s) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace stblc
