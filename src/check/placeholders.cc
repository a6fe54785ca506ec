#include "check/placeholders.h"

#include <algorithm>
#include <map>

namespace stblc {
namespace {

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_letter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool in(char16_t c, std::u16string_view set) {
  return set.find(c) != std::u16string_view::npos;
}

// Digits at text[*j], as a number up to 9999 (more digits: -1); *j moves
// past them. 0 when there are none.
int digits_at(std::u16string_view text, size_t* j) {
  int value = 0;
  size_t n = 0;
  while (*j < text.size() && is_digit(text[*j])) {
    if (++n > 4) value = -1;
    if (value >= 0) value = value * 10 + (text[*j] - u'0');
    ++*j;
  }
  return value;
}

// The argument a '*' at text[*j] takes: its position for '*N$' (with
// *positional set), else 0. *j moves past it.
int star_at(std::u16string_view text, size_t* j, bool* positional) {
  ++*j;  // the '*'
  size_t k = *j;
  const int position = digits_at(text, &k);
  if (position > 0 && k < text.size() && text[k] == u'$') {
    *j = k + 1;
    *positional = true;
    return position;
  }
  return 0;
}

// The printf conversion at text[i] == '%' (not "%%"): its length, with its
// arguments appended to out (positions of plain forms left 0); 0 if none
// starts there.
size_t printf_at(std::u16string_view text, size_t i,
                 std::vector<Placeholder>* out) {
  size_t j = i + 1;
  Placeholder conversion{PlaceholderSyntax::kPrintf, u"", 0, 0, false, u"", ""};
  {
    size_t k = j;
    const int position = digits_at(text, &k);
    if (position > 0 && k < text.size() && text[k] == u'$') {
      conversion.position = position;
      conversion.positional = true;
      j = k + 1;
    }
  }
  // Flags; not the space flag, so that "50% off" stays text.
  while (j < text.size() && in(text[j], u"-+#0'")) ++j;
  std::vector<Placeholder> stars;
  auto take_star = [&] {
    bool positional = false;
    const int position = star_at(text, &j, &positional);
    stars.push_back(Placeholder{PlaceholderSyntax::kPrintf, u"*", 0, position,
                                positional, u"", "int"});
  };
  if (j < text.size() && text[j] == u'*') {
    take_star();
  } else if (digits_at(text, &j) < 0) {
    return 0;
  }
  if (j < text.size() && text[j] == u'.') {
    ++j;
    if (j < text.size() && text[j] == u'*') {
      take_star();
    } else if (digits_at(text, &j) < 0) {
      return 0;
    }
  }
  std::string length;
  for (std::u16string_view modifier :
       {u"hh", u"ll", u"h", u"l", u"L", u"q", u"j", u"z", u"t"}) {
    if (text.substr(j).starts_with(modifier)) {
      for (char16_t c : modifier) length.push_back(static_cast<char>(c));
      j += modifier.size();
      break;
    }
  }
  if (j >= text.size() || !in(text[j], u"diuxXocsfFeEgGaAp")) return 0;
  char type = static_cast<char>(text[j]);
  switch (type) {
    case 'i':
      type = 'd';
      break;
    case 'X':
    case 'F':
    case 'E':
    case 'G':
    case 'A':
      type = static_cast<char>(type - 'A' + 'a');
      break;
  }
  conversion.type = length + type;
  conversion.written = std::u16string(text.substr(i, j + 1 - i));
  for (Placeholder& star : stars) {
    star.written = conversion.written;
    out->push_back(star);
  }
  out->push_back(conversion);
  return j + 1 - i;
}

// The numbered placeholder at text[i] == '%': %1 to %99, %L1 to %L99.
size_t numbered_at(std::u16string_view text, size_t i,
                   std::vector<Placeholder>* out) {
  size_t j = i + 1;
  std::string type;
  if (j < text.size() && text[j] == u'L') {
    type = "L";
    ++j;
  }
  if (j >= text.size() || text[j] < u'1' || text[j] > u'9') return 0;
  int number = text[j++] - u'0';
  if (j < text.size() && is_digit(text[j]))
    number = number * 10 + (text[j++] - u'0');
  out->push_back(Placeholder{PlaceholderSyntax::kNumbered,
                             std::u16string(text.substr(i, j - i)), i, number,
                             false, u"", type});
  return j - i;
}

// The brace placeholder at text[i] == '{': a name of letters, digits, '_'
// or '.', then '}' or ',' and a format without braces up to '}'.
size_t brace_at(std::u16string_view text, size_t i,
                std::vector<Placeholder>* out) {
  size_t j = i + 1;
  while (j < text.size() &&
         (is_letter(text[j]) || is_digit(text[j]) || in(text[j], u"_."))) {
    ++j;
  }
  if (j == i + 1 || j >= text.size()) return 0;
  const std::u16string name(text.substr(i + 1, j - i - 1));
  std::string type;
  if (text[j] == u',') {
    const size_t format = j + 1;
    while (j < text.size() && text[j] != u'}' && text[j] != u'{') ++j;
    if (j >= text.size() || text[j] != u'}') return 0;
    for (size_t k = format; k < j; ++k) {
      if (text[k] != u' ') type.push_back(static_cast<char>(text[k] & 0x7F));
    }
  } else if (text[j] != u'}') {
    return 0;
  }
  out->push_back(Placeholder{PlaceholderSyntax::kBraces,
                             std::u16string(text.substr(i, j + 1 - i)), i, 0,
                             false, name, type});
  return j + 1 - i;
}

}  // namespace

std::vector<Placeholder> find_placeholders(std::u16string_view text,
                                           unsigned syntaxes) {
  const bool printf = syntaxes & unsigned(PlaceholderSyntax::kPrintf);
  const bool numbered = syntaxes & unsigned(PlaceholderSyntax::kNumbered);
  const bool braces = syntaxes & unsigned(PlaceholderSyntax::kBraces);
  std::vector<Placeholder> out;
  int next_position = 1;  // of plain printf arguments
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    size_t used = 0;
    if (c == u'%' && (printf || numbered)) {
      if (i + 1 < text.size() && text[i + 1] == u'%') {
        i += 2;
        continue;
      }
      const size_t before = out.size();
      if (printf) used = printf_at(text, i, &out);
      for (size_t k = before; k < out.size(); ++k) {
        if (!out[k].positional) out[k].position = next_position++;
      }
      if (!used && numbered) used = numbered_at(text, i, &out);
      for (size_t k = before; k < out.size(); ++k) out[k].at = i;
    } else if (c == u'{' && braces) {
      if (i + 1 < text.size() && text[i + 1] == u'{') {
        i += 2;
        continue;
      }
      used = brace_at(text, i, &out);
      if (used) out.back().at = i;
    } else if (c == u'}' && braces && i + 1 < text.size() &&
               text[i + 1] == u'}') {
      used = 2;
    }
    i += used ? used : 1;
  }
  return out;
}

