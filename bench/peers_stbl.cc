// The benchmark's probe of libstbl through its C interface (bench/
// peers_probe.h says how it is run). Variants: "" opens with
// stbl_table_open() (the file copied into memory), "mapped" with
// stbl_table_open_mapped(), "read" only reads the file in 128 KiB blocks,
// as `cat TABLE > /dev/null` does: the floor of an open; and "walk" maps
// the file as an open does and walks its records (a record's head gives
// the next one's place), with no index: the floor of an open that checks
// a table whole, which a format without an index of its own needs.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "bench/peers_probe.h"
#include "capi/stbl.h"

namespace {

class Stbl {
 public:
  explicit Stbl(const std::string& variant) : variant_(variant) {
    if (variant_ != "" && variant_ != "mapped" && variant_ != "read" &&
        variant_ != "walk") {
      peers::Fail("unknown variant %s", variant_.c_str());
    }
  }
  ~Stbl() { stbl_table_close(table_); }

  void Open(const char* path) {
    if (variant_ == "read") return Read(path);
    if (variant_ == "walk") return Walk(path);
    stbl_error error;
    const stbl_status status =
        variant_ == "mapped" ? stbl_table_open_mapped(path, &table_, &error)
                             : stbl_table_open(path, &table_, &error);
    if (status != STBL_OK) {
      peers::Fail("%s: %s (offset %zu)", path, error.message, error.offset);
    }
  }

  bool Lookup(const char* key, size_t key_size, std::string_view* text) {
    stbl_text found;
    if (stbl_table_find(table_, key, key_size, &found) != STBL_OK) {
      return false;
    }
    const size_t size = stbl_text_utf8(found, buffer_, sizeof buffer_);
    if (size >= sizeof buffer_) peers::Fail("%s: text too long", key);
    *text = std::string_view(buffer_, size);
    return true;
  }

 private:
  static void Read(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) peers::Fail("cannot open %s", path);
    static char block[128 << 10];
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0) {
    }
    close(fd);
    if (got < 0) peers::Fail("cannot read %s", path);
  }

  // Record: u64 key hash, u32 length in units, the units (stbl_format.h),
  // after a 17-byte header whose u32 count is at offset 7.
  static void Walk(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) peers::Fail("cannot open %s", path);
    const auto size = static_cast<size_t>(st.st_size);
    void* mapped =
        mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED || size < 17) peers::Fail("cannot map %s", path);
    const auto* bytes = static_cast<const uint8_t*>(mapped);
    uint32_t count;
    std::memcpy(&count, bytes + 7, 4);
    size_t offset = 17;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (offset + 12 > size) peers::Fail("%s: record %u cut short", path, i);
      __builtin_prefetch(bytes + offset + 1024);
      uint64_t hash;
      uint32_t length;
      std::memcpy(&hash, bytes + offset, 8);
      std::memcpy(&length, bytes + offset + 8, 4);
      sum += hash;
      offset += 12 + size_t{length} * 2;
    }
    if (offset != size)
      peers::Fail("%s: the records do not end the file", path);
    walked_ = sum;
  }

  static inline volatile uint64_t walked_ = 0;
  std::string variant_;
  stbl_table* table_ = nullptr;
  char buffer_[4096];
};

}  // namespace

int main(int argc, char** argv) { return peers::Main<Stbl>(argc, argv); }
