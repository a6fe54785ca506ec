// Message texts with arguments, plurals, ordinals and selects, formatted
// at run time in one pass over the text as a table holds it (UTF-16):
//
//   {name}                 the argument as given
//   {n, number}            a number argument
//   {n, plural, offset:1 =0 {no one} one {# other} other {# others}}
//   {n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}}
//   {who, select, female {her} male {his} other {their}}
//
// and any nesting of these. An exact match `=N` is taken before the
// categories, compared with the number itself; a category the message does
// not give falls back to `other`, which every plural, selectordinal and
// select must give. `#` in a plural or selectordinal variant stands for the
// number less the offset, written as the number is (the decimal as given,
// or the integer). Quoting is that of the message syntax translators'
// tools write: `''` is one apostrophe; an apostrophe starts quoted text
// only before `{` or `}`, or `#` in a plural or selectordinal variant, and
// the quoted text ends at the next lone apostrophe (or the text's end); any
// other apostrophe is text. A `}` outside any argument is text too.
//
// Nothing is allocated per call: the text is walked once, a plural's or
// select's variants are walked once more to pick one (its other variants
// skipped by their braces and quoting), and the result is written into the
// caller's buffer.

#ifndef STBLC_MESSAGE_MESSAGE_FORMAT_H_
#define STBLC_MESSAGE_MESSAGE_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "message/plural.h"

namespace stblc {

// An argument by name: a UTF-8 string, an integer, or a decimal number
// written as text ("1.50": ASCII digits, an optional '-', an optional '.'
// with fraction digits; no grouping, at most 18 digits on each side of the
// point), whose visible fraction digits count for the plural rules.
struct MessageArg {
  enum class Kind : uint8_t { kString, kInteger, kDecimal };
  std::string_view name;  // UTF-8
  Kind kind = Kind::kString;
  std::string_view text;  // kString and kDecimal
  int64_t integer = 0;    // kInteger

  static MessageArg string(std::string_view name, std::string_view text) {
    return {name, Kind::kString, text, 0};
  }
  static MessageArg integer_value(std::string_view name, int64_t value) {
    return {name, Kind::kInteger, {}, value};
  }
  static MessageArg decimal(std::string_view name, std::string_view text) {
    return {name, Kind::kDecimal, text, 0};
  }
};

enum class MessageError : uint8_t {
  kNone,
  // The text's own errors, found by check_message() and format_message().
  kUnmatchedBrace,  // a '{' without its '}' (offset: that '{')
  kBadArgument,     // no name, or no ',' or '}' where one belongs
  kUnknownType,     // a type other than number, plural, selectordinal,
                    // select, or a style after `number`
  kBadOffset,       // `offset:` without a whole number of 1-18 digits
  kBadSelector,     // a variant without a keyword, or `=` without a number
  kMissingVariant,  // a keyword without its {text}
  kMissingOther,    // a plural, selectordinal or select without `other`
  kTooDeep,         // nested deeper than kMaxMessageNesting
  // The arguments' errors, found by format_message() where the text it
  // writes uses the argument (FormatResult::argument names it).
  kMissingArgument,  // no argument of that name
  kWrongKind,        // a string for a number, a number for a select
  kBadNumber,        // a decimal argument that is no number
};

// How deep plurals and selects may nest in one another (in any text a
// translator writes, 3 or 4 at most): bounds the walk's stack.
constexpr int kMaxMessageNesting = 32;

// "unmatched brace", ... for messages to people.
std::string_view message_error_text(MessageError error);

struct FormatResult {
  MessageError error = MessageError::kNone;
  // Where in the message the error was found (in UTF-16 units): the
  // argument's '{' for the arguments' errors.
  size_t offset = 0;
  // The units the whole result needs, without the terminating zero; 0
  // on error.
  size_t length = 0;
  // For the arguments' errors, the argument's name as the message writes
  // it (a view into the message).
  std::u16string_view argument;

  bool ok() const { return error == MessageError::kNone; }
};

// Formats `message` with `args` and the plural rules of `rules` (null: only
// `other`) into `out` as UTF-8 bytes or UTF-16 units, as snprintf does: at
// most capacity - 1 units and a terminating zero when capacity > 0 (a
// character is never cut: what does not fit whole is left out), and the
// length the whole result needs, so that a caller can call again with a
// larger buffer. On error the buffer holds the empty text. Units after
// the terminating zero, within the capacity, may have been written. The first
// argument of a name is taken. Unpaired surrogates in the message and
// invalid UTF-8 in string arguments are written as U+FFFD.
// Precondition: out is not null when capacity > 0.
FormatResult format_message(std::u16string_view message,
                            const PluralRules* rules,
                            std::span<const MessageArg> args, char* out,
                            size_t capacity);
FormatResult format_message(std::u16string_view message,
                            const PluralRules* rules,
                            std::span<const MessageArg> args, char16_t* out,
                            size_t capacity);

// How a message uses an argument.
enum class MessageArgType : uint8_t {
  kPlain,
  kNumber,
  kPlural,
  kSelectOrdinal,
  kSelect
};

struct MessageArgUse {
  std::u16string_view name;  // a view into the text
  MessageArgType type = MessageArgType::kPlain;
  size_t offset = 0;  // its '{'
  // Plural and selectordinal: the categories the variants name, as a mask
  // of 1 << PluralCategory; whether a keyword names none of them, and how
  // many exact matches (=N) there are.
  unsigned categories = 0;
  bool other_keywords = false;
  int exact_matches = 0;
};

// One variant of a plural, selectordinal or select: its keyword (`one`,
// `=0`, `female`) and its text between the braces, as views into the text.
// The text may hold nested messages.
struct MessageVariant {
  size_t use = 0;  // the index in MessageParse::uses of its argument
  std::u16string_view keyword;
  std::u16string_view text;
  size_t text_offset = 0;  // where the text starts, after its '{'
};

struct MessageParse {
  MessageError error = MessageError::kNone;
  size_t offset = 0;
  // Every use of an argument in the order of their '{' up to the first
  // error; a name used twice is there twice.
  std::vector<MessageArgUse> uses;
  // Every variant, in the order of their keywords, up to the first error
  // (a variant the error is in has an empty text).
  std::vector<MessageVariant> variants;

  bool ok() const { return error == MessageError::kNone; }
};

// The syntax of a message text, as format_message() reads it, without any
// arguments: its first error and the arguments it uses.
MessageParse check_message(std::u16string_view text);

}  // namespace stblc

#endif  // STBLC_MESSAGE_MESSAGE_FORMAT_H_
