#include "check/placeholders.h"

#include <algorithm>
#include <cassert>
#include <map>

namespace stblc {
namespace {

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_small(char16_t c) { return c >= u'a' && c <= u'z'; }
bool is_letter(char16_t c) { return is_small(c) || (c >= u'A' && c <= u'Z'); }
bool in(char16_t c, std::u16string_view set) {
  return set.find(c) != std::u16string_view::npos;
}
bool small_at(std::u16string_view text, size_t i) {
  return i < text.size() && is_small(text[i]);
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

constexpr std::u16string_view kLengths[] = {u"hh", u"ll", u"h", u"l", u"L",
                                            u"q",  u"j",  u"z", u"Z", u"t"};

// The printf conversion at text[i] == '%' (not "%%"): its length, with its
// arguments appended to out (positions of plain forms left 0, those that
// take no argument -1); 0 if none starts there.
size_t printf_at(std::u16string_view text, size_t i,
                 std::vector<Placeholder>* out, bool words_are_text = false) {
  size_t j = i + 1;
  Placeholder conversion{
      PlaceholderSyntax::kPrintf, u"", 0, 0, false, u"", "", "", false};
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
  const size_t flags_from = j;
  while (j < text.size() && in(text[j], u"-+#0'")) ++j;
  const std::u16string_view flags = text.substr(flags_from, j - flags_from);
  std::vector<Placeholder> stars;
  auto take_star = [&] {
    bool positional = false;
    const int position = star_at(text, &j, &positional);
    stars.push_back(Placeholder{PlaceholderSyntax::kPrintf, u"*", 0, position,
                                positional, u"", "int", "", false});
  };
  bool width = false;
  if (j < text.size() && text[j] == u'*') {
    take_star();
    width = true;
  } else {
    const size_t from = j;
    if (digits_at(text, &j) < 0) return 0;
    width = j > from;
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
  for (std::u16string_view modifier : kLengths) {
    if (text.substr(j).starts_with(modifier)) {
      for (char16_t c : modifier) length.push_back(static_cast<char>(c));
      j += modifier.size();
      break;
    }
  }
  if (j >= text.size() || !is_letter(text[j])) return 0;
  const char letter = static_cast<char>(text[j]);
  // Text that only looks like a conversion: "%-encoding" (a '-' flag
  // without a width: no printf format of the installed catalogs writes
  // one), "%time" (the rare length modifier 't' before a word), and where
  // the base writes such words, "%aika" (a bare conversion letter
  // starting a word of four small letters or more; elsewhere "%snumbers"
  // and "%ubitový" are conversions before a word).
  const bool bare = j == i + 1;
  if ((flags == u"-" && !width) ||
      (small_at(text, j + 1) &&
       (length == "t" || (words_are_text && bare && small_at(text, j + 2) &&
                          small_at(text, j + 3))))) {
    return 0;
  }
  const bool standard = in(text[j], u"diouxXeEfFgGaAcspnCSm");
  // A program's own letter running on into a word is text: "%MEM", "%.PRECf".
  if (!standard && j + 1 < text.size() && is_letter(text[j + 1])) return 0;
  std::string type;
  if (standard) {
    type = length + letter;
    switch (letter) {
      case 'i':
        type.back() = 'd';
        break;
      case 'X':
      case 'F':
      case 'E':
      case 'G':
      case 'A':
        type.back() = static_cast<char>(letter - 'A' + 'a');
        break;
      case 'C':  // the wide forms of %c and %s
      case 'S':
        type = "l" + std::string(1, static_cast<char>(letter - 'A' + 'a'));
        break;
    }
    // %pA, %pB: a program's own conversions.
    if (letter == 'p' && length.empty() && j + 1 < text.size() &&
        text[j + 1] >= u'A' && text[j + 1] <= u'Z') {
      type = "p" + std::string(1, static_cast<char>(text[++j]));
      conversion.own = true;
    }
  } else {
    type = length + letter;
    conversion.own = true;
  }
  if (letter == 'm' && length.empty()) conversion.position = -1;
  if (conversion.own && !conversion.positional) conversion.position = -1;
  // The flags that change what this conversion prints.
  const bool numeric = in(text[j], u"diouxXeEfFgGaA") && !conversion.own;
  const bool is_signed = in(text[j], u"dieEfFgGaA") && !conversion.own;
  if (in(u'#', flags) && numeric && letter != 'd' && letter != 'i' &&
      letter != 'u') {
    conversion.flags += '#';
  }
  if (in(u'+', flags) && is_signed) conversion.flags += '+';
  if (width && in(u'0', flags) && numeric && !in(u'-', flags)) {
    conversion.flags += '0';
  }
  if (width && in(u'-', flags)) conversion.flags += '-';
  conversion.type = type;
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
                             false, u"", type, "", false});
  return j - i;
}

bool is_name_unit(char16_t c) {
  return is_letter(c) || is_digit(c) || c == u'_' || c == u'.';
}

// The types a brace placeholder may name after its ','.
constexpr std::u16string_view kBraceTypes[] = {
    u"number",        u"date",   u"time",     u"choice",  u"plural",
    u"selectordinal", u"select", u"spellout", u"ordinal", u"duration"};

// The brace placeholder at text[i] == '{': a name (an identifier of
// letters, digits, '_' or '.' not starting with a digit, or a number),
// then '}', or ',' and a type of kBraceTypes and up to its '}' (nested
// braces included: {n, plural, one {# file} other {# files}}). It stands
// alone: neither after a letter, digit, '$' or '\', nor followed by a
// letter or digit.
size_t brace_at(std::u16string_view text, size_t i,
                std::vector<Placeholder>* out) {
  if (i > 0 && (is_letter(text[i - 1]) || is_digit(text[i - 1]) ||
                text[i - 1] == u'$' || text[i - 1] == u'\\')) {
    return 0;
  }
  size_t j = i + 1;
  while (j < text.size() && is_name_unit(text[j])) ++j;
  if (j == i + 1 || j >= text.size()) return 0;
  const std::u16string_view name = text.substr(i + 1, j - i - 1);
  // A number, or an identifier; one in capitals is a command line's
  // metavariable ("{INTEGER}"), text.
  const bool number = std::all_of(name.begin(), name.end(), is_digit);
  const bool capitals = name.size() > 1 &&
                        std::none_of(name.begin(), name.end(), is_small) &&
                        std::any_of(name.begin(), name.end(), is_letter);
  if (!number && (is_digit(name.front()) || name.front() == u'.' || capitals)) {
    return 0;
  }
  std::string type;
  if (text[j] == u',') {
    ++j;
    while (j < text.size() && text[j] == u' ') ++j;
    std::u16string_view word;
    for (std::u16string_view t : kBraceTypes) {
      if (text.substr(j).starts_with(t)) {
        word = t;
        break;
      }
    }
    j += word.size();
    if (word.empty() || j >= text.size() || !in(text[j], u" ,}")) return 0;
    for (char16_t c : word) type.push_back(static_cast<char>(c));
    const bool nested = word == u"plural" || word == u"select" ||
                        word == u"selectordinal" || word == u"choice";
    int depth = 0;
    for (; j < text.size(); ++j) {
      if (text[j] == u'{') {
        if (!nested) return 0;
        ++depth;
      } else if (text[j] == u'}') {
        if (depth == 0) break;
        --depth;
      } else if (!nested && text[j] != u' ') {
        // A style such as {0,number,integer} is part of the type; the
        // choices of a plural are the translator's.
        type.push_back(static_cast<char>(text[j] & 0x7F));
      }
    }
    if (j >= text.size()) return 0;
    if (type.size() > word.size() && type[word.size()] != ',') return 0;
  } else if (text[j] != u'}') {
    return 0;
  }
  if (j + 1 < text.size() &&
      (is_letter(text[j + 1]) || is_digit(text[j + 1]))) {
    return 0;
  }
  out->push_back(Placeholder{PlaceholderSyntax::kBraces,
                             std::u16string(text.substr(i, j + 1 - i)), i, 0,
                             false, std::u16string(name), type, "", false});
  return j + 1 - i;
}

// Whether the '%' at text[i] starts a printf integer conversion with a
// length modifier (%lu, %zd, %lld): a printf form, no date.
bool length_modified(std::u16string_view text, size_t i) {
  size_t j = i + 1;
  while (j < text.size() && (in(text[j], u"-+#0'.") || is_digit(text[j]))) {
    ++j;
  }
  for (std::u16string_view modifier : kLengths) {
    if (text.substr(j).starts_with(modifier)) {
      j += modifier.size();
      return j < text.size() && in(text[j], u"diouxXn");
    }
  }
  return false;
}

// The number of literal "%%" in text, read as find_placeholders() does.
size_t literal_percents(std::u16string_view text) {
  size_t n = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == u'%' && text[i + 1] == u'%') {
      ++n;
      ++i;
    }
  }
  return n;
}

