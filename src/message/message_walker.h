// The walk over a message text that both the formatter and the compiler
// of messages use, with what it needs: numbers as written, and where the
// result goes. Internal to the message library.

#ifndef STBLC_MESSAGE_MESSAGE_WALKER_H_
#define STBLC_MESSAGE_MESSAGE_WALKER_H_

#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "format/text_encoding.h"
#include "message/message_format.h"
#include "message/plural.h"
#include "message/syntax_scan.h"

namespace stblc {
namespace message_internal {

inline constexpr char16_t kReplacement = 0xFFFD;
inline constexpr int kMaxDigits = 18;

inline bool is_white(char16_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0x200E ||
         c == 0x200F || c == 0x2028 || c == 0x2029;
}

// Names and keywords: ASCII letters, digits and '_', and any other
// character but white space (the ASCII punctuation is the syntax's).
inline bool is_name_unit(char16_t c) {
  if (c < 0x80) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z') || c == '_';
  }
  return !is_white(c);
}

inline bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }

// Decodes the code point at s[*i] of UTF-8, advancing *i; U+FFFD for each
// byte of a sequence that is not well formed.
inline char32_t next_utf8(std::string_view s, size_t* i) {
  char32_t cp;
  const size_t length = utf8_sequence_at(s, *i, &cp);
  if (length == 0) {
    ++*i;
    return kReplacement;
  }
  *i += length;
  return cp;
}

// Whether a name in the message (UTF-16) is an argument's name (UTF-8).
inline bool same_name(std::u16string_view written, std::string_view name) {
  size_t i = 0;
  size_t j = 0;
  // ASCII alike in both, as most names are.
  while (i < written.size() && j < name.size() && written[i] < 0x80 &&
         static_cast<unsigned char>(name[j]) < 0x80) {
    if (written[i++] != name[j++]) return false;
  }
  while (i < written.size() && j < name.size()) {
    char32_t a = written[i++];
    if (a >= 0xD800 && a <= 0xDBFF && i < written.size() &&
        written[i] >= 0xDC00 && written[i] <= 0xDFFF) {
      a = 0x10000 + ((a - 0xD800) << 10) + (written[i++] - 0xDC00);
    }
    if (a != next_utf8(name, &j)) return false;
  }
  return i == written.size() && j == name.size();
}

inline bool same_ascii(std::u16string_view written, std::string_view word) {
  if (written.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (written[i] != static_cast<unsigned char>(word[i])) return false;
  }
  return true;
}

// A number as written: sign, integer digits, and `digits` fraction digits
// whose value is `fraction` (so 1.50 has fraction 50 and digits 2).
struct Decimal {
  bool negative = false;
  uint64_t integer = 0;
  uint64_t fraction = 0;
  int digits = 0;
};

constexpr uint64_t power_of_ten(int n) {
  uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Reads [-]digits[.digits] from units of any type, at most kMaxDigits on
// each side; *end is where it stopped (the whole view for a full match).
template <typename Char>
bool read_decimal(std::basic_string_view<Char> s, Decimal* d, size_t* end) {
  size_t i = 0;
  *d = Decimal{};
  if (i < s.size() && s[i] == '-') d->negative = true, ++i;
  const size_t start = i;
  while (i < s.size() && is_digit(s[i])) {
    if (i - start == kMaxDigits) return false;
    d->integer = d->integer * 10 + (s[i++] - '0');
  }
  if (i == start) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) {
      if (d->digits == kMaxDigits) return false;
      d->fraction = d->fraction * 10 + (s[i++] - '0');
      ++d->digits;
    }
    if (d->digits == 0) return false;
  }
  if (d->integer == 0 && d->fraction == 0) d->negative = false;
  *end = i;
  return true;
}

inline Decimal from_integer(int64_t value) {
  Decimal d;
  d.negative = value < 0;
  // The magnitude of INT64_MIN does not fit int64_t; it does uint64_t.
  d.integer = d.negative ? 0 - static_cast<uint64_t>(value)
                         : static_cast<uint64_t>(value);
  return d;
}

