// The frame shared by the probes that time one string-table library
// against its peers (bench/peers.py runs them, each in a fresh process):
//
//   PROBE TABLE open [VARIANT]
//       opens the table; prints the wall time of the open call alone and
//       VmRSS right after it (and before it, the process's own)
//   PROBE TABLE hit|miss KEYS N [VARIANT]
//       reads KEYS (bench/peers_generate.py's .keys file) and picks N
//       existing or missing keys before the clock starts, opens the table,
//       then times N lookups, each taking the text as UTF-8; prints the
//       nanoseconds per lookup and a checksum of the texts' bytes
//
// Every lookup's outcome is checked (each hit found, each miss not), and
// after the timed loop a sample of up to 20,000 hits is looked up again and
// compared with the expected text byte for byte: a probe that reads the
// wrong catalog, or gets the key back, fails loudly with exit status 1.
//
// A library is a class with
//   explicit Library(const std::string& variant);
//   void Open(const char* table);          // fails through Fail()
//   bool Lookup(const char* key, size_t key_size, std::string_view* text);
// where Lookup() returns false for a missing key, and the text it gives
// stays valid until the next call.
#ifndef BENCH_PEERS_PROBE_H_
#define BENCH_PEERS_PROBE_H_

#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace peers {

[[noreturn]] inline void Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("probe failed: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::exit(1);
}

inline int64_t NowNs(clockid_t clock = CLOCK_MONOTONIC) {
  timespec now;
  clock_gettime(clock, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// VmRSS of this process in KiB, from /proc/self/status.
inline long RssKib() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) Fail("cannot read /proc/self/status");
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atol(line + 6);
  }
  std::fclose(status);
  return kib;
}

struct Key {
  const char* key;  // NUL-terminated, as the peers' interfaces take keys
  size_t key_size;
  std::string_view text;  // the expected text; empty for a missing key
};

// The keys file: "key<TAB>text" lines, then "key" lines for missing keys.
// Its bytes are kept in `bytes`, the tabs and line feeds turned to NULs.
struct Keys {
  std::string bytes;
  std::vector<Key> hits;
  std::vector<Key> misses;
};

inline Keys ReadKeys(const char* path) {
  Keys keys;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) Fail("cannot open %s", path);
  char block[1 << 16];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    keys.bytes.append(block, got);
  }
  std::fclose(file);
  char* p = keys.bytes.data();
  char* end = p + keys.bytes.size();
  while (p < end) {
    char* eol = static_cast<char*>(std::memchr(p, '\n', end - p));
    if (eol == nullptr) Fail("%s: no line feed at its end", path);
    *eol = '\0';
    char* tab = static_cast<char*>(std::memchr(p, '\t', eol - p));
    if (tab != nullptr) {
      *tab = '\0';
      keys.hits.push_back(Key{p, static_cast<size_t>(tab - p),
                              std::string_view(tab + 1, eol - tab - 1)});
    } else {
      keys.misses.push_back(Key{p, static_cast<size_t>(eol - p), {}});
    }
    p = eol + 1;
  }
  if (keys.hits.empty() || keys.misses.empty()) {
    Fail("%s: no existing or no missing keys", path);
  }
  return keys;
}

// count indices below n, uniformly at random (xorshift64*, fixed seed):
// the same picks for every library.
inline std::vector<uint32_t> Picks(size_t count, size_t n) {
  std::vector<uint32_t> picks(count);
  uint64_t state = 0x9e3779b97f4a7c15u;
  for (uint32_t& pick : picks) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    pick = static_cast<uint32_t>(((state * 0x2545f4914f6cdd1du) >> 32) % n);
  }
  return picks;
}

template <class Library>
int Main(int argc, char** argv) {
  if (argc < 3) {
    Fail("usage: %s TABLE open [VARIANT] | TABLE hit|miss KEYS N [VARIANT]",
         argv[0]);
  }
  const char* table = argv[1];
  const std::string mode = argv[2];
  if (mode == "open") {
    Library library(argc > 3 ? argv[3] : "");
    const long before = RssKib();
    const int64_t start = NowNs();
    const int64_t cpu_start = NowNs(CLOCK_THREAD_CPUTIME_ID);
    library.Open(table);
    const int64_t cpu_ns = NowNs(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
    const int64_t ns = NowNs() - start;
    std::printf("open_ns=%" PRId64 " open_cpu_ns=%" PRId64
                " rss_kib=%ld rss_before_kib=%ld\n",
                ns, cpu_ns, RssKib(), before);
    return 0;
  }
  if ((mode != "hit" && mode != "miss") || argc < 5) {
    Fail("unknown mode or missing arguments: %s", mode.c_str());
  }
  const bool hit = mode == "hit";
  const Keys keys = ReadKeys(argv[3]);
  const size_t count = std::strtoul(argv[4], nullptr, 10);
  if (count == 0) Fail("no lookups asked for");
  const std::vector<Key>& pool = hit ? keys.hits : keys.misses;
  std::vector<Key> order;
  order.reserve(count);
  for (uint32_t pick : Picks(count, pool.size())) order.push_back(pool[pick]);
  Library library(argc > 5 ? argv[5] : "");
  library.Open(table);

  uint64_t checksum = 0;
  size_t found = 0;
  const int64_t start = NowNs();
  const int64_t cpu_start = NowNs(CLOCK_THREAD_CPUTIME_ID);
  for (const Key& key : order) {
    std::string_view text;
    if (library.Lookup(key.key, key.key_size, &text)) {
      ++found;
      checksum = checksum * 31 + text.size() +
                 static_cast<unsigned char>(text[text.size() / 2]);
    }
  }
  const int64_t cpu_ns = NowNs(CLOCK_THREAD_CPUTIME_ID) - cpu_start;
  const int64_t ns = NowNs() - start;
  if (found != (hit ? count : 0)) {
    Fail("%zu of %zu %s keys found", found, count, mode.c_str());
  }
  const size_t stride = count > 20000 ? count / 20000 : 1;
  size_t verified = 0;
  for (size_t i = 0; hit && i < count; i += stride) {
    std::string_view text;
    if (!library.Lookup(order[i].key, order[i].key_size, &text) ||
        text != order[i].text) {
      Fail("%s: got \"%.*s\", expected \"%.*s\"", order[i].key,
           static_cast<int>(text.size()), text.data(),
           static_cast<int>(order[i].text.size()), order[i].text.data());
    }
    ++verified;
  }
  std::printf(
      "ns_per_lookup=%.2f cpu_ns_per_lookup=%.2f lookups=%zu "
      "checksum=%" PRIu64 " verified=%zu\n",
      static_cast<double>(ns) / count, static_cast<double>(cpu_ns) / count,
      count, checksum, verified);
  return 0;
}

}  // namespace peers

#endif  // BENCH_PEERS_PROBE_H_
