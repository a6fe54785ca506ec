#include "check/rules.h"

#include <algorithm>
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

// What the white-space rules need of a text. The one pass over every
// unit is branch-free, so that the compiler vectorizes it (a branch per
// unit measured 1.2 times the whole check's time at a million texts);
// only a text with a carriage return is looked at again.
struct Controls {
  size_t line_breaks = 0;
  size_t lone_carriage_return = kNone;  // the first '\r' without '\n' after
  bool carriage_return = false;
  bool backslash = false;
};
Controls controls_of(std::u16string_view text) {
  Controls out;
  size_t breaks = 0;
  unsigned carriage_return = 0, backslash = 0;
  for (char16_t c : text) {
    breaks += c == u'\n';
    carriage_return |= c == u'\r';
    backslash |= c == u'\\';
  }
  out.line_breaks = breaks;
  out.carriage_return = carriage_return != 0;
  out.backslash = backslash != 0;
  for (size_t i = carriage_return ? text.find(u'\r') : kNone; i != kNone;
       i = text.find(u'\r', i + 1)) {
    if (i + 1 == text.size() || text[i + 1] != u'\n') {
      out.lone_carriage_return = i;
      break;
    }
  }
  return out;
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
size_t typed_control_findings(std::u16string_view base, const Controls& in_base,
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

void whitespace_findings(std::u16string_view base, std::u16string_view text,
                         std::vector<TextFinding>* findings) {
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
  const Controls in_base = controls_of(base), in_text = controls_of(text);
  if (in_text.lone_carriage_return != kNone &&
      in_base.lone_carriage_return == kNone) {
    findings->push_back({Rule::kWhitespace,
                         ": a carriage return without a line break after "
                         "it, where the base has none",
                         in_text.lone_carriage_return});
  }
  // A `\n` typed for a line break is one finding, not also a line break
  // too few; typed beside one (`\\n` then a line break), it adds none.
  const size_t typed_breaks =
      in_text.backslash ? typed_control_findings(base, in_base, text, findings)
                        : 0;
  const size_t base_breaks = in_base.line_breaks, breaks = in_text.line_breaks;
  if (base_breaks != breaks && base_breaks != breaks + typed_breaks) {
    findings->push_back({Rule::kWhitespace,
                         ": " + std::to_string(breaks) + " line break" +
                             (breaks == 1 ? "" : "s") + " where the base has " +
                             std::to_string(base_breaks)});
  }
}

}  // namespace

std::string quoted_units(std::u16string_view units) {
  return quoted_key(utf16_to_utf8(units));
}

void compare_texts(std::u16string_view base, std::u16string_view translation,
                   std::vector<TextFinding>* findings) {
  if (base == translation) {
    if (holds_letter(translation)) {
      findings->push_back(
          {Rule::kUnchanged, ": the text is the base text itself"});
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
  placeholder_findings(base, translation, findings);
  markup_findings(base, translation, findings);
  whitespace_findings(base, translation, findings);
}

}  // namespace stblc