// value - offset, keeping the fraction digits. offset < 10^18 and
// value.integer < 2^63, so nothing overflows.
inline Decimal subtract(Decimal d, uint64_t offset) {
  if (offset == 0) return d;
  if (d.negative) {
    d.integer += offset;
  } else if (d.integer >= offset) {
    d.integer -= offset;
  } else if (d.fraction == 0) {
    d.negative = true;
    d.integer = offset - d.integer;
  } else {
    d.negative = true;
    d.integer = offset - d.integer - 1;
    d.fraction = power_of_ten(d.digits) - d.fraction;
  }
  return d;
}

// By reference: a Decimal just written field by field and copied whole
// stalls the copy's load, which costs more than the comparison.
inline bool same_value(const Decimal& x, const Decimal& y) {
  if (x.digits == 0 && y.digits == 0) {  // integers, as most are
    return x.negative == y.negative && x.integer == y.integer;
  }
  Decimal a = x;
  Decimal b = y;
  for (Decimal* d : {&a, &b}) {
    while (d->digits > 0 && d->fraction % 10 == 0) {
      d->fraction /= 10;
      --d->digits;
    }
  }
  return a.negative == b.negative && a.integer == b.integer &&
         a.fraction == b.fraction && a.digits == b.digits;
}

// Writes d as ASCII into buffer (at least 41 bytes); returns the length.
inline size_t write_decimal(const Decimal& d, char* buffer) {
  char* p = buffer;
  if (d.negative) *p++ = '-';
  char digits[20];
  int n = 0;
  uint64_t v = d.integer;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *p++ = digits[--n];
  if (d.digits > 0) {
    *p++ = '.';
    uint64_t f = d.fraction;
    for (int k = d.digits - 1; k >= 0; --k) {
      p[k] = static_cast<char>('0' + f % 10);
      f /= 10;
    }
    p += d.digits;
  }
  return static_cast<size_t>(p - buffer);
}

inline PluralCategory category_of(const PluralRules* rules, const Decimal& d,
                                  bool ordinal) {
  if (rules == nullptr) return PluralCategory::kOther;
  if (d.digits == 0 && d.integer <= uint64_t{INT64_MAX}) {
    // The operands of an integer are those of its magnitude.
    const PluralOperands operands =
        plural_operands(static_cast<int64_t>(d.integer));
    return ordinal ? select_ordinal(rules, operands)
                   : select_cardinal(rules, operands);
  }
  char buffer[48];
  const size_t n = write_decimal(d, buffer);
  PluralOperands operands;
  if (!plural_operands(std::string_view(buffer, n), &operands)) {
    return PluralCategory::kOther;
  }
  return ordinal ? select_ordinal(rules, operands)
                 : select_cardinal(rules, operands);
}

inline bool category_named(std::u16string_view word, PluralCategory* category) {
  char ascii[8];
  if (word.size() > sizeof ascii) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] >= 0x80) return false;
    ascii[i] = static_cast<char>(word[i]);
  }
  return plural_category_from_name(std::string_view(ascii, word.size()),
                                   category);
}

// Where the result goes: UTF-8 bytes or UTF-16 units into a buffer with
// the snprintf convention, or nowhere (checking only).
template <typename Unit>
class BufferSink {
 public:
  static constexpr bool kCompiles = false;
  BufferSink(Unit* out, size_t capacity) : out_(out), capacity_(capacity) {
    assert(out != nullptr || capacity == 0);
    if (out_ == nullptr) capacity_ = 0;
  }

