// The message findings of compare_texts(), and the parts of a message
// that its placeholder rules read as texts of their own.
#include <algorithm>
#include <string>
#include <string_view>

#include "check/rules.h"
#include "diagnostic/diagnostic.h"
#include "message/message_format.h"
#include "message/plural.h"

namespace stblc {
namespace {

constexpr size_t kNone = std::u16string_view::npos;

bool is_space(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

size_t skip_space(std::u16string_view text, size_t i) {
  while (i < text.size() && is_space(text[i])) ++i;
  return i;
}

// An argument's name as is_message() takes it: program identifiers.
bool is_name_unit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         (c >= u'0' && c <= u'9') || c == u'_' || c >= 0x80;
}

bool is_complex(MessageArgType type) {
  return type == MessageArgType::kPlural ||
         type == MessageArgType::kSelectOrdinal ||
         type == MessageArgType::kSelect;
}

// Where each plural, selectordinal and select of a well-formed message
// starts and ends (its '{' and past its '}'), by its index in parse.uses;
// {kNone, kNone} for the other uses.
std::vector<std::pair<size_t, size_t>> complex_spans(
    std::u16string_view text, const MessageParse& parse) {
  std::vector<std::pair<size_t, size_t>> spans(parse.uses.size(),
                                               {kNone, kNone});
  for (size_t i = 0; i < parse.uses.size(); ++i) {
    if (is_complex(parse.uses[i].type)) {
      spans[i] = {parse.uses[i].offset, parse.uses[i].offset + 1};
    }
  }
  // A use ends at the '}' after its last variant's.
  for (const MessageVariant& v : parse.variants) {
    size_t end = skip_space(text, v.text_offset + v.text.size() + 1);
    if (end < text.size() && text[end] == u'}') ++end;
    spans[v.use].second = std::min(end, text.size());
  }
  return spans;
}

// The units [begin, end) of text less the plurals, selectordinals and
// selects that lie in them (nested ones go with their outermost).
MessagePart part_of(std::u16string_view text, size_t begin, size_t end,
                    const std::vector<std::pair<size_t, size_t>>& spans) {
  MessagePart part;
  size_t at = begin;
  const auto run = [&](size_t from, size_t to) {
    if (to > from || part.from.empty()) {
      part.from.emplace_back(part.text.size(), from);
      part.text.append(text.substr(from, to - from));
    }
  };
  for (const auto& [span_begin, span_end] : spans) {
    if (span_begin == kNone || span_begin < at || span_end > end) continue;
    run(at, span_begin);
    at = span_end;
  }
  run(at, end);
  return part;
}

// The index in uses of the use of the same name and type as theirs[which],
// counted in order: the second plural of `n` is matched with the second.
size_t matching_use(const std::vector<MessageArgUse>& theirs, size_t which,
                    const std::vector<MessageArgUse>& ours) {
  const MessageArgUse& use = theirs[which];
  size_t nth = 0;
  for (size_t i = 0; i < which; ++i) {
    nth += theirs[i].type == use.type && theirs[i].name == use.name;
  }
  for (size_t i = 0; i < ours.size(); ++i) {
    if (ours[i].type != use.type || ours[i].name != use.name) continue;
    if (nth-- == 0) return i;
  }
  return kNone;
}

std::string categories_text(unsigned mask) {
  std::string out;
  int count = 0;
  for (int c = 0; c < kPluralCategories; ++c) {
    if (!(mask & 1u << c)) continue;
    out += (count++ ? ", '" : "'") +
           std::string(plural_category_name(static_cast<PluralCategory>(c))) +
           "'";
  }
  return (count == 1 ? "the category " : "the categories ") + out;
}

void category_findings(const MessageParse& parse, MessageLocale* locale,
                       std::vector<TextFinding>* findings) {
  for (const MessageArgUse& use : parse.uses) {
    const bool ordinal = use.type == MessageArgType::kSelectOrdinal;
    if (use.type != MessageArgType::kPlural && !ordinal) continue;
    if (!locale->rules) {
      locale->unchecked = true;
      continue;
    }
    const unsigned needed = ordinal ? ordinal_categories(locale->rules)
                                    : cardinal_categories(locale->rules);
    const std::string what =
        std::string(ordinal ? "selectordinal " : "plural ") +
        quoted_units(use.name);
    const std::string where = "locale " + quoted(locale->name);
    if (const unsigned lacking = needed & ~use.categories) {
      findings->push_back({Rule::kMessageError,
                           ": " + what + " lacks " + categories_text(lacking) +
                               " that " + where + " needs",
                           use.offset});
    }
    if (const unsigned unused = use.categories & ~needed) {
      findings->push_back({Rule::kMessageWarning,
                           ": " + what + " has " + categories_text(unused) +
                               ", which " + where + " never uses",
                           use.offset});
    }
  }
}

// The kinds of argument a text uses a name as, as a mask: plain and number
// are one kind (both take the value as given; the placeholder rules compare
// the type after the comma).
unsigned kind_of(MessageArgType type) {
  switch (type) {
    case MessageArgType::kPlain:
    case MessageArgType::kNumber:
      return 1;
    case MessageArgType::kPlural:
      return 2;
    case MessageArgType::kSelectOrdinal:
      return 4;
    case MessageArgType::kSelect:
      return 8;
  }
  return 1;
}

std::string kinds_text(unsigned mask) {
  static const char* const kNames[] = {"a value", "a plural", "a selectordinal",
                                       "a select"};
  std::string out;
  for (int k = 0; k < 4; ++k) {
    if (!(mask & 1u << k)) continue;
    out += (out.empty() ? "" : " and ") + std::string(kNames[k]);
  }
  return out;
}

void argument_findings(const MessageParse& base, const MessageParse& text,
                       std::vector<TextFinding>* findings) {
  struct Name {
    std::u16string_view name;
    unsigned in_base = 0, in_text = 0;
    size_t at = 0;  // its first use in the translation
  };
  std::vector<Name> names;
  const auto entry = [&names](std::u16string_view name) -> Name& {
    for (Name& n : names) {
      if (n.name == name) return n;
    }
    names.push_back({name});
    return names.back();
  };
  for (const MessageArgUse& use : base.uses) {
    entry(use.name).in_base |= kind_of(use.type);
  }
  for (const MessageArgUse& use : text.uses) {
    Name& n = entry(use.name);
    if (!n.in_text) n.at = use.offset;
    n.in_text |= kind_of(use.type);
  }
  for (Name& n : names) {
    // `{n}` in a variant of n's plural writes the number, as `#` does.
    for (unsigned* kinds : {&n.in_base, &n.in_text}) {
      if (*kinds & ~1u) *kinds &= ~1u;
    }
    const std::string name = quoted_units(n.name);
    if (!n.in_text) {
      findings->push_back(
          {Rule::kMessageError,
           ": the base's argument " + name + " is not in the translation"});
    } else if (!n.in_base) {
      findings->push_back({Rule::kMessageError,
                           ": argument " + name + " is not in the base text",
                           n.at});
    } else if (n.in_base != n.in_text) {
      findings->push_back({Rule::kMessageError,
                           ": argument " + name + " is " +
                               kinds_text(n.in_text) + " here and " +
                               kinds_text(n.in_base) + " in the base",
                           n.at});
    }
  }
}

}  // namespace

size_t MessagePart::in_message(size_t at) const {
  if (from.empty()) return at;
  auto it =
      std::upper_bound(from.begin(), from.end(), at,
                       [](size_t value, const std::pair<size_t, size_t>& run) {
                         return value < run.first;
                       });
  if (it != from.begin()) --it;
  return it->second + (at - it->first);
}

bool is_message(std::u16string_view text) {
  static constexpr std::u16string_view kTypes[] = {u"plural", u"selectordinal",
                                                   u"select"};
  for (size_t i = text.find(u'{'); i != kNone; i = text.find(u'{', i + 1)) {
    size_t j = skip_space(text, i + 1);
    const size_t name = j;
    while (j < text.size() && is_name_unit(text[j])) ++j;
    if (j == name) continue;
    j = skip_space(text, j);
    if (j == text.size() || text[j] != u',') continue;
    j = skip_space(text, j + 1);
    for (std::u16string_view type : kTypes) {
      if (text.substr(j, type.size()) != type) continue;
      const size_t after = skip_space(text, j + type.size());
      if (after < text.size() && (text[after] == u',' || text[after] == u'}')) {
        return true;
      }
    }
  }
  return false;
}

void message_findings(std::u16string_view base, std::u16string_view translation,
                      MessageLocale* locale,
                      std::vector<TextFinding>* findings) {
  const bool same = base == translation;
  const MessageParse in_base = check_message(base);
  // The base's own fault, where it is a message, told in its text; a text
  // the same as the base's told once, as the translation's.
  if (!in_base.ok() && is_message(base)) {
    findings->push_back({Rule::kMessageError,
                         std::string(same ? ": the text" : ": the base text") +
                             " is not a valid message: " +
                             std::string(message_error_text(in_base.error)),
                         in_base.offset, !same});
  }
  // A text left as the base's is not translated (the unchanged check):
  // its categories are the base language's.
  if (same) return;
  const MessageParse in_text = check_message(translation);
  if (!in_text.ok()) {
    findings->push_back({Rule::kMessageError,
                         ": the text is not a valid message: " +
                             std::string(message_error_text(in_text.error)),
                         in_text.offset});
    return;
  }
  if (locale) category_findings(in_text, locale, findings);
  if (in_base.ok()) argument_findings(in_base, in_text, findings);
}

MessageReading message_parts(
    std::u16string_view base, std::u16string_view translation,
    std::vector<std::pair<MessagePart, MessagePart>>* parts) {
  if (!is_message(base)) return MessageReading::kWhole;
  const MessageParse in_base = check_message(base);
  const MessageParse in_text = check_message(translation);
  if (!in_base.ok() || !in_text.ok()) return MessageReading::kNone;
  const auto base_spans = complex_spans(base, in_base);
  const auto text_spans = complex_spans(translation, in_text);
  parts->emplace_back(part_of(base, 0, base.size(), base_spans),
                      part_of(translation, 0, translation.size(), text_spans));
  for (const MessageVariant& v : in_text.variants) {
    const size_t use = matching_use(in_text.uses, v.use, in_base.uses);
    if (use == kNone) continue;  // a finding of the arguments
    const MessageVariant* match = nullptr;
    for (const MessageVariant& b : in_base.variants) {
      if (b.use != use) continue;
      if (b.keyword == v.keyword) {
        match = &b;
        break;
      }
      if (b.keyword == u"other") match = &b;
    }
    if (!match) continue;  // a select of the base without `other`
    parts->emplace_back(
        part_of(base, match->text_offset,
                match->text_offset + match->text.size(), base_spans),
        part_of(translation, v.text_offset, v.text_offset + v.text.size(),
                text_spans));
  }
  return MessageReading::kParts;
}

}  // namespace stblc
