// A message text read once and formatted many times.
//
// format_message() reads the text at every call: for a short plural
// message that is most of its cost (about 180 ns a call, three quarters
// of it spent walking the syntax and the variants not picked). A program
// that formats the same text often, in a loop or every frame, compiles it
// once instead: the walk is the same one format_message() does (so a text
// gives the same result and the same errors either way), but it records
// the text between the syntax, already in UTF-8 and UTF-16, the arguments'
// places and every variant. A format then only picks variants and copies.
// Compiling allocates; formatting does not.

#ifndef STBLC_MESSAGE_COMPILED_MESSAGE_H_
#define STBLC_MESSAGE_COMPILED_MESSAGE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "message/message_format.h"
#include "message/plural.h"

namespace stblc {

class CompiledMessage {
 public:
  // The empty text until compile() succeeds.
  CompiledMessage() = default;

  // Reads `text` as format_message() does. On a syntax error (the errors
  // check_message() finds, with its offset) the message is left empty and
  // the error returned. Throws std::bad_alloc when memory runs out.
  FormatResult compile(std::u16string_view text);

  // The text compiled (empty until one compiles).
  std::u16string_view text() const { return text_; }

  // As format_message(text, rules, args, out, capacity) for the text last
  // compiled: the same bytes, length and argument errors (whose
  // FormatResult::argument is a view into this object's own copy of the
  // text, valid while it lives and is not compiled again).
  FormatResult format(const PluralRules* rules,
                      std::span<const MessageArg> args, char* out,
                      size_t capacity) const;
  FormatResult format(const PluralRules* rules,
                      std::span<const MessageArg> args, char16_t* out,
                      size_t capacity) const;

  // What the format walks; public for the compiler in the .cc file.
  struct Node {
    enum class Kind : uint8_t {
      kText,      // text8/text16: the text between the syntax
      kPound,     // '#' in a plural's or selectordinal's variant
      kArgument,  // {name}
      kNumber,    // {name, number}
      kChoice,    // plural, selectordinal or select; its variants follow
      kVariant,   // one variant; its nodes follow, up to `end`
    };
    Kind kind = Kind::kText;
    uint8_t style = 0;       // kChoice: plural, selectordinal, select
    bool exact = false;      // kVariant: =N
    bool other = false;      // kVariant: the keyword is `other`
    int8_t category = -1;    // kVariant: the category its keyword names
    bool plain_name = true;  // name8 compares byte for byte (see .cc)
    size_t end = 0;          // kChoice, kVariant: the node after its own
    size_t open = 0;         // kArgument, kNumber, kChoice: its '{'
    // kText: its UTF-8 and UTF-16 forms in utf8_ and utf16_. kArgument,
    // kNumber, kChoice: the name as written (in text_) and in UTF-8;
    // kVariant: the keyword so.
    size_t text8 = 0, size8 = 0;
    size_t text16 = 0, size16 = 0;
    uint64_t offset = 0;  // kChoice: offset:K
    // kVariant with `exact`: the number, as format_message() reads one.
    bool negative = false;
    uint64_t integer = 0, fraction = 0;
    int digits = 0;
  };

 private:
  template <typename Unit>
  FormatResult format_into(const PluralRules* rules,
                           std::span<const MessageArg> args, Unit* out,
                           size_t capacity) const;
  template <typename Unit>
  friend class CompiledFormat;
  friend class CompilingSink;

  std::u16string text_;  // the text compiled, for names and errors
  std::string utf8_;
  std::u16string utf16_;
  std::vector<Node> nodes_;
};

}  // namespace stblc

#endif  // STBLC_MESSAGE_COMPILED_MESSAGE_H_
