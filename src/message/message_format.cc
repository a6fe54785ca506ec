/*
 * Formats message texts and checks their syntax with the same Walker, differing only in the sink
 * it writes to. Both format_message() overloads forward to one template that walks into the
 * caller's buffer through a BufferSink and turns the outcome into a FormatResult. check_message()
 * walks into a NullSink that writes nothing and collects the argument uses and variants straight
 * into the MessageParse. message_error_text() maps each error to a sentence for people.
 */
#include "message/message_format.h"

#include "message/message_walker.h"

namespace stblc {
namespace {

using message_internal::BufferSink;
using message_internal::NullSink;
using message_internal::Walker;

template <typename Unit>
FormatResult format(std::u16string_view message, const PluralRules* rules,
                    std::span<const MessageArg> args, Unit* out,
                    size_t capacity) {
  BufferSink<Unit> sink(out, capacity);
  Walker<BufferSink<Unit>> walker(message, &sink, rules, args, nullptr);
  FormatResult result;
  const bool ok = walker.run(true);
  // finish() is told the outcome before length() is read. On failure only the error fields are
  // filled and the length stays 0.
  sink.finish(ok);
  if (ok) {
    result.length = sink.length();
  } else {
    result.error = walker.error();
    result.offset = walker.error_offset();
    result.argument = walker.error_argument();
  }
  return result;
}

}  // namespace

std::string_view message_error_text(MessageError error) {
  switch (error) {
    case MessageError::kNone:
      return "no error";
    case MessageError::kUnmatchedBrace:
      return "'{' without its '}'";
    case MessageError::kBadArgument:
      return "an argument's name missing or followed by other than ',' or "
             "'}'";
    case MessageError::kUnknownType:
      return "an argument type other than number, plural, selectordinal "
             "or select";
    case MessageError::kBadOffset:
      return "offset: without a whole number";
    case MessageError::kBadSelector:
      return "a variant without its keyword, or '=' without a number";
    case MessageError::kMissingVariant:
      return "a keyword without its {text}";
    case MessageError::kMissingOther:
      return "no 'other' variant";
    case MessageError::kTooDeep:
      return "plurals and selects nested too deep";
    case MessageError::kMissingArgument:
      return "no argument of this name";
    case MessageError::kWrongKind:
      return "an argument of the wrong kind (a string for a number, a "
             "number for a select)";
    case MessageError::kBadNumber:
      return "a decimal argument that is no number";
  }
  // Reached only for a value outside the enumerators.
  return "unknown error";
}

FormatResult format_message(std::u16string_view message,
                            const PluralRules* rules,
                            std::span<const MessageArg> args, char* out,
                            size_t capacity) {
  return format(message, rules, args, out, capacity);
}

FormatResult format_message(std::u16string_view message,
                            const PluralRules* rules,
                            std::span<const MessageArg> args, char16_t* out,
                            size_t capacity) {
  return format(message, rules, args, out, capacity);
}

MessageParse check_message(std::u16string_view text) {
  MessageParse parse;
  NullSink sink;
  // No rules and no arguments are given, since nothing is formatted; the walker fills parse.uses
  // and parse.variants in place.
  Walker<NullSink> walker(text, &sink, nullptr, {}, &parse.uses,
                          &parse.variants);
  if (!walker.run(false)) {
    // Whatever uses and variants were collected before the error are left in parse.
    parse.error = walker.error();
    parse.offset = walker.error_offset();
  }
  return parse;
}

}  // namespace stblc