  void put(char32_t cp) {
    Unit units[4];
    size_t n = 0;
    if constexpr (sizeof(Unit) == 1) {
      if (cp < 0x80) {
        units[n++] = static_cast<Unit>(cp);
      } else if (cp < 0x800) {
        units[n++] = static_cast<Unit>(0xC0 | cp >> 6);
        units[n++] = static_cast<Unit>(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        units[n++] = static_cast<Unit>(0xE0 | cp >> 12);
        units[n++] = static_cast<Unit>(0x80 | (cp >> 6 & 0x3F));
        units[n++] = static_cast<Unit>(0x80 | (cp & 0x3F));
      } else {
        units[n++] = static_cast<Unit>(0xF0 | cp >> 18);
        units[n++] = static_cast<Unit>(0x80 | (cp >> 12 & 0x3F));
        units[n++] = static_cast<Unit>(0x80 | (cp >> 6 & 0x3F));
        units[n++] = static_cast<Unit>(0x80 | (cp & 0x3F));
      }
    } else {
      if (cp < 0x10000) {
        units[n++] = static_cast<Unit>(cp);
      } else {
        units[n++] = static_cast<Unit>(0xD800 + ((cp - 0x10000) >> 10));
        units[n++] = static_cast<Unit>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      }
    }
    // A character that does not fit whole ends what is written: length_
    // passes the capacity then, and no later one fits.
    if (length_ + n < capacity_) {
      for (size_t k = 0; k < n; ++k) out_[length_ + k] = units[k];
      written_ = length_ + n;
    }
    length_ += n;
  }

  // ASCII bytes or UTF-16 units that are a character each.
  void put_unit(Unit unit) {
    if (length_ + 1 < capacity_) {
      out_[length_] = unit;
      written_ = length_ + 1;
    }
    ++length_;
  }

  void put_ascii(std::string_view s) {
    if (length_ + s.size() < capacity_) {
      Unit* to = out_ + length_;
      for (size_t i = 0; i < s.size(); ++i) to[i] = static_cast<Unit>(s[i]);
      length_ += s.size();
      written_ = length_;
      return;
    }
    for (char c : s) put_unit(static_cast<Unit>(c));
  }

  // Text of the message: surrogates paired, a lone one U+FFFD.
  void put_utf16(std::u16string_view s) {
    // A run of single units that fits is copied whole (loops the compiler
    // vectorizes); any other goes a character at a time.
    if (length_ + s.size() < capacity_) {
      unsigned wide = 0;
      for (char16_t c : s) {
        wide |= sizeof(Unit) == 1 ? c >= 0x80 : (c & 0xF800) == 0xD800;
      }
      if (wide == 0) {
        Unit* to = out_ + length_;
        for (size_t i = 0; i < s.size(); ++i) to[i] = static_cast<Unit>(s[i]);
        length_ += s.size();
        written_ = length_;
        return;
      }
    }
    for (size_t i = 0; i < s.size(); ++i) {
      char32_t c = s[i];
      if (c < (sizeof(Unit) == 1 ? 0x80 : 0xD800)) {
        put_unit(static_cast<Unit>(c));
        continue;
      }
      if (c >= 0xD800 && c <= 0xDFFF) {
        if (c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        } else {
          c = kReplacement;
        }
      }
      put(c);
    }
  }

  // Text already in the output's form, its surrogates paired (a compiled
  // message's): copied whole when it fits, else a character at a time
  // from its UTF-16 form, as put_utf16() writes it.
  void put_valid(std::basic_string_view<Unit> units,
                 std::u16string_view utf16) {
    if (length_ + units.size() < capacity_) {
      std::memcpy(out_ + length_, units.data(), units.size() * sizeof(Unit));
      length_ += units.size();
      written_ = length_;
      return;
    }
    put_utf16(utf16);
  }

  void put_utf8(std::string_view s) {
    // ASCII that fits is copied whole, as most arguments are.
    if (length_ + s.size() < capacity_) {
      unsigned wide = 0;
      for (char c : s) wide |= static_cast<unsigned char>(c) >= 0x80;
      if (wide == 0) {
        Unit* to = out_ + length_;
        for (size_t i = 0; i < s.size(); ++i) to[i] = static_cast<Unit>(s[i]);
        length_ += s.size();
        written_ = length_;
        return;
      }
    }
    size_t i = 0;
    while (i < s.size()) {
      if (static_cast<unsigned char>(s[i]) < 0x80) {
        put_unit(static_cast<Unit>(s[i++]));
      } else {
        put(next_utf8(s, &i));
      }
    }
  }

  // Where the result stands, to go back to.
  struct Mark {
    size_t length;
    size_t written;
  };
  Mark mark() const { return {length_, written_}; }
  void reset(Mark mark) {
    length_ = mark.length;
    written_ = mark.written;
  }

  // The terminating zero; the empty text after an error.
  void finish(bool ok) {
    if (capacity_ > 0) out_[ok ? written_ : 0] = 0;
  }

  size_t length() const { return length_; }

 private:
  Unit* out_;
  size_t capacity_;
  size_t length_ = 0;   // the whole result's
  size_t written_ = 0;  // what is in out_
};

class NullSink {
 public:
  static constexpr bool kCompiles = false;
  void put(char32_t) {}
  void put_ascii(std::string_view) {}
  void put_utf16(std::u16string_view) {}
  void put_utf8(std::string_view) {}
  struct Mark {};
  Mark mark() const { return {}; }
  void reset(Mark) {}
};

enum class Style : uint8_t { kPlural, kSelectOrdinal, kSelect };

// The walk over a message: with a sink it formats (the text at top level,
// then the variant each plural or select picks), and with uses_ it checks.
// Every part of the text is read in the same way, whether written or
// skipped, so that any text gives the same errors both ways.
template <typename Sink>
class Walker {
  // A compiling sink takes every variant and the arguments' places instead
  // of a result (compiled_message.cc).
  static constexpr bool kCompile = Sink::kCompiles;

