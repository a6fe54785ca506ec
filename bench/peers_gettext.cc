// The benchmark's probe of GNU libintl, as the C library carries it
// (bench/peers_probe.h says how it is run). TABLE is a locale directory
// holding de/LC_MESSAGES/bench.mo. The catalog is used only when the
// locale is not "C" (there LANGUAGE is ignored), so the probe sets
// LANGUAGE=de and the locale C.UTF-8 before the clock starts. libintl
// reads the catalog at the first lookup, so the open is bindtextdomain(),
// textdomain() and that first lookup, of the header entry (""), which
// must come from the catalog. A text is taken as libintl gives it, a
// pointer into its mapping of the file; strlen() gives its size, as a
// caller that uses it must.
#include <libintl.h>

#include <clocale>

#include "bench/peers_probe.h"

namespace {

constexpr char kDomain[] = "bench";

class Gettext {
 public:
  explicit Gettext(const std::string& variant) {
    if (!variant.empty()) peers::Fail("unknown variant %s", variant.c_str());
    setenv("LANGUAGE", "de", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
      peers::Fail("no locale C.UTF-8");
    }
  }

  void Open(const char* path) {
    if (bindtextdomain(kDomain, path) == nullptr ||
        textdomain(kDomain) == nullptr) {
      peers::Fail("bindtextdomain or textdomain failed");
    }
    const char* header = dcgettext(kDomain, "", LC_MESSAGES);
    if (std::strstr(header, "Content-Type") == nullptr) {
      peers::Fail("%s/de/LC_MESSAGES/%s.mo is not used", path, kDomain);
    }
  }

  bool Lookup(const char* key, size_t, std::string_view* text) {
    const char* found = dcgettext(kDomain, key, LC_MESSAGES);
    if (found == key) return false;
    *text = std::string_view(found);
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) { return peers::Main<Gettext>(argc, argv); }
