/*
 * Compiles a message text once into a flat list of nodes, then formats it by walking those nodes
 * instead of the text. compile() runs the same Walker that format_message() uses, with
 * CompilingSink as its sink: the sink receives text runs, arguments, choices and variants in text
 * order, and appends nodes plus UTF-8 and UTF-16 copies of texts and names into the
 * CompiledMessage's buffers. Each choice and variant records in `end` the index after its last
 * nested node, so a whole subtree can be skipped in one step. CompiledFormat walks a range of
 * nodes, looks up arguments by name, picks one variant per choice, recurses into it and writes
 * through a BufferSink. A failed compile() leaves every buffer empty, so a later format writes the
 * empty text.
 */
#include "message/compiled_message.h"

#include <cassert>
#include <cstring>

#include "message/message_walker.h"

namespace stblc {

using message_internal::BufferSink;
using message_internal::Decimal;
using message_internal::from_integer;
using message_internal::read_decimal;
using message_internal::same_name;
using message_internal::same_value;
using message_internal::Style;
using message_internal::Walker;
using message_internal::write_decimal;
using Node = CompiledMessage::Node;

namespace {

// UTF-16 as the formatter writes message text: surrogates paired, a lone
// one U+FFFD; appended to both forms. Returns whether the text had a lone
// surrogate or U+FFFD, which a name cannot then be compared by its bytes.
bool append_text(std::u16string_view s, std::string* utf8,
                 std::u16string* utf16) {
  // Set for any U+FFFD in the output, whether it came from a lone surrogate or was already in the
  // input, since either breaks byte comparison of names.
  bool replaced = false;
  for (size_t i = 0; i < s.size(); ++i) {
    // Widened to char32_t so that a combined surrogate pair fits in c.
    char32_t c = s[i];
    if (c < 0x80) {
      utf8->push_back(static_cast<char>(c));
      utf16->push_back(static_cast<char16_t>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      // A high surrogate followed by a low one becomes one code point; ++i consumes the low unit.
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      if (c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
          s[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
      } else {
        // A high surrogate at the end or before a non-low unit, or a low surrogate met first,
        // becomes U+FFFD in both outputs.
        c = message_internal::kReplacement;
      }
    }
    replaced |= c == message_internal::kReplacement;
    // Standard UTF-8 lengths by range. Example: U+00E9 takes the two-byte branch, giving 0xC0 | 3
    // = C3 and 0x80 | 0x29 = A9.
    if (c < 0x800) {
      utf8->push_back(static_cast<char>(0xC0 | c >> 6));
      utf8->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      utf8->push_back(static_cast<char>(0xE0 | c >> 12));
      utf8->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      utf8->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      utf8->push_back(static_cast<char>(0xF0 | c >> 18));
      utf8->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      utf8->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      utf8->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    // UTF-16 is re-encoded from c, so a valid pair comes out as the same pair and a lone surrogate
    // comes out as U+FFFD.
    if (c < 0x10000) {
      utf16->push_back(static_cast<char16_t>(c));
    } else {
      utf16->push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      utf16->push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return replaced;
}

}  // namespace

// Takes what the walk finds, in the order of the text, as nodes.
class CompilingSink {
 public:
  static constexpr bool kCompiles = true;

  explicit CompilingSink(CompiledMessage* message) : m_(message) {}

  // Empty pieces return early so they never open an empty text node.
  void put_utf16(std::u16string_view s) {
    if (s.empty()) return;
    // Pieces of one run of text (split by '' or quoting) make one node.
    if (!in_text_) {
      Node node;
      node.kind = Node::Kind::kText;
      // The node starts where both buffers currently end. Later pieces only extend it.
      node.text8 = m_->utf8_.size();
      node.text16 = m_->utf16_.size();
      m_->nodes_.push_back(node);
      in_text_ = true;
    }
    append_text(s, &m_->utf8_, &m_->utf16_);
    // back() is still this run's node, because in_text_ stays true only while no other node has
    // been pushed (push() and close() clear it).
    Node& node = m_->nodes_.back();
    node.size8 = m_->utf8_.size() - node.text8;
    node.size16 = m_->utf16_.size() - node.text16;
  }
  // Numbers and arguments are not written while compiling.
  void put(char32_t) { assert(false); }
  void put_ascii(std::string_view) { assert(false); }
  void put_utf8(std::string_view) { assert(false); }
  struct Mark {};
  // Mark and reset keep no state.
  Mark mark() const { return {}; }
  void reset(Mark) {}

  // A pound node carries nothing. Its value comes from the enclosing choice at format time.
  void pound() { push(Node::Kind::kPound); }
  // open records the '{' offset so that an argument error can report it.
  void argument(std::u16string_view name, size_t open, bool number) {
    named(push(number ? Node::Kind::kNumber : Node::Kind::kArgument), name)
        .open = open;
  }
  void begin_choice(std::u16string_view name, size_t open, Style style,
                    uint64_t offset) {
    // Records the index this choice will take, before push() appends it, so that close() can set
    // its end.
    open_.push_back(m_->nodes_.size());
    Node& node = named(push(Node::Kind::kChoice), name);
    node.open = open;
    node.style = static_cast<uint8_t>(style);
    node.offset = offset;
  }
  void end_choice() { close(); }
  // An exact variant stores its number field by field. Any other variant stores the plural
  // category its keyword names; a keyword naming none keeps -1 and can match only by name (select)
  // or as `other`.
  void begin_variant(bool exact, const Decimal& wanted,
                     std::u16string_view keyword, bool other) {
    open_.push_back(m_->nodes_.size());
    Node& node = named(push(Node::Kind::kVariant), keyword);
    node.exact = exact;
    node.other = other;
    if (exact) {
      node.negative = wanted.negative;
      node.integer = wanted.integer;
      node.fraction = wanted.fraction;
      node.digits = wanted.digits;
    } else if (PluralCategory category;
               message_internal::category_named(keyword, &category)) {
      node.category = static_cast<int8_t>(category);
    }
  }
  void end_variant() { close(); }

 private:
  // The returned reference is valid only until the next push_back, because the vector may
  // reallocate; callers fill it in at once.
  Node& push(Node::Kind kind) {
    in_text_ = false;
    Node node;
    node.kind = kind;
    m_->nodes_.push_back(node);
    return m_->nodes_.back();
  }
  // A name or keyword: where it is written, and its UTF-8 form.
  Node& named(Node& node, std::u16string_view name) {
    // The walker walks text_ itself, so a name is a view into text_ and the pointer difference is
    // its offset. name16() reads the name back from there.
    node.text16 = static_cast<size_t>(name.data() - m_->text_.data());
    node.size16 = name.size();
    node.text8 = m_->utf8_.size();
    // Only the UTF-8 form is kept. plain_name is false when the name held a lone surrogate or
    // U+FFFD.
    std::u16string unused;
    node.plain_name = !append_text(name, &m_->utf8_, &unused);
    node.size8 = m_->utf8_.size() - node.text8;
    return node;
  }
  void close() {
    in_text_ = false;
    assert(!open_.empty());
    // end becomes the index after the last nested node. Example: a choice at 3 with variants at 4
    // (text 5) and 6 (text 7) gives variant 4 end 6, variant 6 end 8, and choice end 8.
    m_->nodes_[open_.back()].end = m_->nodes_.size();
    open_.pop_back();
  }

  CompiledMessage* m_;
  std::vector<size_t> open_;  // the choices and variants not yet closed
  bool in_text_ = false;      // the last node is text that goes on
};

FormatResult CompiledMessage::compile(std::u16string_view text) {
  // Copied before walking, so that names and error arguments are views and offsets into this
  // object's own text.
  text_.assign(text);
  utf8_.clear();
  utf16_.clear();
  nodes_.clear();
  CompilingSink sink(this);
  Walker<CompilingSink> walker(text_, &sink, nullptr, {}, nullptr);
  FormatResult result;
  if (!walker.run(true)) {
    result.error = walker.error();
    result.offset = walker.error_offset();
    // On a syntax error everything is cleared, so no partly built node list can be formatted.
    text_.clear();
    utf8_.clear();
    utf16_.clear();
    nodes_.clear();
  }
  return result;
}

// One format of a compiled message: the nodes walked, a variant picked at
// each choice, the result written as format_message()'s walk writes it.
template <typename Unit>
class CompiledFormat {
 public:
  CompiledFormat(const CompiledMessage& m, const PluralRules* rules,
                 std::span<const MessageArg> args, BufferSink<Unit>* sink)
      : m_(m), rules_(rules), args_(args), sink_(sink) {}

  // Writes nodes [from, to). shown is what '#' writes, null outside a numeric choice. Stops with
  // false at the first argument error, with the error already recorded by fail().
  bool run(size_t from, size_t to, const Decimal* shown) {
    size_t i = from;
    while (i < to) {
      const Node& node = m_.nodes_[i];
      switch (node.kind) {
        case Node::Kind::kText:
          // The text was converted when compiling, so the UTF-8 sink gets both stored forms and
          // the UTF-16 sink gets the UTF-16 form twice; no conversion happens per call.
          if constexpr (sizeof(Unit) == 1) {
            sink_->put_valid(
                std::string_view(m_.utf8_).substr(node.text8, node.size8),
                std::u16string_view(m_.utf16_).substr(node.text16,
                                                      node.size16));
          } else {
            const std::u16string_view units =
                std::u16string_view(m_.utf16_).substr(node.text16, node.size16);
            sink_->put_valid(units, units);
          }
          ++i;
          break;
        case Node::Kind::kPound:
          // A '#' with no numeric choice around it writes nothing.
          if (shown != nullptr) {
            char buffer[48];
            sink_->put_ascii(
                std::string_view(buffer, write_decimal(*shown, buffer)));
          }
          ++i;
          break;
        case Node::Kind::kArgument:
        case Node::Kind::kNumber:
          if (!write_plain(node, node.kind == Node::Kind::kNumber)) {
            return false;
          }
          ++i;
          break;
        case Node::Kind::kChoice:
          if (!choice(node, i)) return false;
          // Jumps past every variant, because choice() has already written the one it picked.
          i = node.end;
          break;
        case Node::Kind::kVariant:
          assert(false);  // only inside a choice
          return false;
      }
    }
    return true;
  }

  MessageError error() const { return error_; }
  size_t error_offset() const { return error_offset_; }
  std::u16string_view error_argument() const { return error_argument_; }

 private:
  std::string_view name8(const Node& node) const {
    return std::string_view(m_.utf8_).substr(node.text8, node.size8);
  }
  std::u16string_view name16(const Node& node) const {
    return std::u16string_view(m_.text_).substr(node.text16, node.size16);
  }
  // A name compared as same_name() compares it: by its bytes where that
  // gives the same answer (no U+FFFD or lone surrogate written in it).
  bool same(const Node& node, std::string_view utf8) const {
    return node.plain_name ? name8(node) == utf8
                           : same_name(name16(node), utf8);
  }

  // Linear scan in argument order, so the first argument of a name wins.
  const MessageArg* find(const Node& node) const {
    for (const MessageArg& arg : args_) {
      if (same(node, arg.name)) return &arg;
    }
    return nullptr;
  }

  // Every argument error reports the node's '{' and its name as written in text_.
  bool fail(MessageError error, const Node& node) {
    error_ = error;
    error_offset_ = node.open;
    error_argument_ = name16(node);
    return false;
  }

  // Integers convert directly and strings fail with kWrongKind. A decimal must be read to its last
  // byte; any text left after the number fails with kBadNumber.
  bool number_value(const MessageArg* arg, const Node& node, Decimal* value) {
    if (arg == nullptr) return fail(MessageError::kMissingArgument, node);
    if (arg->kind == MessageArg::Kind::kInteger) {
      *value = from_integer(arg->integer);
      return true;
    }
    if (arg->kind == MessageArg::Kind::kString) {
      return fail(MessageError::kWrongKind, node);
    }
    size_t end = 0;
    if (!read_decimal(arg->text, value, &end) || end != arg->text.size()) {
      return fail(MessageError::kBadNumber, node);
    }
    return true;
  }

  bool write_plain(const Node& node, bool number) {
    const MessageArg* arg = find(node);
    if (arg == nullptr) return fail(MessageError::kMissingArgument, node);
    // A string in {name} is written as given. In {name, number} it falls through to
    // number_value(), which fails with kWrongKind.
    if (arg->kind == MessageArg::Kind::kString && !number) {
      sink_->put_utf8(arg->text);
      return true;
    }
    Decimal value;
    if (!number_value(arg, node, &value)) return false;
    // A decimal is written as its own text once it has been checked, so "1.50" keeps its trailing
    // zero. An integer is written from the converted value.
    if (arg->kind == MessageArg::Kind::kDecimal) {
      sink_->put_ascii(arg->text);
    } else {
      char buffer[48];
      sink_->put_ascii(std::string_view(buffer, write_decimal(value, buffer)));
    }
    return true;
  }

  // The variant picked: the first exact match, else the first keyword
  // that matches, else the first `other`.
  bool choice(const Node& node, size_t at) {
    const Style style = static_cast<Style>(node.style);
    const bool numeric = style != Style::kSelect;
    const MessageArg* arg = find(node);
    Decimal itself;  // what exact matches compare
    // Less the offset: what '#' writes and the categories use. Not a copy
    // without an offset: a Decimal just written field by field and copied
    // whole stalls the copy's load (about a quarter of a call's time).
    Decimal shifted;
    const Decimal* shown = &itself;
    int category = -1;
    if (numeric) {
      if (!number_value(arg, node, &itself)) return false;
      // Exact matches still compare the value before the offset. Example: offset:1 with n = 3
      // matches =3, while '#' and the category use 2.
      if (node.offset != 0) {
        shifted = message_internal::subtract(itself, node.offset);
        shown = &shifted;
      }
      // The category comes from the shifted value; selectordinal asks for the ordinal rules.
      category = static_cast<int>(message_internal::category_of(
          rules_, *shown, style == Style::kSelectOrdinal));
    } else if (arg == nullptr) {
      return fail(MessageError::kMissingArgument, node);
    } else if (arg->kind != MessageArg::Kind::kString) {
      return fail(MessageError::kWrongKind, node);
    }
    size_t keyword = 0;
    size_t other = 0;
    size_t picked = 0;
    // The first variant follows the choice node. Each step jumps by the variant's end, which skips
    // its nested nodes.
    for (size_t v = at + 1; v < node.end; v = m_.nodes_[v].end) {
      const Node& variant = m_.nodes_[v];
      assert(variant.kind == Node::Kind::kVariant);
      if (variant.exact) {
        Decimal wanted;
        wanted.negative = variant.negative;
        wanted.integer = variant.integer;
        wanted.fraction = variant.fraction;
        wanted.digits = variant.digits;
        if (same_value(itself, wanted)) {
          picked = v;
          break;
        }
        continue;
      }
      // Only the first keyword match and the first `other` are kept, and the loop goes on so that
      // a later exact match still takes precedence.
      if (keyword == 0 &&
          (numeric ? variant.category == category : same(variant, arg->text))) {
        keyword = v;
      }
      if (other == 0 && variant.other) other = v;
    }
    // 0 means none found; it cannot be a variant's index, because a variant always follows its
    // choice. The walk's kMissingOther check ensures an `other` exists.
    if (picked == 0) picked = keyword != 0 ? keyword : other;
    assert(picked != 0);
    // Only numeric choices pass shown on, so a '#' inside a select nested in a plural writes
    // nothing.
    return run(picked + 1, m_.nodes_[picked].end, numeric ? shown : nullptr);
  }

  const CompiledMessage& m_;
  const PluralRules* rules_;
  std::span<const MessageArg> args_;
  BufferSink<Unit>* sink_;
  MessageError error_ = MessageError::kNone;
  size_t error_offset_ = 0;
  std::u16string_view error_argument_;
};

template <typename Unit>
FormatResult CompiledMessage::format_into(const PluralRules* rules,
                                          std::span<const MessageArg> args,
                                          Unit* out, size_t capacity) const {
  BufferSink<Unit> sink(out, capacity);
  CompiledFormat<Unit> walk(*this, rules, args, &sink);
  FormatResult result;
  // Both format() overloads run through here; the whole message is the node range [0, size).
  const bool ok = walk.run(0, nodes_.size(), nullptr);
  // finish() is told whether the walk succeeded before the length is read. The length is reported
  // only on success.
  sink.finish(ok);
  if (ok) {
    result.length = sink.length();
  } else {
    result.error = walk.error();
    result.offset = walk.error_offset();
    result.argument = walk.error_argument();
  }
  return result;
}

FormatResult CompiledMessage::format(const PluralRules* rules,
                                     std::span<const MessageArg> args,
                                     char* out, size_t capacity) const {
  return format_into(rules, args, out, capacity);
}

FormatResult CompiledMessage::format(const PluralRules* rules,
                                     std::span<const MessageArg> args,
                                     char16_t* out, size_t capacity) const {
  return format_into(rules, args, out, capacity);
}

}  // namespace stblc
