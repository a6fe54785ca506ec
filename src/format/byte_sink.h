// Where the bytes of an STBL file go: a file, memory, or anything else that
// takes bytes in order. A sink that fails says so by returning false and
// keeps the reason itself.

#ifndef STBLC_FORMAT_BYTE_SINK_H_
#define STBLC_FORMAT_BYTE_SINK_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace stblc {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Told, before the first write, how many bytes will follow; a sink may
  // prepare room for them. Only a hint.
  virtual void expect(uint64_t /*size*/) {}
  virtual bool write(const uint8_t* data, size_t size) = 0;
};

// Collects the bytes in memory.
class StringSink : public ByteSink {
 public:
  bool write(const uint8_t* data, size_t size) override {
    bytes.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::string bytes;
};

}  // namespace stblc

#endif  // STBLC_FORMAT_BYTE_SINK_H_