unsigned syntaxes_of(const std::vector<Placeholder>& placeholders) {
  unsigned mask = 0;
  for (const Placeholder& p : placeholders) mask |= unsigned(p.syntax);
  return mask;
}

namespace {

bool mixes(const std::vector<Placeholder>& placeholders) {
  bool positional = false, plain = false;
  for (const Placeholder& p : placeholders) {
    if (p.syntax != PlaceholderSyntax::kPrintf) continue;
    (p.positional ? positional : plain) = true;
  }
  return positional && plain;
}

// printf arguments compared by position: each position's first
// placeholder stands for it.
void compare_printf(const std::vector<Placeholder>& base,
                    const std::vector<Placeholder>& translation,
                    std::vector<PlaceholderDifference>* out) {
  std::map<int, const Placeholder*> in_base, in_translation;
  for (const Placeholder& p : base) {
    if (p.syntax == PlaceholderSyntax::kPrintf)
      in_base.try_emplace(p.position, &p);
  }
  for (const Placeholder& p : translation) {
    if (p.syntax != PlaceholderSyntax::kPrintf) continue;
    if (!in_translation.try_emplace(p.position, &p).second) continue;
    const auto it = in_base.find(p.position);
    if (it == in_base.end()) {
      out->push_back({PlaceholderChange::kAdded, p.written, u"", p.at});
    } else if (it->second->type != p.type) {
      out->push_back(
          {PlaceholderChange::kRetyped, p.written, it->second->written, p.at});
    }
  }
  for (const auto& [position, p] : in_base) {
    if (!in_translation.count(position)) {
      out->push_back({PlaceholderChange::kDropped, u"", p->written});
    }
  }
}

// Braces and numbered placeholders compared as multisets of names or
// numbers; the type of a name is that of its first use in the base.
void compare_multiset(PlaceholderSyntax syntax,
                      const std::vector<Placeholder>& base,
                      const std::vector<Placeholder>& translation,
                      std::vector<PlaceholderDifference>* out) {
  auto id = [](const Placeholder& p) {
    return p.syntax == PlaceholderSyntax::kBraces
               ? p.name
               : std::u16string(1, static_cast<char16_t>(p.position));
  };
  std::map<std::u16string, std::vector<const Placeholder*>> left;
  for (const Placeholder& p : base) {
    if (p.syntax == syntax) left[id(p)].push_back(&p);
  }
  std::map<std::u16string, const Placeholder*> first;
  for (const auto& [name, uses] : left) first[name] = uses.front();
  for (const Placeholder& p : translation) {
    if (p.syntax != syntax) continue;
    auto it = left.find(id(p));
    if (it == left.end()) {
      out->push_back({PlaceholderChange::kAdded, p.written, u"", p.at});
      continue;
    }
    const Placeholder* was = first[id(p)];
    if (was->type != p.type) {
      out->push_back(
          {PlaceholderChange::kRetyped, p.written, was->written, p.at});
    }
    if (it->second.empty()) {
      out->push_back({PlaceholderChange::kAdded, p.written, u"", p.at});
    } else {
      it->second.erase(it->second.begin());
    }
  }
  for (const auto& [name, uses] : left) {
    for (const Placeholder* p : uses) {
      out->push_back({PlaceholderChange::kDropped, u"", p->written});
    }
  }
}

}  // namespace

std::vector<PlaceholderDifference> compare_placeholders(
    std::u16string_view base, std::u16string_view translation) {
  std::vector<PlaceholderDifference> out;
  const std::vector<Placeholder> in_base = find_placeholders(base);
  const unsigned syntaxes = syntaxes_of(in_base);
  if (!syntaxes) return out;
  const std::vector<Placeholder> in_translation =
      find_placeholders(translation, syntaxes);
  if (syntaxes & unsigned(PlaceholderSyntax::kPrintf)) {
    if (mixes(in_translation)) {
      out.push_back({PlaceholderChange::kMixed, u"", u"", 0});
    } else if (!mixes(in_base)) {
      compare_printf(in_base, in_translation, &out);
    }
  }
  compare_multiset(PlaceholderSyntax::kBraces, in_base, in_translation, &out);
  compare_multiset(PlaceholderSyntax::kNumbered, in_base, in_translation, &out);
  return out;
}

}  // namespace stblc
