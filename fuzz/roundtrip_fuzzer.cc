// Any bytes scanned into a table, written to memory twice and read back:
// the two writes are the same bytes, and the reader finds every entry with
// its text converted unit by unit. The scan on a second thread gives the
// same table (see both_ways.h for which inputs). The input as one text in UTF-8
// mode: the table's decoding agrees with a plain one, code point by code point,
// valid or not.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "both_ways.h"
#include "reader/stbl_reader.h"
#include "scan/scan_source.h"
#include "table/string_table.h"

namespace {

// UTF-8 decoded the plain way, to UTF-16; the offset of the first invalid
// sequence, or npos.
size_t plain_utf8(std::string_view s, std::u16string* out) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
    const uint8_t lead = b(0);
    const size_t n = lead < 0x80   ? 1
                     : lead < 0xC0 ? 0
                     : lead < 0xE0 ? 2
                     : lead < 0xF0 ? 3
                     : lead < 0xF8 ? 4
                                   : 0;
    if (n == 0 || i + n > s.size()) return i;
    char32_t cp = n == 1 ? b(0) : b(0) & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      if ((b(k) & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (b(k) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return i;
    }
    if (cp >= 0x10000) {
      out->push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return std::string_view::npos;
}

void check_utf8(std::string_view text) {
  stblc::StringTable table(stblc::stbl::kMaxEntries, stblc::Encoding::kUtf8);
  std::u16string want;
  const size_t bad = plain_utf8(text, &want);
  const stblc::AddResult added = table.add("k", text);
  if (added.status == stblc::AddStatus::kInvalidText) {
    if (added.invalid.offset != bad) __builtin_trap();
    return;
  }
  if (bad != std::string_view::npos) __builtin_trap();
  stblc::StringSink sink;
  if (!table.write(sink)) __builtin_trap();
  stblc::StblReader reader;
  const auto* bytes = reinterpret_cast<const uint8_t*>(sink.bytes.data());
  if (!reader.parse(std::span<const uint8_t>(bytes, sink.bytes.size())) ||
      reader.entry_count() != 1 || reader.utf16(reader.records()[0]) != want) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  if (size) check_utf8(source);
  stblc::StringTable table;
  stblc::scan_buffer(source, table);
  stblc::StringSink first;
  stblc::StringSink second;
  if (!table.write(first) || !table.write(second)) __builtin_trap();
  if (first.bytes != second.bytes) __builtin_trap();
  if (both_ways(data, size)) {
    stblc::StringTable on_thread;
    stblc::ScanContext context;
    context.threads = stblc::ScanThreads::kTwo;
    stblc::scan_buffer(source, on_thread, context);
    stblc::StringSink threaded;
    if (!on_thread.write(threaded) || threaded.bytes != first.bytes) {
      __builtin_trap();
    }
  }

  stblc::StblReader reader;
  const auto* bytes = reinterpret_cast<const uint8_t*>(first.bytes.data());
  if (!reader.parse(std::span<const uint8_t>(bytes, first.bytes.size()))) {
    __builtin_trap();
  }
  if (reader.entry_count() != table.count()) __builtin_trap();
  for (size_t i = 0; i < table.count(); ++i) {
    const stblc::StringEntry& entry = table.entries()[i];
    const stblc::StblRecord& record = reader.records()[i];
    if (record.key_hash != entry.key_hash || record.length != entry.length) {
      __builtin_trap();
    }
    const std::u16string units = reader.utf16(record);
    for (size_t k = 0; k < entry.length; ++k) {
      if (units[k] != stblc::unit_of_byte(entry.text[k])) __builtin_trap();
    }
  }
  return 0;
}
