/*
 * Parses a PO header's Plural-Forms into a flat expression tree and evaluates it in wrapping
 * unsigned 64-bit arithmetic. It then relates the form indices to a language's plural categories,
 * so that a plural PO entry can become one plural message. ExpressionParser appends nodes children
 * first and then puts a copy of the root at index 0, where evaluation starts. map_plural_forms
 * runs the expression over the integers 0 to 1000 and builds a category bitmask per form.
 * join_plural_forms turns those masks and the quoted forms into the message text.
 */
#include "convert/po_plural.h"

#include <cassert>
#include <cstddef>
#include <map>

namespace stblc {

// Ops fall into four groups by child count: none (kN, kLiteral), one (kNot, kNegate), three
// (kConditional) and two (all others). add and evaluate_node tell them apart by these groups.
enum class PluralOp : uint8_t {
  kN,
  kLiteral,
  kNot,
  kNegate,
  kMultiply,
  kDivide,
  kModulo,
  kAdd,
  kSubtract,
  kLess,
  kGreater,
  kLessEqual,
  kGreaterEqual,
  kEqual,
  kNotEqual,
  kAnd,
  kOr,
  kConditional,
};

// a, b and c index the node vector and are read only as far as op needs; value is read only for
// kLiteral.
struct PluralExpression::Node {
  PluralOp op = PluralOp::kLiteral;
  uint64_t value = 0;
  size_t a = 0, b = 0, c = 0;
  int height = 1;
};

namespace {

// A tree taller than this is refused: evaluation recurses by height, and
// chains such as 1+1+1+... grow it without any parenthesis.
constexpr int kMaxHeight = 256;

// Recursive descent: conditional over six binary precedence levels over unary over primary. depth
// counts nested parentheses, conditional branches and unary operators. Heights, checked in add,
// also catch long operator chains that add no depth.
class ExpressionParser {
 public:
  using Node = PluralExpression::Node;
  ExpressionParser(std::string_view text, std::vector<Node>* nodes)
      : s_(text), nodes_(nodes) {}

  bool parse(std::string* error) {
    size_t root = 0;
    if (!conditional(0, &root)) {
      *error = error_;
      return false;
    }
    skip_space();
    if (pos_ != s_.size()) {
      *error = "unexpected '" + std::string(1, s_[pos_]) +
               "' in the plural expression";
      return false;
    }
    // The root first, for evaluate().
    nodes_->insert(nodes_->begin(), (*nodes_)[root]);
    // Inserting at the front moves every node up one place, so every child index is raised by one;
    // leaves' indices go up too but are never read. Example "n != 1": [n, 1, !=(0,1)] becomes
    // [!=(1,2), n, 1, !=(1,2)].
    for (Node& node : *nodes_) {
      node.a += 1;
      node.b += 1;
      node.c += 1;
    }
    return true;
  }

