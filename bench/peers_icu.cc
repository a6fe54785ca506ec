// The benchmark's probe of ICU's resource bundles through ICU's C
// interface (bench/peers_probe.h says how it is run). TABLE is the
// directory of de.res and root.res (genrb's output); the open is
// ures_open() of "de", which must find de itself, not fall back. A text
// comes as UTF-16 from ures_getStringByKey() and is converted into a
// caller's buffer with u_strToUTF8(), as libstbl's are.
#include <unicode/ures.h>
#include <unicode/ustring.h>

#include "bench/peers_probe.h"

namespace {

class Icu {
 public:
  explicit Icu(const std::string& variant) {
    if (!variant.empty()) peers::Fail("unknown variant %s", variant.c_str());
  }
  ~Icu() {
    if (bundle_ != nullptr) ures_close(bundle_);
  }

  void Open(const char* path) {
    std::string directory = std::string(path) + "/";
    UErrorCode status = U_ZERO_ERROR;
    bundle_ = ures_open(directory.c_str(), "de", &status);
    if (status != U_ZERO_ERROR) {
      peers::Fail("ures_open(%s, de): %s", directory.c_str(),
                  u_errorName(status));
    }
  }

  bool Lookup(const char* key, size_t, std::string_view* text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const UChar* units = ures_getStringByKey(bundle_, key, &length, &status);
    if (U_FAILURE(status)) return false;
    int32_t size = 0;
    u_strToUTF8(buffer_, sizeof buffer_, &size, units, length, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
      peers::Fail("%s: u_strToUTF8: %s", key, u_errorName(status));
    }
    *text = std::string_view(buffer_, size);
    return true;
  }

 private:
  UResourceBundle* bundle_ = nullptr;
  char buffer_[4096];
};

}  // namespace

int main(int argc, char** argv) { return peers::Main<Icu>(argc, argv); }
