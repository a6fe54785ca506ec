// stblconv's own pieces on any bytes: a tagged source read and written,
// and pseudo-translated. Nothing may crash; every offset lies inside the
// input; a source that reads is written (which must succeed: what the
// pair rule gives, the syntax holds) and reads back with the same keys and
// texts, and writing once more gives the same bytes (a note is normalized
// once, then kept). Pseudo-translation with every change off gives the
// text back; with all on it stays within its bound and, for UTF-8, keeps
// what programs read: the message syntax's error, arguments and keywords,
// and the printf and numbered placeholders.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/placeholders.h"
#include "convert/pseudo.h"
#include "convert/tagged_reader.h"
#include "convert/tagged_writer.h"
#include "format/text_encoding.h"
#include "message/message_format.h"

namespace {

// False when utf8 is not UTF-8.
bool utf16(std::string_view utf8, std::u16string* out) {
  out->clear();
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    const size_t length = stblc::utf8_sequence_at(utf8, i, &c);
    if (length == 0) return false;
    if (c >= 0x10000) {
      *out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      *out += static_cast<char16_t>(c);
    }
    i += length;
  }
  return true;
}

// What a program reads of a text.
std::vector<std::u16string> read_by_programs(std::u16string_view text) {
  std::vector<std::u16string> out;
  stblc::MessageParse parse = stblc::check_message(text);
  // A malformed message is read by nothing: its text is pseudo-translated
  // whole, names too, and only stays malformed.
  out.push_back(parse.ok() ? u"ok" : u"malformed");
  if (!parse.ok()) parse.uses.clear(), parse.variants.clear();
  for (const stblc::MessageArgUse& use : parse.uses) {
    out.push_back(std::u16string(use.name) + static_cast<char16_t>(use.type));
  }
  for (const stblc::MessageVariant& variant : parse.variants) {
    out.push_back(std::u16string(variant.keyword));
  }
  constexpr unsigned kPrintfAndNumbered =
      static_cast<unsigned>(stblc::PlaceholderSyntax::kPrintf) |
      static_cast<unsigned>(stblc::PlaceholderSyntax::kNumbered);
  for (const stblc::Placeholder& p :
       stblc::find_placeholders(text, kPrintfAndNumbered)) {
    out.push_back(p.written);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const stblc::PseudoOptions none{false, 0, false, false};
  if (stblc::pseudo_text(bytes, none) != bytes) __builtin_trap();
  const stblc::PseudoOptions all{true, 100, true, true};
  // Each unit at most three bytes with a word's marks either side (9), and
  // filler of at most three units for each unit with a letter, marked
  // alike (27), and the brackets.
  const std::string pseudo = stblc::pseudo_text(bytes, all);
  if (pseudo.size() > 36 * size + 8) __builtin_trap();
  std::u16string before;
  std::u16string after;
  if (utf16(bytes, &before)) {
    if (!utf16(pseudo, &after)) __builtin_trap();
    if (read_by_programs(before) != read_by_programs(after)) __builtin_trap();
  }

  stblc::Catalog first;
  const stblc::CatalogRead read = stblc::read_tagged(bytes, &first);
  for (const stblc::ConvertProblem& warning : read.warnings) {
    if (warning.offset > size) __builtin_trap();
  }
  if (!read.ok()) {
    if (read.error->offset > size) __builtin_trap();
    return 0;
  }
  std::string written;
  stblc::ConvertProblem why;
  if (!stblc::write_tagged(first, &written, &why)) __builtin_trap();
  stblc::Catalog second;
  if (!stblc::read_tagged(written, &second).ok()) __builtin_trap();
  if (first.entries.size() != second.entries.size()) __builtin_trap();
  for (size_t i = 0; i < first.entries.size(); ++i) {
    if (first.entries[i].key != second.entries[i].key ||
        first.entries[i].text != second.entries[i].text) {
      __builtin_trap();
    }
  }
  std::string again;
  if (!stblc::write_tagged(second, &again, &why) || again != written) {
    __builtin_trap();
  }
  return 0;
}
