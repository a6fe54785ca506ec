// The benchmark's probe of libstbl through its C interface (bench/
// peers_probe.h says how it is run). Variants: "" opens with
// stbl_table_open() (the file copied into memory), "mapped" with
// stbl_table_open_mapped(), and "read" only reads the file in 128 KiB
// blocks, as `cat TABLE > /dev/null` does: the floor of an open.
#include <fcntl.h>
#include <unistd.h>

#include "bench/peers_probe.h"
#include "capi/stbl.h"

namespace {

class Stbl {
 public:
  explicit Stbl(const std::string& variant) : variant_(variant) {
    if (variant_ != "" && variant_ != "mapped" && variant_ != "read") {
      peers::Fail("unknown variant %s", variant_.c_str());
    }
  }
  ~Stbl() { stbl_table_close(table_); }

  void Open(const char* path) {
    if (variant_ == "read") return Read(path);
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

  std::string variant_;
  stbl_table* table_ = nullptr;
  char buffer_[4096];
};

}  // namespace

int main(int argc, char** argv) { return peers::Main<Stbl>(argc, argv); }
