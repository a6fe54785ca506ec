/*
 * Words each kind of scan warning from a ScanWarning. The key is quoted as on terminals; an
 * earlier place is given as line:column, or as path:line:column when the kind may point into
 * another input. The kinds that say how many more there are in the file add "(and N more ...)"
 * when `more` is nonzero.
 */
#include "diagnostic/warning_messages.h"

#include <cassert>
#include <cstdint>

#include "diagnostic/diagnostic.h"

namespace stblc {
namespace {

std::string at_line(uint64_t line, uint64_t column) {
  return std::to_string(line) + ":" + std::to_string(column);
}

// The path is escaped before it is printed; the assert on the index is dropped when NDEBUG is
// defined.
std::string at_origin(const Origin& origin,
                      const std::vector<const char*>& inputs) {
  assert(origin.file < inputs.size());
  return escaped(inputs[origin.file]) + ":" +
         at_line(origin.line, origin.column);
}

}  // namespace

std::string warning_message(const ScanWarning& warning,
                            const std::vector<const char*>& inputs) {
  const std::string key = quoted_key(warning.key);
  const Origin& before = warning.previous;
  // Only kNotATag and kKeyWithSpace break out of the switch to the shared suffix at the end;
  // kUtf8Text builds its own suffix, saying "texts".
  std::string message;  // of the kinds that may say how many more there are
  switch (warning.kind) {
    // The earlier place is given without a file name, as a place in the same file.
    case ScanWarning::Kind::kKeyRedefined:
      return "key " + key +
             " is defined again; this text replaces the one at " +
             at_line(before.line, before.column);
    // The key it collides with may be in another input, so its path is named.
    case ScanWarning::Kind::kHashCollision:
      return "key " + key + " has the same key hash as the key at " +
             at_origin(before, inputs) + "; this text replaces that key's text";
    case ScanWarning::Kind::kTextOfNextKey: {
      // next_key() gives the place of the following <KEY> tag, whose text this key took.
      const SourceSnippet next = warning.next_key();
      return "key " + key + " has no <STR> before the next <KEY>, at " +
             at_line(next.line, next.column) +
             "; it takes the text after that key, which gets none";
    }
    case ScanWarning::Kind::kEmptyTextKept:
      return "key " + key + " has an empty text, which adds nothing; " +
             "the text at " + at_origin(before, inputs) + " stays";
    case ScanWarning::Kind::kNotATag:
      message = key +
                " is not a tag; tags are \"<KEY>\", \"</KEY>\", "
                "\"<STR>\" and \"</STR>\", exactly";
      break;
    case ScanWarning::Kind::kKeyWithSpace:
      message = "key " + key +
                " begins or ends with white space, which is part of the key";
      break;
    case ScanWarning::Kind::kZeroByte:
      // The key is not used: the warning is about the place itself.
      return "a zero byte ends the source here; what follows it is ignored";
    case ScanWarning::Kind::kUtf8Text:
      message =
          "the text of key " + key + " is UTF-8, compiled one unit per byte";
      // With more at 3 this adds " (and 3 more texts in this file)", before the advice about
      // --encoding.
      if (warning.more != 0) {
        message += " (and " + std::to_string(warning.more) +
                   " more texts in this file)";
      }
      return message +
             "; give --encoding=utf-8 to decode the texts, or "
             "--encoding=bytes to keep one unit per byte and silence this "
             "warning";
    case ScanWarning::Kind::kUtf16Source:
      return "the source begins with a UTF-16 byte order mark; stblc reads "
             "sources as bytes and finds no tags in UTF-16: save it as UTF-8";
  }
  // With more at 2 a kNotATag message ends "... exactly (and 2 more in this file)".
  if (warning.more != 0) {
    message += " (and " + std::to_string(warning.more) + " more in this file)";
  }
  return message;
}

}  // namespace stblc
