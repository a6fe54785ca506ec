#include "diagnostic/mapped_files.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>

#include "diagnostic/diagnostic.h"

namespace stblc {
namespace {

// A file as the handler sees it: everything prepared before, since a
// signal handler may not allocate.
struct MappedFile {
  std::string path;     // as given, for stat()
  std::string message;  // the whole line naming it
  off_t size = 0;       // when recorded
};

constexpr size_t kMaxFiles = 1024;
MappedFile g_files[kMaxFiles];
// Entries below it are complete: written before the count is raised.
std::atomic<size_t> g_count{0};
static_assert(std::atomic<size_t>::is_always_lock_free);
std::mutex g_recording;  // one recorder at a time
std::string g_program;
std::string g_unnamed;  // the line when no recorded file shrank
int g_status = 1;

void write_stderr(const std::string& text) {
  [[maybe_unused]] ssize_t ignored =
      write(STDERR_FILENO, text.data(), text.size());
}

// Names the first recorded file that is now shorter than it was, or that
// is gone; stat() is async-signal-safe.
void report_shrunk_file(int) {
  const size_t count = g_count.load(std::memory_order_acquire);
  for (size_t i = 0; i < count; ++i) {
    struct stat now;
    if (stat(g_files[i].path.c_str(), &now) != 0 ||
        now.st_size < g_files[i].size) {
      write_stderr(g_files[i].message);
      _exit(g_status);
    }
  }
  write_stderr(g_unnamed);
  _exit(g_status);
}

}  // namespace

void install_mapped_file_handler(std::string_view program, int status) {
  g_program = std::string(program);
  g_status = status;
  g_unnamed =
      std::string(program) + ": error: a file shrank while it was being read\n";
  struct sigaction action = {};
  action.sa_handler = report_shrunk_file;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

bool record_mapped_file(std::string_view path) {
  std::lock_guard<std::mutex> lock(g_recording);
  const size_t count = g_count.load(std::memory_order_relaxed);
  if (count == kMaxFiles) return false;
  MappedFile& file = g_files[count];
  file.path = std::string(path);
  struct stat now;
  file.size = stat(file.path.c_str(), &now) == 0 ? now.st_size : 0;
  file.message = file_message(g_program, path, Severity::kError, false, 0,
                              "the file shrank while it was being read");
  g_count.store(count + 1, std::memory_order_release);
  return true;
}

}  // namespace stblc
