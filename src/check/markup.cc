#include "check/markup.h"

#include <algorithm>
#include <map>
#include <set>

namespace stblc {
namespace {

bool is_letter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool is_white(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool is_name_end(char16_t c) {
  return is_white(c) || c == u'=' || c == u'/' || c == u'>';
}

char16_t folded(char16_t c) {
  return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
}

std::u16string folded(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = folded(c);
  return out;
}

// Tag names that are markup without being closed, in small letters: HTML's
// inline and block tags and the rich-text tags of game texts. Names that
// help texts use as metavariables (`<code>`, `<label>`, `<name>`, `<var>`,
// `<size>`, `<mark>`) are not here: those count when closed, or with an
// attribute (kNamesWithAttribute).
constexpr std::u16string_view kMarkupNames[] = {
    u"b",         u"big",       u"blockquote", u"br",      u"center",
    u"del",       u"div",       u"em",         u"h1",      u"h2",
    u"h3",        u"h4",        u"h5",         u"h6",      u"hr",
    u"i",         u"ins",       u"kbd",        u"li",      u"nobr",
    u"ol",        u"p",         u"pre",        u"s",       u"small",
    u"span",      u"strike",    u"strong",     u"sub",     u"sup",
    u"tt",        u"u",         u"ul",         u"sprite",  u"uppercase",
    u"lowercase", u"smallcaps", u"noparse",    u"voffset", u"cspace"};

// Names that are markup with an attribute (`<color=#F00>`, `<a href=...>`,
// `<size=12>`): without one they are as likely a metavariable (`<size>`).
constexpr std::u16string_view kNamesWithAttribute[] = {
    u"a",      u"align", u"alpha", u"color", u"font", u"img",
    u"indent", u"link",  u"size",  u"style", u"width"};

template <size_t n>
bool listed(std::u16string_view name, const std::u16string_view (&names)[n]) {
  return std::find(names, names + n, name) != names + n;
}

struct Tag {
  std::u16string_view written;  // '<' to '>'
  std::u16string name;          // folded to small letters
  bool closing = false;         // </name>, nothing but white space after
  bool self_closing = false;    // <name/>, <name attr/>
  bool attribute = false;       // <name=value>, <name key=value>
};

std::vector<Tag> scan_tags(std::u16string_view text) {
  std::vector<Tag> tags;
  for (size_t i = text.find(u'<'); i != std::u16string_view::npos;
       i = text.find(u'<', i + 1)) {
    size_t j = i + 1;
    const bool closing = j < text.size() && text[j] == u'/';
    if (closing) ++j;
    if (j >= text.size() || !is_letter(text[j])) continue;
    const size_t name_at = j;
    // The letter, up to 64 units, and the closing '>'.
    const size_t limit = std::min(text.size(), j + 66);
    while (j < limit && text[j] != u'<' && text[j] != u'>') ++j;
    if (j >= limit || text[j] != u'>') continue;
    Tag tag;
    tag.written = text.substr(i, j + 1 - i);
    size_t name_end = name_at;
    while (!is_name_end(text[name_end])) ++name_end;
    tag.name = folded(text.substr(name_at, name_end - name_at));
    tag.closing = closing;
    tag.self_closing = !closing && text[j - 1] == u'/';
    const std::u16string_view rest = text.substr(name_end, j - name_end);
    tag.attribute = rest.find(u'=') != std::u16string_view::npos;
    i = j;
    // `</a/b/c>` is a path written as a metavariable, not a closing tag.
    if (closing && !std::all_of(rest.begin(), rest.end(), is_white)) continue;
    tags.push_back(std::move(tag));
  }
  return tags;
}

void add_names(const std::vector<Tag>& tags, bool closing_only,
               std::set<std::u16string>* out) {
  for (const Tag& tag : tags) {
    if (tag.closing || !closing_only) out->insert(tag.name);
  }
}

// `closed`: the names either text closes; `in_base`: the names of the
// base's tags. A known name counts where the base has a tag of that name,
// so that a translation's `<del>` (Danish for "part") beside a base
// without one is text.
bool is_markup(const Tag& tag, const std::set<std::u16string>& closed,
               const std::set<std::u16string>& in_base) {
  // An address (`<https://example.org/>`, `<mailto:x@example.org>`).
  if (tag.name.find(u':') != std::u16string::npos) return false;
  if (tag.closing || tag.self_closing || closed.count(tag.name) > 0) {
    return true;
  }
  return in_base.count(tag.name) > 0 &&
         (listed(tag.name, kMarkupNames) ||
          (tag.attribute && listed(tag.name, kNamesWithAttribute)));
}

// A tag as the multisets compare it: the name folded; in what follows,
// white space before "/>" dropped (`<br />` is `<br/>`), single quotes as
// double ones (`<a href='x'>` is `<a href="x">`), and printf positions
// dropped (`%1$s` is `%s`: the placeholder check compares those).
std::u16string compared_form(const Tag& tag) {
  const size_t name_at = tag.closing ? 2 : 1;
  std::u16string out(tag.written.substr(0, name_at));
  out += tag.name;
  const std::u16string_view rest =
      tag.written.substr(name_at + tag.name.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    const char16_t c = rest[i];
    if (tag.self_closing && is_white(c) &&
        std::all_of(rest.begin() + i, rest.end() - 2, is_white)) {
      break;
    }
    out += c == u'\'' ? u'"' : c;
    if (c == u'%') {
      size_t j = i + 1;
      while (j < rest.size() && rest[j] >= u'0' && rest[j] <= u'9') ++j;
      if (j > i + 1 && j < rest.size() && rest[j] == u'$') i = j;
    }
  }
  if (tag.self_closing && out.back() != u'>') out += u"/>";
  return out;
}

// Markup tags in one text and not the other, as "'<b>' is missing, ...".
std::string markup_difference(std::u16string_view base,
                              std::u16string_view translation) {
  const std::vector<Tag> base_tags = scan_tags(base);
  const std::vector<Tag> tags = scan_tags(translation);
  std::set<std::u16string> closed, in_base;
  add_names(base_tags, true, &closed);
  add_names(tags, true, &closed);
  add_names(base_tags, false, &in_base);
  // Counted by compared form; shown as first written.
  std::map<std::u16string, std::pair<int, std::u16string_view>> count;
  const auto tally = [&](const std::vector<Tag>& of, int sign) {
    for (const Tag& tag : of) {
      if (!is_markup(tag, closed, in_base)) continue;
      auto [it, added] = count.try_emplace(compared_form(tag), 0, tag.written);
      it->second.first += sign;
    }
  };
  tally(base_tags, 1);
  tally(tags, -1);
  std::string out;
  size_t differing = 0;
  for (const auto& [form, counted] : count) {
    const auto& [n, written] = counted;
    if (n == 0) continue;
    if (++differing > 10) continue;  // the message stays one readable line
    if (!out.empty()) out += ", ";
    out += quoted_units(written) + (n > 0 ? " is missing" : " is added");
    const int times = n > 0 ? n : -n;
    if (times > 1) out += " (" + std::to_string(times) + " times)";
  }
  if (differing > 10) {
    out += " and " + std::to_string(differing - 10) + " more tags";
  }
  return out;
}

}  // namespace

std::vector<std::u16string> find_markup(std::u16string_view text) {
  const std::vector<Tag> tags = scan_tags(text);
  std::set<std::u16string> closed, names;
  add_names(tags, true, &closed);
  add_names(tags, false, &names);
  std::vector<std::u16string> out;
  for (const Tag& tag : tags) {
    if (is_markup(tag, closed, names)) out.emplace_back(tag.written);
  }
  return out;
}

void markup_findings(std::u16string_view base, std::u16string_view text,
                     std::vector<TextFinding>* findings) {
  if (base.find(u'<') == std::u16string_view::npos &&
      text.find(u'<') == std::u16string_view::npos) {
    return;
  }
  const std::string difference = markup_difference(base, text);
  if (!difference.empty()) {
    findings->push_back(
        {Rule::kMarkup, ": markup differs from the base: " + difference});
  }
}

}  // namespace stblc