 public:
  Walker(std::u16string_view text, Sink* sink, const PluralRules* rules,
         std::span<const MessageArg> args, std::vector<MessageArgUse>* uses,
         std::vector<MessageVariant>* variants = nullptr)
      : s_(text),
        sink_(sink),
        rules_(rules),
        args_(args),
        uses_(uses),
        variants_(variants) {}

  // emit: formatting, else checking.
  bool run(bool emit) {
    if (!message(0, emit, false, nullptr)) return false;
    assert(pos_ == s_.size());
    return true;
  }

  MessageError error() const { return error_; }
  size_t error_offset() const { return error_offset_; }
  std::u16string_view error_argument() const { return error_argument_; }

 private:
  bool fail(MessageError error, size_t offset,
            std::u16string_view argument = {}) {
    error_ = error;
    error_offset_ = offset;
    error_argument_ = argument;
    return false;
  }

  void text(size_t from, size_t to, bool emit) {
    if (emit && to > from) sink_->put_utf16(s_.substr(from, to - from));
  }

  void skip_white() {
    while (pos_ < s_.size() && is_white(s_[pos_])) ++pos_;
  }

  std::u16string_view name() {
    const size_t start = pos_;
    while (pos_ < s_.size() && is_name_unit(s_[pos_])) ++pos_;
    return s_.substr(start, pos_ - start);
  }

  // A message from pos_ to its end: the text's end at depth 0, else the
  // '}' that closes it, where pos_ is left (or at the text's end, which
  // the caller finds an error). `number` is what '#' writes, given where
  // '#' is the number (a plural's or selectordinal's variant).
  bool message(int depth, bool emit, bool plural_style, const Decimal* number) {
    size_t run = pos_;
    const size_t size = s_.size();
    while (pos_ < size) {
      pos_ = next_syntax(s_, pos_);
      if (pos_ == size) break;
      const char16_t c = s_[pos_];
      if (c == '\'') {
        if (pos_ + 1 == s_.size()) {  // a last apostrophe is text
          ++pos_;
          continue;
        }
        const char16_t next = s_[pos_ + 1];
        if (next == '\'') {
          text(run, pos_ + 1, emit);
          pos_ += 2;
          run = pos_;
        } else if (next == '{' || next == '}' ||
                   (plural_style && next == '#')) {
          // Quoted text: to the next lone apostrophe, where '' is one.
          text(run, pos_, emit);
          run = ++pos_;
          for (;;) {
            const size_t quote = s_.find(u'\'', pos_ + 1);
            if (quote == std::u16string_view::npos) {
              pos_ = s_.size();
              break;
            }
            if (quote + 1 < s_.size() && s_[quote + 1] == '\'') {
              text(run, quote + 1, emit);
              pos_ = quote + 1;
              run = quote + 2;
            } else {
              text(run, quote, emit);
              pos_ = run = quote + 1;
              break;
            }
          }
        } else {
          ++pos_;  // a lone apostrophe is text
        }
      } else if (c == '#' && plural_style) {
        text(run, pos_, emit);
        if constexpr (kCompile) {
          if (emit) sink_->pound();
        } else if (emit && number != nullptr) {
          char buffer[48];
          sink_->put_ascii(
              std::string_view(buffer, write_decimal(*number, buffer)));
        }
        run = ++pos_;
      } else if (c == '{') {
        text(run, pos_, emit);
        if (!argument(depth, emit)) return false;
        run = pos_;
      } else if (c == '}' && depth > 0) {
        break;
      } else {
        ++pos_;
      }
    }
    text(run, pos_, emit);
    return true;
  }