// The date conversion at text[i] == '%' (not "%%"): its length, 0 if none
// starts there; *dates_only set when it is one that printf lacks.
size_t strftime_at(std::u16string_view text, size_t i, bool* dates_only) {
  size_t j = i + 1;
  bool glibc_flag = false;
  while (j < text.size() && in(text[j], u"-_0^#")) {
    glibc_flag |= text[j] == u'_' || text[j] == u'^';
    ++j;
  }
  while (j < text.size() && is_digit(text[j])) ++j;
  bool modified = false;
  if (j + 1 < text.size() && (text[j] == u'E' || text[j] == u'O') &&
      is_letter(text[j + 1])) {
    modified = true;
    ++j;
  }
  if (j >= text.size() ||
      !in(text[j], u"aAbBcCdDeFgGhHIjklmMnpPrRsStTuUVwWxXyYzZ+")) {
    return 0;
  }
  *dates_only = modified || glibc_flag || in(text[j], u"bhjklMyYz");
  return j + 1 - i;
}

}  // namespace

namespace {

// find_placeholders(), with "%word" text where words_are_text.
std::vector<Placeholder> find_in(std::u16string_view text, unsigned syntaxes,
                                 bool words_are_text) {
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
      if (printf) used = printf_at(text, i, &out, words_are_text);
      for (size_t k = before; k < out.size(); ++k) {
        if (out[k].position < 0) {
          out[k].position = 0;
        } else if (!out[k].positional) {
          out[k].position = next_position++;
        }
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

// Whether text writes a '%' before a word that is no conversion ("%time",
// "Invalid %-encoding"): its translation may too.
bool writes_percent_words(std::u16string_view text) {
  std::vector<Placeholder> scratch;
  for (size_t i = text.find(u'%'); i != std::u16string_view::npos;
       i = text.find(u'%', i + 1)) {
    if (i + 1 < text.size() && text[i + 1] == u'%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < text.size() && in(text[j], u"-+#0'")) ++j;
    if (small_at(text, j) && small_at(text, j + 1) &&
        !printf_at(text, i, &scratch)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<Placeholder> find_placeholders(std::u16string_view text,
                                           unsigned syntaxes) {
  return find_in(text, syntaxes, false);
}

unsigned syntaxes_of(const std::vector<Placeholder>& placeholders) {
  unsigned mask = 0;
  for (const Placeholder& p : placeholders) mask |= unsigned(p.syntax);
  return mask;
}

bool reads_as_strftime(std::u16string_view text) {
  bool any = false, dates_only = false;
  for (size_t i = text.find(u'%'); i != std::u16string_view::npos;
       i = text.find(u'%', i)) {
    if (i + 1 < text.size() && text[i + 1] == u'%') {
      i += 2;
      continue;
    }
    bool only = false;
    const size_t used = strftime_at(text, i, &only);
    if (!used) return false;
    // %s and %u, and forms with a length modifier (%lu, %zd), are
    // printf's: texts that hold them are printf formats.
    const char16_t letter = text[i + used - 1];
    if (letter == u's' || letter == u'u' || length_modified(text, i)) {
      return false;
    }
    any = true;
    dates_only |= only;
    i += used;
  }
  return any && dates_only;
}

namespace {

// The first positional and the first plain printf form that takes an
// argument, where a text holds both.
bool mixes(const std::vector<Placeholder>& placeholders,
           const Placeholder** positional, const Placeholder** plain) {
  *positional = *plain = nullptr;
  for (const Placeholder& p : placeholders) {
    if (p.syntax != PlaceholderSyntax::kPrintf || p.position == 0) continue;
    const Placeholder*& first = p.positional ? *positional : *plain;
    if (!first) first = &p;
  }
  return *positional && *plain;
}

// Plain printf forms numbered again, a program's own conversions taking an
// argument each as the standard ones do: as a translator reads them who
// numbers "%P: %s" as "%1$P: %2$s".
void number_own_too(std::vector<Placeholder>* placeholders) {
  int next = 1;
  for (Placeholder& p : *placeholders) {
    if (p.syntax != PlaceholderSyntax::kPrintf || p.positional) continue;
    if (p.position > 0 || p.own) p.position = next++;
  }
}

// Reports each placeholder of either text once: a '*' and its conversion
// stand at one place, and "%*d" for "%d" is one finding, not two.
class Reporter {
 public:
  explicit Reporter(std::vector<PlaceholderDifference>* out) : out_(out) {}
  void add(PlaceholderChange change, const Placeholder* translation,
           const Placeholder* base) {
    const bool new_translation =
        translation && tell(&told_translation_, translation->at);
    const bool new_base = base && tell(&told_base_, base->at);
    if (!new_translation && !new_base) return;
    out_->push_back(
        {change, translation ? translation->written : u"",
         base ? base->written : u"",
         translation ? translation->at : std::u16string_view::npos});
  }

 private:
  std::vector<PlaceholderDifference>* out_;
  // Few per text: a search beats a tree's allocations.
  static bool tell(std::vector<size_t>* told, size_t at) {
    if (std::find(told->begin(), told->end(), at) != told->end()) return false;
    told->push_back(at);
    return true;
  }
  std::vector<size_t> told_translation_, told_base_;
};

// printf arguments compared by position: each position's first
// placeholder stands for it. Conversions that take no argument (%m, a
// program's own) as a multiset of their types; a translation's own
// conversions only where the base has some.
void compare_printf(const std::vector<Placeholder>& base,
                    const std::vector<Placeholder>& translation,
                    std::vector<PlaceholderDifference>* out) {
  Reporter reporter(out);
  std::map<int, const Placeholder*> in_base, in_translation;
  std::multimap<std::string, const Placeholder*> base_bare;
  bool base_own = false;
  for (const Placeholder& p : base) {
    if (p.syntax != PlaceholderSyntax::kPrintf) continue;
    base_own |= p.own;
    if (p.position > 0) {
      in_base.try_emplace(p.position, &p);
    } else {
      base_bare.emplace(p.type, &p);
    }
  }
  std::vector<const Placeholder*> added_bare;
  for (const Placeholder& p : translation) {
    if (p.syntax != PlaceholderSyntax::kPrintf) continue;
    if (p.own && !base_own) continue;
    if (p.position == 0) {
      const auto it = base_bare.find(p.type);
      if (it != base_bare.end()) {
        base_bare.erase(it);
      } else if (p.own) {
        added_bare.push_back(&p);
      }
      continue;
    }
    if (!in_translation.try_emplace(p.position, &p).second) continue;
    const auto it = in_base.find(p.position);
    if (it == in_base.end()) {
      reporter.add(PlaceholderChange::kAdded, &p, nullptr);
    } else if (it->second->type != p.type) {
      reporter.add(PlaceholderChange::kRetyped, &p, it->second);
    } else if (it->second->flags != p.flags) {
      reporter.add(PlaceholderChange::kReflagged, &p, it->second);
    }
  }
  for (const auto& [position, p] : in_base) {
    if (!in_translation.count(position)) {
      reporter.add(PlaceholderChange::kDropped, nullptr, p);
    }
  }
  // An own conversion written in another case ("%b" for "%B") is one
  // retyped, not one added and one dropped.
  for (const Placeholder* p : added_bare) {
    const auto other = std::find_if(
        base_bare.begin(), base_bare.end(), [&](const auto& entry) {
          const Placeholder* b = entry.second;
          return b->own && b->type.size() == p->type.size() &&
                 std::equal(
                     b->type.begin(), b->type.end(), p->type.begin(),
                     [](char x, char y) { return (x | 0x20) == (y | 0x20); });
        });
    if (other != base_bare.end()) {
      reporter.add(PlaceholderChange::kRetyped, p, other->second);
      base_bare.erase(other);
    } else {
      reporter.add(PlaceholderChange::kAdded, p, nullptr);
    }
  }
  std::vector<const Placeholder*> dropped;
  for (const auto& [type, p] : base_bare) dropped.push_back(p);
  std::sort(
      dropped.begin(), dropped.end(),
      [](const Placeholder* a, const Placeholder* b) { return a->at < b->at; });
  for (const Placeholder* p : dropped) {
    reporter.add(PlaceholderChange::kDropped, nullptr, p);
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

// The translation of a date format: its '%' forms that are no date
// conversion but read as printf's.
void compare_dates(std::u16string_view translation,
                   std::vector<PlaceholderDifference>* out) {
  std::vector<Placeholder> conversion;
  for (size_t i = translation.find(u'%'); i != std::u16string_view::npos;
       i = translation.find(u'%', i)) {
    if (i + 1 < translation.size() && translation[i + 1] == u'%') {
      i += 2;
      continue;
    }
    bool only = false;
    size_t used = length_modified(translation, i)
                      ? 0
                      : strftime_at(translation, i, &only);
    conversion.clear();
    const size_t as_printf = printf_at(translation, i, &conversion);
    if (!used && as_printf) {
      out->push_back({PlaceholderChange::kNotDate,
                      std::u16string(translation.substr(i, as_printf)), u"",
                      i});
      used = as_printf;
    }
    i += used ? used : 1;
  }
}

}  // namespace

std::vector<PlaceholderDifference> compare_placeholders(
    std::u16string_view base, std::u16string_view translation) {
  std::vector<PlaceholderDifference> out;
  const bool date = reads_as_strftime(base);
  // Both texts read alike, so that a text compared with itself agrees.
  const bool words_are_text = writes_percent_words(base);
  std::vector<Placeholder> in_base =
      date ? std::vector<Placeholder>()
           : find_in(base, kAllSyntaxes, words_are_text);
  // printf always; the others where the base has them.
  const unsigned syntaxes =
      syntaxes_of(in_base) | unsigned(PlaceholderSyntax::kPrintf);
  if (date) {
    compare_dates(translation, &out);
  } else {
    std::vector<Placeholder> in_translation =
        find_in(translation, syntaxes, words_are_text);
    const Placeholder *positional, *plain;
    if (mixes(in_translation, &positional, &plain)) {
      out.push_back({PlaceholderChange::kMixed, positional->written,
                     plain->written, positional->at});
    } else if (!mixes(in_base, &positional, &plain)) {
      // A translation that numbers a program's own conversions counts
      // them as arguments: the base's are counted so too.
      const bool own_numbered = std::any_of(
          in_translation.begin(), in_translation.end(),
          [](const Placeholder& p) { return p.own && p.positional; });
      if (own_numbered) number_own_too(&in_base);
      compare_printf(in_base, in_translation, &out);
    }
    compare_multiset(PlaceholderSyntax::kBraces, in_base, in_translation, &out);
    compare_multiset(PlaceholderSyntax::kNumbered, in_base, in_translation,
                     &out);
  }
  if (literal_percents(translation) < literal_percents(base)) {
    out.push_back({PlaceholderChange::kLiteralDropped, u"", u"%%"});
  }
  return out;
}

}  // namespace stblc
