#include "check/rules.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "check/markup.h"
#include "check/placeholders.h"
#include "diagnostic/diagnostic.h"
#include "reader/utf16_to_utf8.h"

namespace stblc {
namespace {

bool holds_letter(std::u16string_view text) {
  for (char16_t c : text) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0xC0) {
      return true;
    }
  }
  return false;
}

bool is_space(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0 ||
         c == 0x3000 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F;
}

bool is_blank(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), is_space);
}

constexpr size_t kNone = std::u16string_view::npos;

// What the rules need to know of a text before reading it closely: which
// of the characters that start a placeholder, a tag or an escape it holds,
// and its line breaks. One pass over every unit, branch-free so that the
// compiler can vectorize it, decides which rules read the text again; at
// a million texts the separate searches of each rule had cost a third of
// the check.
struct Shape {
  size_t line_breaks = 0;
  bool percent = false;
  bool brace = false;
  bool angle = false;
  bool backslash = false;
  bool carriage_return = false;
};
enum : uint16_t {
  kPercent = 1,
  kBrace = 2,
  kAngle = 4,
  kBackslash = 8,
  kReturn = 16,
};
// The marks of one unit, without a branch.
inline uint16_t marks_of(char16_t c) {
  return static_cast<uint16_t>((c == u'%') | (c == u'{') << 1 |
                               (c == u'<') << 2 | (c == u'\\') << 3 |
                               (c == u'\r') << 4);
}
Shape shape_of(std::u16string_view text) {
  // Blocks of 16 units: a fixed trip count, which g++ vectorizes at -O2
  // too (its cheapest cost model takes no loop that needs a remainder).
  constexpr size_t kBlock = 16;
  size_t breaks = 0;
  uint16_t marks = 0;
  size_t i = 0;
  for (; i + kBlock <= text.size(); i += kBlock) {
    uint16_t block_breaks = 0, block_marks = 0;
    for (size_t j = 0; j < kBlock; ++j) {
      const char16_t c = text[i + j];
      block_breaks += c == u'\n';
      block_marks |= marks_of(c);
    }
    breaks += block_breaks;
    marks |= block_marks;
  }
  for (; i < text.size(); ++i) {
    breaks += text[i] == u'\n';
    marks |= marks_of(text[i]);
  }
  return {breaks,
          (marks & kPercent) != 0,
          (marks & kBrace) != 0,
          (marks & kAngle) != 0,
          (marks & kBackslash) != 0,
          (marks & kReturn) != 0};
}

// Where the first carriage return without a line break after it stands.
size_t lone_carriage_return(std::u16string_view text, const Shape& shape) {
  if (!shape.carriage_return) return kNone;
  for (size_t i = text.find(u'\r'); i != kNone; i = text.find(u'\r', i + 1)) {
    if (i + 1 == text.size() || text[i + 1] != u'\n') return i;
  }
  return kNone;
}

// What a word about an escape begins with: "separated by \n", "(\n)".
bool opens_word(char16_t c) {
  return is_space(c) ||
         std::u16string_view(
             u"([{'\"`\u00AB\u201E\u201C\u2018\u201A\u2039\u300C\u300E")
                 .find(c) != std::u16string_view::npos;
}

// Where `\<letter>` stands typed as two characters in the place of a
// control character, and how often: a backslash not itself escaped by
// one before it, at the start of the text or right after its other
// characters. One set apart as a word names the escape ("separated by
// \n", "(\n)") and does not count.
struct Typed {
  size_t first = kNone;
  size_t count = 0;
};
Typed typed_escapes(std::u16string_view text, char16_t letter) {
  Typed typed;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\\') continue;
    const size_t run = i;
    while (i < text.size() && text[i] == u'\\') ++i;
    if ((i - run) % 2 == 1 && i < text.size() && text[i] == letter &&
        (run == 0 || !opens_word(text[run - 1]))) {
      if (typed.first == kNone) typed.first = i - 1;
      ++typed.count;
    }
  }
  return typed;
}

// A line break or carriage return typed as its escape (`\n`, `\r`) where
// the base has the control character itself and no such escape: the
// translator wrote the escape into a text that holds none. Gives the
// count of typed line breaks.
size_t typed_control_findings(std::u16string_view base, const Shape& in_base,
                              std::u16string_view text,
                              std::vector<TextFinding>* findings) {
  size_t typed_breaks = 0;
  for (const auto& [control, letter, what] :
       {std::tuple{u'\n', u'n', "a line break"},
        std::tuple{u'\r', u'r', "a carriage return"}}) {
    const bool base_has =
        control == u'\n' ? in_base.line_breaks > 0 : in_base.carriage_return;
    const char16_t escape[] = {u'\\', letter};
    if (!base_has || (in_base.backslash &&
                      base.find(std::u16string_view(escape, 2)) != kNone)) {
      continue;
    }
    const Typed typed = typed_escapes(text, letter);
    if (typed.count == 0) continue;
    findings->push_back({Rule::kWhitespace,
                         std::string(": '\\") + static_cast<char>(letter) +
                             "' typed as two characters where the base has " +
                             what,
                         typed.first});
    if (control == u'\n') typed_breaks = typed.count;
  }
  return typed_breaks;
}