  const MessageArg* find(std::u16string_view name) const {
    for (const MessageArg& arg : args_) {
      if (same_name(name, arg.name)) return &arg;
    }
    return nullptr;
  }

  // The argument whose '{' is at pos_.
  bool argument(int depth, bool emit) {
    const size_t open = pos_++;
    skip_white();
    const std::u16string_view arg_name = name();
    if (pos_ == s_.size()) return fail(MessageError::kUnmatchedBrace, open);
    if (arg_name.empty()) return fail(MessageError::kBadArgument, pos_);
    skip_white();
    if (pos_ == s_.size()) return fail(MessageError::kUnmatchedBrace, open);
    size_t use = 0;
    if (uses_ != nullptr) {
      use = uses_->size();
      uses_->push_back(MessageArgUse{arg_name, MessageArgType::kPlain, open});
    }
    if (s_[pos_] == '}') {
      ++pos_;
      return emit ? write_plain(arg_name, open, false) : true;
    }
    if (s_[pos_] != ',') return fail(MessageError::kBadArgument, pos_);
    ++pos_;
    skip_white();
    const size_t type_at = pos_;
    const std::u16string_view type = name();
    skip_white();
    if (pos_ == s_.size()) return fail(MessageError::kUnmatchedBrace, open);
    Style style;
    MessageArgType use_type;
    if (same_ascii(type, "number")) {
      if (uses_ != nullptr) (*uses_)[use].type = MessageArgType::kNumber;
      if (s_[pos_] == ',') return fail(MessageError::kUnknownType, pos_);
      if (s_[pos_] != '}') return fail(MessageError::kBadArgument, pos_);
      ++pos_;
      return emit ? write_plain(arg_name, open, true) : true;
    } else if (same_ascii(type, "plural")) {
      style = Style::kPlural, use_type = MessageArgType::kPlural;
    } else if (same_ascii(type, "selectordinal")) {
      style = Style::kSelectOrdinal, use_type = MessageArgType::kSelectOrdinal;
    } else if (same_ascii(type, "select")) {
      style = Style::kSelect, use_type = MessageArgType::kSelect;
    } else {
      return fail(MessageError::kUnknownType, type_at);
    }
    if (uses_ != nullptr) (*uses_)[use].type = use_type;
    if (s_[pos_] != ',') return fail(MessageError::kBadArgument, pos_);
    ++pos_;
    if (depth + 1 > kMaxMessageNesting) {
      return fail(MessageError::kTooDeep, open);
    }
    return variants(depth, emit, style, open, arg_name, use);
  }

  bool number_value(const MessageArg* arg, size_t open,
                    std::u16string_view arg_name, Decimal* value) {
    if (arg == nullptr) {
      return fail(MessageError::kMissingArgument, open, arg_name);
    }
    if (arg->kind == MessageArg::Kind::kInteger) {
      *value = from_integer(arg->integer);
      return true;
    }
    if (arg->kind == MessageArg::Kind::kString) {
      return fail(MessageError::kWrongKind, open, arg_name);
    }
    size_t end = 0;
    if (!read_decimal(arg->text, value, &end) || end != arg->text.size()) {
      return fail(MessageError::kBadNumber, open, arg_name);
    }
    return true;
  }