 private:
  void skip_space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' ||
                                s_[pos_] == '\n' || s_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool take(std::string_view token) {
    skip_space();
    if (s_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
  }
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  // Height comes from the children the op uses: in "1+2*n" the * node has height 2 and the + node
  // height 3. On refusal nothing is appended and *out is unchanged.
  bool add(PluralOp op, size_t a, size_t b, size_t c, uint64_t value,
           size_t* out) {
    Node node;
    node.op = op;
    node.a = a;
    node.b = b;
    node.c = c;
    node.value = value;
    int height = 0;
    if (op != PluralOp::kN && op != PluralOp::kLiteral) {
      height = (*nodes_)[a].height;
      if (op != PluralOp::kNot && op != PluralOp::kNegate) {
        height = std::max(height, (*nodes_)[b].height);
      }
      if (op == PluralOp::kConditional) {
        height = std::max(height, (*nodes_)[c].height);
      }
    }
    node.height = height + 1;
    if (node.height > kMaxHeight) {
      return fail("the plural expression is nested too deeply");
    }
    *out = nodes_->size();
    nodes_->push_back(node);
    return true;
  }
  bool enter(int depth) {
    if (depth > kMaxPluralExpressionDepth) {
      return fail("the plural expression is nested too deeply");
    }
    return true;
  }

  // The condition is a binary expression and both branches are conditionals, so "a ? b : c ? d :
  // e" groups as a ? b : (c ? d : e). Without a '?', the condition is the result and no node is
  // added.
  bool conditional(int depth, size_t* out) {
    if (!enter(depth)) return false;
    size_t condition = 0;
    if (!binary(0, depth, &condition)) return false;
    if (!take("?")) {
      *out = condition;
      return true;
    }
    size_t yes = 0, no = 0;
    if (!conditional(depth + 1, &yes)) return false;
    if (!take(":")) return fail("':' expected in the plural expression");
    if (!conditional(depth + 1, &no)) return false;
    return add(PluralOp::kConditional, condition, yes, no, 0, out);
  }

  // Binary operators by precedence level, loosest first.
  bool binary(int level, int depth, size_t* out) {
    static constexpr int kLevels = 6;
    if (level == kLevels) return unary(depth, out);
    // The left side is parsed one level tighter, then this level's operators fold left to right.
    // "n-1-1" becomes (n-1)-1, and each new node takes the previous one as its left child.
    if (!binary(level + 1, depth, out)) return false;
    for (;;) {
      PluralOp op;
      if (!next_operator(level, &op)) return true;
      size_t right = 0;
      if (!binary(level + 1, depth, &right)) return false;
      if (!add(op, *out, right, 0, 0, out)) return false;
    }
  }
  bool next_operator(int level, PluralOp* op) {
    skip_space();
    const std::string_view rest = s_.substr(pos_);
    auto is = [&](std::string_view token, PluralOp which) {
      if (!rest.starts_with(token)) return false;
      pos_ += token.size();
      *op = which;
      return true;
    };
    switch (level) {
      case 0:
        return is("||", PluralOp::kOr);
      case 1:
        return is("&&", PluralOp::kAnd);
      case 2:
        return is("==", PluralOp::kEqual) || is("!=", PluralOp::kNotEqual);
      case 3:
        // Two-character operators are tried before '<' and '>', so "<=" is not read as '<'
        // followed by an unexpected '='.
        return is("<=", PluralOp::kLessEqual) ||
               is(">=", PluralOp::kGreaterEqual) || is("<", PluralOp::kLess) ||
               is(">", PluralOp::kGreater);
      case 4:
        return is("+", PluralOp::kAdd) || is("-", PluralOp::kSubtract);
      default:
        return is("*", PluralOp::kMultiply) || is("/", PluralOp::kDivide) ||
               is("%", PluralOp::kModulo);
    }
  }

  bool unary(int depth, size_t* out) {
    if (!enter(depth)) return false;
    skip_space();
    if (pos_ < s_.size() && (s_[pos_] == '!' || s_[pos_] == '-')) {
      const PluralOp op = s_[pos_] == '!' ? PluralOp::kNot : PluralOp::kNegate;
      ++pos_;
      size_t operand = 0;
      if (!unary(depth + 1, &operand)) return false;
      return add(op, operand, 0, 0, 0, out);
    }
    return primary(depth, out);
  }

  bool primary(int depth, size_t* out) {
    skip_space();
    if (pos_ == s_.size()) return fail("the plural expression ends early");
    const char c = s_[pos_];
    if (c == 'n') {
      ++pos_;
      return add(PluralOp::kN, 0, 0, 0, 0, out);
    }
    // The overflow test runs before multiplying: 18446744073709551615 is kept, while
    // 18446744073709551616 fails on its last digit.
    if (c >= '0' && c <= '9') {
      uint64_t value = 0;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
        const uint64_t digit = static_cast<uint64_t>(s_[pos_] - '0');
        if (value > (UINT64_MAX - digit) / 10) {
          return fail("a number too large in the plural expression");
        }
        value = value * 10 + digit;
        ++pos_;
      }
      return add(PluralOp::kLiteral, 0, 0, 0, value, out);
    }
    if (c == '(') {
      ++pos_;
      if (!conditional(depth + 1, out)) return false;
      if (!take(")")) return fail("')' expected in the plural expression");
      return true;
    }
    return fail("unexpected '" + std::string(1, c) +
                "' in the plural expression");
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::vector<Node>* nodes_;
  std::string error_;
};

// Recursion follows the tree, so its depth is bounded by the root's height. Values are uint64_t:
// subtraction and negation wrap, and comparisons are unsigned. For n = 0, "n - 2 < 3" is false
// because 0 - 2 wraps to 18446744073709551614.
bool evaluate_node(const std::vector<PluralExpression::Node>& nodes,
                   size_t index, uint64_t n, uint64_t* value,
                   std::string* error) {
  const PluralExpression::Node& node = nodes[index];
  uint64_t a = 0, b = 0;
  switch (node.op) {
    case PluralOp::kN:
      *value = n;
      return true;
    case PluralOp::kLiteral:
      *value = node.value;
      return true;
    // Short-circuit: the right side runs only when the left does not decide, so "n == 0 || 1 / n"
    // never divides at n = 0. The result is 0 or 1.
    case PluralOp::kAnd:
    case PluralOp::kOr:
      if (!evaluate_node(nodes, node.a, n, &a, error)) return false;
      if ((a != 0) == (node.op == PluralOp::kOr)) {
        *value = a != 0;
        return true;
      }
      if (!evaluate_node(nodes, node.b, n, &b, error)) return false;
      *value = b != 0;
      return true;
    case PluralOp::kConditional:
      if (!evaluate_node(nodes, node.a, n, &a, error)) return false;
      return evaluate_node(nodes, a != 0 ? node.b : node.c, n, value, error);
    case PluralOp::kNot:
    case PluralOp::kNegate:
      if (!evaluate_node(nodes, node.a, n, &a, error)) return false;
      *value = node.op == PluralOp::kNot ? (a == 0) : (0 - a);
      return true;
    default:
      break;
  }
  // Every op left here is binary: both operands are evaluated, left first, and a failure in either
  // ends the evaluation.
  if (!evaluate_node(nodes, node.a, n, &a, error) ||
      !evaluate_node(nodes, node.b, n, &b, error)) {
    return false;
  }
  switch (node.op) {
    case PluralOp::kMultiply:
      *value = a * b;
      break;
    case PluralOp::kDivide:
    case PluralOp::kModulo:
      // A zero divisor fails only for the n that hits it: "n % (n - 1)" passes n = 0 (divisor
      // wraps) but fails at n = 1.
      if (b == 0) {
        *error = "the plural expression divides by zero for n = " +
                 std::to_string(n);
        return false;
      }
      *value = node.op == PluralOp::kDivide ? a / b : a % b;
      break;
    case PluralOp::kAdd:
      *value = a + b;
      break;
    case PluralOp::kSubtract:
      *value = a - b;
      break;
    case PluralOp::kLess:
      *value = a < b;
      break;
    case PluralOp::kGreater:
      *value = a > b;
      break;
    case PluralOp::kLessEqual:
      *value = a <= b;
      break;
    case PluralOp::kGreaterEqual:
      *value = a >= b;
      break;
    case PluralOp::kEqual:
      *value = a == b;
      break;
    default:  // kNotEqual
      *value = a != b;
      break;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string category_name(PluralCategory category) {
  return std::string(plural_category_name(category));
}

}  // namespace

PluralExpression::PluralExpression() = default;
PluralExpression::~PluralExpression() = default;
PluralExpression::PluralExpression(PluralExpression&&) noexcept = default;
PluralExpression& PluralExpression::operator=(PluralExpression&&) noexcept =
    default;

// A failed parse leaves nodes_ empty, so no earlier expression survives it.
bool PluralExpression::parse(std::string_view text, std::string* error) {
  nodes_.clear();
  ExpressionParser parser(text, &nodes_);
  if (!parser.parse(error)) {
    nodes_.clear();
    return false;
  }
  return true;
}

// Needs a successful parse first: an empty tree trips the assert.
bool PluralExpression::evaluate(uint64_t n, uint64_t* value,
                                std::string* error) const {
  assert(!nodes_.empty());
  return evaluate_node(nodes_, 0, n, value, error);
}

// Without a Plural-Forms line, the call succeeds with nplurals 2, "n != 1" and *found false. Lines
// are split on LF and trimmed. The first line starting with "Plural-Forms:" in any ASCII case
// decides, and later lines are never read.
bool parse_plural_forms(std::string_view header, PluralForms* forms,
                        bool* found, std::string* error) {
  *found = false;
  forms->nplurals = 2;
  std::string default_error;
  forms->expression.parse("n != 1", &default_error);
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find('\n', start);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view line = trim(header.substr(start, end - start));
    start = end + 1;
    static constexpr std::string_view kName = "Plural-Forms:";
    if (line.size() < kName.size()) continue;
    bool same = true;
    for (size_t i = 0; i < kName.size(); ++i) {
      const char a = line[i] >= 'A' && line[i] <= 'Z' ? line[i] + 32 : line[i];
      const char b =
          kName[i] >= 'A' && kName[i] <= 'Z' ? kName[i] + 32 : kName[i];
      if (a != b) same = false;
    }
    if (!same) continue;
    *found = true;
    const std::string_view value = line.substr(kName.size());
    const size_t nplurals_at = value.find("nplurals=");
    if (nplurals_at == std::string_view::npos) {
      *error = "the header's Plural-Forms lacks 'nplurals='";
      return false;
    }
    // "plural=", not the end of "nplurals=".
    size_t plural = value.find("plural=");
    // In "nplurals=2; plural=n != 1;" the first match lies inside "nplurals=", right after its
    // 'n', and is skipped for the later one.
    while (plural != std::string_view::npos && plural > 0 &&
           value[plural - 1] == 'n') {
      plural = value.find("plural=", plural + 1);
    }
    if (plural == std::string_view::npos) {
      *error = "the header's Plural-Forms lacks 'plural='";
      return false;
    }
    // 9 is the length of "nplurals=". Spaces may follow, then at most three digits are read. A
    // fourth digit makes the count invalid, so "nplurals=0002" and "nplurals=1000" are both
    // refused.
    size_t i = nplurals_at + 9;
    int n = 0;
    size_t digits = 0;
    while (i < value.size() && value[i] == ' ') ++i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9' &&
           digits < 3) {
      n = n * 10 + (value[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || n < 1 || n > kPluralCategories ||
        (i < value.size() && value[i] >= '0' && value[i] <= '9')) {
      *error = "the header's Plural-Forms has nplurals other than 1 to 6";
      return false;
    }
    forms->nplurals = n;
    // 7 is the length of "plural="; the expression runs to the first ';' or the line's end.
    std::string_view expression = value.substr(plural + 7);
    const size_t semicolon = expression.find(';');
    if (semicolon != std::string_view::npos) {
      expression = expression.substr(0, semicolon);
    }
    std::string why;
    if (!forms->expression.parse(expression, &why)) {
      *error = "the header's Plural-Forms: " + why;
      return false;
    }
    return true;
  }
  return true;
}

// For each integer 0 to 1000, pairs the category the language's rules select with the form the
// expression gives, kept as bitmasks both ways. A category reached only above 1000 counts as
// unreached. With shared null, a category split over two forms is an error, and so is a form
// nothing reaches. With shared given, splits are listed there and unreachable forms are passed
// over.
bool map_plural_forms(const PluralForms& forms, std::string_view language,
                      std::vector<unsigned>* categories_of_index,
                      std::string* error, std::vector<SharedCategory>* shared) {
  const PluralRules* rules = plural_rules_for(language);
  const int count = forms.nplurals;
  // The first integer seen for each (category, index) pair, for messages.
  std::map<std::pair<int, uint64_t>, int64_t> example;
  std::array<unsigned, kPluralCategories> indices_of_category{};
  categories_of_index->assign(static_cast<size_t>(count), 0);
  const std::string of_language = " of '" + std::string(language) + "'";
  for (int64_t n = 0; n <= 1000; ++n) {
    const auto category =
        static_cast<int>(select_cardinal(rules, plural_operands(n)));
    uint64_t index = 0;
    if (!forms.expression.evaluate(static_cast<uint64_t>(n), &index, error)) {
      return false;
    }
    if (index >= static_cast<uint64_t>(count)) {
      *error = "the Plural-Forms expression gives form " +
               std::to_string(index) + " for " + std::to_string(n) +
               ", but nplurals is " + std::to_string(count);
      return false;
    }
    // emplace keeps the first n for each pair, so messages name the smallest such integer.
    example.emplace(std::make_pair(category, index), n);
    indices_of_category[static_cast<size_t>(category)] |= 1u << index;
    (*categories_of_index)[index] |= 1u << category;
  }
  for (int category = 0; category < kPluralCategories; ++category) {
    const unsigned mask = indices_of_category[static_cast<size_t>(category)];
    // mask & (mask - 1) clears the lowest set bit, so zero means at most one form. For 0b101 it
    // leaves 0b100, naming forms 0 and 2.
    if ((mask & (mask - 1)) == 0) continue;
    int first = 0;
    while (!(mask & (1u << first))) ++first;
    int second = first + 1;
    while (!(mask & (1u << second))) ++second;
    std::string why = "the Plural-Forms expression maps category '" +
                      category_name(static_cast<PluralCategory>(category)) +
                      "'" + of_language + " to forms " + std::to_string(first) +
                      " and " + std::to_string(second) + " (for " +
                      std::to_string(example[{category, first}]) + " and " +
                      std::to_string(example[{category, second}]) + ")";
    if (shared == nullptr) {
      *error = std::move(why);
      return false;
    }
    shared->push_back(SharedCategory{mask, std::move(why)});
  }
  // A form may stand for several categories: a catalog that gives Czech
  // two forms, or Georgian one (nplurals=1), says the same words for them,
  // and the message gives each category that form.
  constexpr unsigned kOther = 1u << static_cast<int>(PluralCategory::kOther);
  // When no sampled integer fell in 'other', the last form stands for it too, so the message has
  // an 'other' branch either way.
  if (indices_of_category[static_cast<size_t>(PluralCategory::kOther)] == 0) {
    (*categories_of_index)[static_cast<size_t>(count - 1)] |= kOther;
  }
  // A form no integer reaches is a form for fractions, as expressions
  // written from CLDR's rules give Czech's `many` (n % 1 != 0): it takes,
  // in order, a category of the language that no integer reaches.
  unsigned unreached = cardinal_categories(rules) & ~kOther;
  for (int category = 0; category < kPluralCategories; ++category) {
    if (indices_of_category[static_cast<size_t>(category)] != 0) {
      unreached &= ~(1u << category);
    }
  }
  // Forms without a category take, lowest first, the language's categories that no sampled integer
  // reached. unreached & (0u - unreached) isolates the lowest set bit: 0b1010 gives 0b0010.
  for (int index = 0; index < count; ++index) {
    if ((*categories_of_index)[static_cast<size_t>(index)] != 0) continue;
    if (unreached == 0) {
      // A form the expression never gives: its texts never show.
      if (shared != nullptr) continue;
      *error = "the Plural-Forms expression never gives form " +
               std::to_string(index);
      return false;
    }
    const unsigned first = unreached & (0u - unreached);
    (*categories_of_index)[static_cast<size_t>(index)] = first;
    unreached &= ~first;
  }
  return true;
}

// Makes a form's text literal inside the message: each run of '{', '}' or '#' gets one pair of
// apostrophes, and each apostrophe is doubled. "a{b}#c" becomes "a'{'b'}#'c" and "it's" becomes
// "it''s".
std::string quote_for_plural(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{' || c == '}' || c == '#') {
      out += '\'';
      while (i < text.size() &&
             (text[i] == '{' || text[i] == '}' || text[i] == '#')) {
        out += text[i++];
      }
      out += '\'';
      continue;
    }
    if (c == '\'') out += '\'';
    out += c;
    ++i;
  }
  return out;
}

// Categories are emitted in PluralCategory's order, each with the first form whose mask holds it,
// as " name {text}"; categories no form holds are left out. A form standing for several categories
// thus repeats its text under each.
std::string join_plural_forms(
    const std::vector<std::string>& forms,
    const std::vector<unsigned>& categories_of_index) {
  assert(forms.size() == categories_of_index.size());
  std::string message = "{";
  message += kPluralArgument;
  message += ", plural,";
  for (int category = 0; category < kPluralCategories; ++category) {
    for (size_t index = 0; index < forms.size(); ++index) {
      if (!(categories_of_index[index] & (1u << category))) continue;
      message += ' ';
      message += plural_category_name(static_cast<PluralCategory>(category));
      message += " {";
      message += quote_for_plural(forms[index]);
      message += '}';
      break;  // a category that shares forms has one text in them all
    }
  }
  message += '}';
  return message;
}

}  // namespace stblc