// count_breaks: whether the number of line breaks is compared here (a
// message's are compared part by part).
void whitespace_findings(std::u16string_view base, const Shape& in_base,
                         std::u16string_view text, const Shape& in_text,
                         std::vector<TextFinding>* findings,
                         bool count_breaks = true) {
  if (!base.empty() && !text.empty()) {
    if (is_space(base.front()) != is_space(text.front())) {
      findings->push_back(
          {Rule::kWhitespace,
           is_space(base.front())
               ? ": the base begins with white space, the translation does "
                 "not"
               : ": the translation begins with white space, the base does "
                 "not"});
    }
    if (is_space(base.back()) != is_space(text.back())) {
      findings->push_back(
          {Rule::kWhitespace,
           is_space(base.back())
               ? ": the base ends with white space, the translation does not"
               : ": the translation ends with white space, the base does not",
           is_space(text.back()) ? text.size() - 1 : text.size()});
    }
  }
  const size_t lone_return = lone_carriage_return(text, in_text);
  if (lone_return != kNone && lone_carriage_return(base, in_base) == kNone) {
    findings->push_back({Rule::kWhitespace,
                         ": a carriage return without a line break after "
                         "it, where the base has none",
                         lone_return});
  }
  // A `\n` typed for a line break is one finding, not also a line break
  // too few; typed beside one (`\\n` then a line break), it adds none.
  const size_t typed_breaks =
      in_text.backslash ? typed_control_findings(base, in_base, text, findings)
                        : 0;
  const size_t base_breaks = in_base.line_breaks, breaks = in_text.line_breaks;
  if (count_breaks && base_breaks != breaks &&
      base_breaks != breaks + typed_breaks) {
    findings->push_back({Rule::kWhitespace,
                         ": " + std::to_string(breaks) + " line break" +
                             (breaks == 1 ? "" : "s") + " where the base has " +
                             std::to_string(base_breaks)});
  }
}

// The placeholder, markup and line break rules on a part of a message
// (message_parts()), located in the translation's whole text.
void part_findings(const MessagePart& base, const MessagePart& text,
                   std::vector<TextFinding>* findings) {
  const size_t first = findings->size();
  placeholder_findings(base.text, text.text, findings);
  const Shape in_base = shape_of(base.text), in_text = shape_of(text.text);
  if (in_base.angle || in_text.angle) {
    markup_findings(base.text, text.text, findings);
  }
  const size_t base_breaks = in_base.line_breaks, breaks = in_text.line_breaks;
  if (base_breaks != breaks) {
    // A `\n` typed for a break is told once for the whole text.
    const char16_t escape[] = {u'\\', u'n'};
    const size_t typed =
        base_breaks && in_text.backslash &&
                base.text.find(std::u16string_view(escape, 2)) == kNone
            ? typed_escapes(text.text, u'n').count
            : 0;
    if (base_breaks != breaks + typed) {
      findings->push_back({Rule::kWhitespace, ": " + std::to_string(breaks) +
                                                  " line break" +
                                                  (breaks == 1 ? "" : "s") +
                                                  " where the base has " +
                                                  std::to_string(base_breaks)});
    }
  }
  for (size_t i = first; i < findings->size(); ++i) {
    (*findings)[i].at = text.in_message((*findings)[i].at);
  }
}

}  // namespace

std::string quoted_units(std::u16string_view units) {
  return quoted_key(utf16_to_utf8(units));
}

void compare_texts(std::u16string_view base, std::u16string_view translation,
                   std::vector<TextFinding>* findings, MessageLocale* locale) {
  if (base == translation) {
    if (holds_letter(translation)) {
      findings->push_back(
          {Rule::kUnchanged, ": the text is the base text itself"});
    }
    if (is_message(base)) {
      message_findings(base, translation, locale, findings);
    }
    return;
  }
  // A blank translation is one finding, not a list of what it lacks.
  if (is_blank(translation) && !is_blank(base)) {
    findings->push_back(
        {Rule::kBlank,
         ": the translation is blank (empty or only white space); the base "
         "is not"});
    return;
  }
  const Shape in_base = shape_of(base), in_text = shape_of(translation);
  if ((in_base.brace || in_text.brace) &&
      (is_message(base) || is_message(translation))) {
    message_findings(base, translation, locale, findings);
    // Each variant read as a text: a translation with more variants than
    // the base, or a placeholder in each, adds none.
    std::vector<std::pair<MessagePart, MessagePart>> parts;
    const MessageReading reading = message_parts(base, translation, &parts);
    if (reading != MessageReading::kWhole) {
      for (const auto& [base_part, text_part] : parts) {
        part_findings(base_part, text_part, findings);
      }
      whitespace_findings(base, in_base, translation, in_text, findings,
                          /*count_breaks=*/false);
      return;
    }
  }
  // printf forms are looked for in every translation, braces where the
  // base has some.
  if (in_base.percent || in_base.brace || in_text.percent) {
    placeholder_findings(base, translation, findings);
  }
  if (in_base.angle || in_text.angle) {
    markup_findings(base, translation, findings);
  }
  whitespace_findings(base, in_base, translation, in_text, findings);
}

}  // namespace stblc