  // {name} and {name, number}: a string as given (not for `number`), an
  // integer in ASCII digits, a decimal as given.
  bool write_plain(std::u16string_view arg_name, size_t open, bool number) {
    if constexpr (kCompile) {
      sink_->argument(arg_name, open, number);
      return true;
    }
    const MessageArg* arg = find(arg_name);
    if (arg == nullptr) {
      return fail(MessageError::kMissingArgument, open, arg_name);
    }
    if (arg->kind == MessageArg::Kind::kString && !number) {
      sink_->put_utf8(arg->text);
      return true;
    }
    Decimal value;
    if (!number_value(arg, open, arg_name, &value)) return false;
    if (arg->kind == MessageArg::Kind::kDecimal) {
      sink_->put_ascii(arg->text);
    } else {
      char buffer[48];
      sink_->put_ascii(std::string_view(buffer, write_decimal(value, buffer)));
    }
    return true;
  }

  // The variants of a plural, selectordinal or select after its type's
  // ',': read through to the argument's '}' (past which pos_ is left),
  // then, when writing, the one picked is walked again and written.
  bool variants(int depth, bool emit, Style style, size_t open,
                std::u16string_view arg_name, size_t use) {
    const bool numeric = style != Style::kSelect;
    const MessageArg* arg = nullptr;
    Decimal value;
    PluralCategory category = PluralCategory::kOther;
    if (emit && !kCompile) {
      arg = find(arg_name);
      if (numeric) {
        if (!number_value(arg, open, arg_name, &value)) return false;
      } else if (arg == nullptr) {
        return fail(MessageError::kMissingArgument, open, arg_name);
      } else if (arg->kind != MessageArg::Kind::kString) {
        return fail(MessageError::kWrongKind, open, arg_name);
      }
    }
    skip_white();
    uint64_t offset = 0;
    if (numeric && s_.substr(pos_).starts_with(u"offset:")) {
      pos_ += 7;
      skip_white();
      if (pos_ == s_.size()) return fail(MessageError::kUnmatchedBrace, open);
      const size_t at = pos_;
      while (pos_ < s_.size() && is_digit(s_[pos_])) {
        if (pos_ - at == kMaxDigits) {
          return fail(MessageError::kBadOffset, at);
        }
        offset = offset * 10 + (s_[pos_++] - '0');
      }
      if (pos_ == at || (pos_ < s_.size() && is_name_unit(s_[pos_]))) {
        return fail(MessageError::kBadOffset, at);
      }
    }
    const Decimal shown = subtract(value, offset);
    if constexpr (kCompile) {
      if (emit) sink_->begin_choice(arg_name, open, style, offset);
    }
    if (emit && numeric && !kCompile) {
      category = category_of(rules_, shown, style == Style::kSelectOrdinal);
    }
    size_t exact = 0;  // the '{' of each kind of variant found (0: none)
    size_t keyword = 0;
    size_t other = 0;
    // The variant that is picked unless a better one follows (an exact
    // match over a keyword over other) is written as it is read, so that
    // in the usual case each is read once; a better one takes it back.
    const auto mark = sink_->mark();
    int written_rank = 0;
    size_t written = 0;  // its '{', when written whole
    for (;;) {
      skip_white();
      if (pos_ == s_.size()) return fail(MessageError::kUnmatchedBrace, open);
      if (s_[pos_] == '}') break;
      const size_t selector_at = pos_;
      std::u16string_view keyword_text;
      bool is_exact = false;
      bool is_other = false;
      bool matches = false;
      Decimal wanted;
      if (numeric && s_[pos_] == '=') {
        ++pos_;
        size_t end = 0;
        if (!read_decimal(s_.substr(pos_), &wanted, &end)) {
          return fail(MessageError::kBadSelector, selector_at);
        }
        pos_ += end;
        keyword_text = s_.substr(selector_at, pos_ - selector_at);
        is_exact = true;
        matches = emit && !kCompile && same_value(value, wanted);
        if (uses_ != nullptr) ++(*uses_)[use].exact_matches;
      } else {
        const std::u16string_view word = name();
        if (word.empty()) return fail(MessageError::kBadSelector, pos_);
        keyword_text = word;
        is_other = same_ascii(word, "other");
        if (emit && !kCompile) {
          matches = numeric ? same_ascii(word, plural_category_name(category))
                            : same_name(word, arg->text);
        }
        if (uses_ != nullptr && numeric) {
          PluralCategory named;
          if (category_named(word, &named)) {
            (*uses_)[use].categories |= 1u << static_cast<int>(named);
          } else {
            (*uses_)[use].other_keywords = true;
          }
        }
      }
      skip_white();
      if (pos_ == s_.size()) return fail(MessageError::kUnmatchedBrace, open);
      if (s_[pos_] != '{') return fail(MessageError::kMissingVariant, pos_);
      const int rank = is_exact && matches && exact == 0      ? 3
                       : !is_exact && matches && keyword == 0 ? 2
                       : is_other && other == 0               ? 1
                                                              : 0;
      if (is_exact && matches && exact == 0) exact = pos_;
      if (!is_exact && matches && keyword == 0) keyword = pos_;
      if (is_other && other == 0) other = pos_;
      const size_t variant_open = pos_++;
      size_t variant_index = 0;
      if (variants_ != nullptr) {
        variant_index = variants_->size();
        variants_->push_back(
            MessageVariant{use, keyword_text, {}, variant_open + 1});
      }
      bool read = false;
      if constexpr (kCompile) {
        // Every variant is compiled, in order; the format picks one.
        if (emit) {
          sink_->begin_variant(is_exact, wanted, keyword_text, is_other);
          if (!message(depth + 1, true, numeric, &shown)) return false;
          sink_->end_variant();
          read = true;
        }
      } else if (emit && rank > written_rank) {
        sink_->reset(mark);
        written_rank = rank;
        written = 0;
        if (message(depth + 1, true, numeric, numeric ? &shown : nullptr)) {
          written = variant_open;
          read = true;
        } else if (error_ < MessageError::kMissingArgument) {
          return false;
        } else {
          // An argument's error is one only if this variant is picked
          // (then written again below): read it through without writing.
          sink_->reset(mark);
          error_ = MessageError::kNone;
          pos_ = variant_open + 1;
        }
      }
      if (!read && !message(depth + 1, false, numeric, nullptr)) return false;
      if (pos_ == s_.size()) {
        return fail(MessageError::kUnmatchedBrace, variant_open);
      }
      if (variants_ != nullptr) {
        (*variants_)[variant_index].text =
            s_.substr(variant_open + 1, pos_ - variant_open - 1);
      }
      ++pos_;  // its '}'
    }
    if (other == 0) return fail(MessageError::kMissingOther, open);
    const size_t end = ++pos_;
    if constexpr (kCompile) {
      if (emit) sink_->end_choice();
      return true;
    }
    const size_t picked = exact != 0 ? exact : keyword != 0 ? keyword : other;
    if (emit && picked != written) {
      sink_->reset(mark);
      pos_ = picked + 1;
      if (!message(depth + 1, true, numeric, numeric ? &shown : nullptr)) {
        return false;
      }
      pos_ = end;
    }
    return true;
  }

  std::u16string_view s_;
  size_t pos_ = 0;
  Sink* sink_;
  const PluralRules* rules_;
  std::span<const MessageArg> args_;
  std::vector<MessageArgUse>* uses_;
  std::vector<MessageVariant>* variants_;
  MessageError error_ = MessageError::kNone;
  size_t error_offset_ = 0;
  std::u16string_view error_argument_;
};

}  // namespace message_internal
}  // namespace stblc

#endif  // STBLC_MESSAGE_MESSAGE_WALKER_H_
