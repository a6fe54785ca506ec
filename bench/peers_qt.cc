// The benchmark's probe of Qt's QTranslator (bench/peers_probe.h says how
// it is run). TABLE is lrelease's .qm; the open is QTranslator::load(),
// which must succeed and leave a translator that is not empty. A text
// comes as a QString from translate("bench", key) and is taken as UTF-8
// with QString::toUtf8(); a missing key gives a null QString.
#include <QByteArray>
#include <QString>
#include <QTranslator>

#include "bench/peers_probe.h"

namespace {

class QtProbe {
 public:
  explicit QtProbe(const std::string& variant) {
    if (!variant.empty()) peers::Fail("unknown variant %s", variant.c_str());
  }

  void Open(const char* path) {
    if (!translator_.load(QString::fromUtf8(path)) || translator_.isEmpty()) {
      peers::Fail("QTranslator cannot load %s", path);
    }
  }

  bool Lookup(const char* key, size_t, std::string_view* text) {
    const QString found = translator_.translate("bench", key);
    if (found.isNull()) return false;
    utf8_ = found.toUtf8();
    *text = std::string_view(utf8_.constData(), utf8_.size());
    return true;
  }

 private:
  QTranslator translator_;
  QByteArray utf8_;
};

}  // namespace

int main(int argc, char** argv) { return peers::Main<QtProbe>(argc, argv); }
