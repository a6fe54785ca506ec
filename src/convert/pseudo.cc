#include "convert/pseudo.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <vector>

#include "check/placeholders.h"
#include "diagnostic/diagnostic.h"
#include "message/message_format.h"

namespace stblc {
namespace {

// A byte that is not part of valid UTF-8 travels through the UTF-16 text
// as a lone low surrogate (U+DC80 + its value less 0x80, for bytes 0x80 to
// 0xFF), which no valid UTF-8 decodes to, and is written back as itself.
constexpr char16_t kRawByte = 0xDC00;

std::u16string to_utf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const auto at = [&](size_t k) {
      return i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k])
                                  : 0u;
    };
    const auto cont = [&](size_t k) { return (at(k) & 0xC0) == 0x80; };
    char32_t c = 0;
    size_t length = 0;
    if (b < 0x80) {
      c = b;
      length = 1;
    } else if (b >= 0xC2 && b <= 0xDF && cont(1)) {
      c = (b & 0x1Fu) << 6 | (at(1) & 0x3Fu);
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF && cont(1) && cont(2)) {
      c = (b & 0x0Fu) << 12 | (at(1) & 0x3Fu) << 6 | (at(2) & 0x3Fu);
      length = 3;
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) length = 0;
    } else if (b >= 0xF0 && b <= 0xF4 && cont(1) && cont(2) && cont(3)) {
      c = (b & 0x07u) << 18 | (at(1) & 0x3Fu) << 12 | (at(2) & 0x3Fu) << 6 |
          (at(3) & 0x3Fu);
      length = 4;
      if (c < 0x10000 || c > 0x10FFFF) length = 0;
    }
    if (length == 0) {
      out += static_cast<char16_t>(kRawByte + b);
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += length;
  }
  return out;
}

void append_utf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      append_utf8(
          0x10000 + ((char32_t{u} - 0xD800) << 10) + (text[i + 1] - 0xDC00),
          &out);
      ++i;
    } else if (u >= kRawByte + 0x80 && u <= kRawByte + 0xFF) {
      out += static_cast<char>(u - kRawByte);
    } else {
      append_utf8(u, &out);
    }
  }
  return out;
}

// The accented letter for each ASCII letter, A to Z then a to z: all in
// the Basic Multilingual Plane, so that a text's length in UTF-16 units
// does not change.
constexpr char16_t kAccented[52] = {
    u'Å', u'Ɓ', u'Ç', u'Ð', u'É', u'Ƒ', u'Ĝ', u'Ĥ', u'Î', u'Ĵ', u'Ķ',
    u'Ļ', u'Ṁ', u'Ñ', u'Ö', u'Þ', u'Ǫ', u'Ŕ', u'Š', u'Ţ', u'Û', u'Ṽ',
    u'Ŵ', u'Ẋ', u'Ý', u'Ž', u'á', u'ƀ', u'ç', u'ð', u'é', u'ƒ', u'ĝ',
    u'ĥ', u'î', u'ĵ', u'ķ', u'ļ', u'ɱ', u'ñ', u'ö', u'þ', u'ǫ', u'ŕ',
    u'š', u'ţ', u'û', u'ṽ', u'ŵ', u'ẋ', u'ý', u'ž'};

char16_t accented(char16_t c) {
  if (c >= u'A' && c <= u'Z') return kAccented[c - u'A'];
  if (c >= u'a' && c <= u'z') return kAccented[26 + (c - u'a')];
  return c;
}

// Filler words, already accented: cut to the length wanted.
constexpr std::u16string_view kFiller =
    u"ļöŕéɱ îþšûɱ ðöļöŕ šîţ áɱéţ çöñšéçţéţûŕ áðîþîšçîñĝ éļîţ ";

bool is_ascii_letter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool is_hex(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
         (c >= u'A' && c <= u'F');
}
bool is_space(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0;
}

// Marks [from, to) with value.
void paint(std::vector<bool>* mask, size_t from, size_t to, bool value) {
  to = std::min(to, mask->size());
  for (size_t i = from; i < to; ++i) (*mask)[i] = value;
}

// Where the argument whose '{' is at `open` ends, after its '}': for one
// with variants, after the last of them; else at the first '}'.
size_t argument_end(std::u16string_view text, size_t open,
                    size_t last_variant_end) {
  size_t i = last_variant_end == 0 ? open : last_variant_end;
  const size_t close = text.find(u'}', i);
  return close == std::u16string_view::npos ? text.size() : close + 1;
}

// Where a text's words may change: translatable[i] says so of unit i, and
// each context (the text outside arguments, each variant's text) gets its
// own filler, after its last translatable unit.
struct Layout {
  std::vector<bool> translatable;
  struct Context {
    size_t begin;
    size_t end;
  };
  std::vector<Context> contexts;
};

Layout layout_of(std::u16string_view text) {
  Layout layout;
  layout.translatable.assign(text.size(), true);
  layout.contexts.push_back({0, text.size()});
  const MessageParse parse = check_message(text);
  const bool message = parse.ok() && !parse.uses.empty();
  if (message) {
    // Painted in the order things start, so that what is nested in a
    // variant (which starts after its argument's '{') is painted over it.
    struct Span {
      size_t begin;
      size_t end;
      bool translatable;
    };
    std::vector<Span> spans;
    std::vector<size_t> last_end(parse.uses.size(), 0);
    for (const MessageVariant& variant : parse.variants) {
      const size_t end = variant.text_offset + variant.text.size();
      assert(variant.use < last_end.size());
      last_end[variant.use] = std::max(last_end[variant.use], end + 1);
      spans.push_back({variant.text_offset, end, true});
      layout.contexts.push_back({variant.text_offset, end});
    }
    for (size_t i = 0; i < parse.uses.size(); ++i) {
      const size_t open = parse.uses[i].offset;
      spans.push_back({open, argument_end(text, open, last_end[i]), false});
    }
    std::stable_sort(
        spans.begin(), spans.end(), [](const Span& a, const Span& b) {
          // A variant's text that starts with an
          // argument holds it: the variant first.
          return a.begin < b.begin ||
                 (a.begin == b.begin && a.translatable && !b.translatable);
        });
    for (const Span& span : spans) {
      paint(&layout.translatable, span.begin, span.end, span.translatable);
    }
  }
  // Placeholders: braces only where the text is no message, whose
  // arguments are braces already.
  const unsigned syntaxes =
      parse.ok() ? static_cast<unsigned>(PlaceholderSyntax::kPrintf) |
                       static_cast<unsigned>(PlaceholderSyntax::kNumbered)
                 : kAllSyntaxes;
  for (const Placeholder& p : find_placeholders(text, syntaxes)) {
    paint(&layout.translatable, p.at, p.at + p.written.size(), false);
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    size_t end = i;
    if (c == u'%' && i + 1 < text.size() && text[i + 1] == u'%') {
      end = i + 2;  // a literal percent sign
    } else if (c == u'\\' && i + 1 < text.size()) {
      end = i + 2;
      const char16_t kind = text[i + 1];
      const size_t digits = kind == u'u' ? 4 : kind == u'x' ? 2 : 0;
      size_t k = 0;
      while (k < digits && end < text.size() && is_hex(text[end])) ++end, ++k;
    } else if (c == u'<') {
      // A markup tag: '<', an optional '/', a letter, then up to 64 units
      // without '<' or '>', then '>'.
      size_t j = i + 1;
      if (j < text.size() && text[j] == u'/') ++j;
      if (j < text.size() && is_ascii_letter(text[j])) {
        const size_t limit = std::min(text.size(), j + 66);
        for (++j; j < limit && text[j] != u'<' && text[j] != u'>'; ++j) {
        }
        if (j < limit && text[j] == u'>') end = j + 1;
      }
    } else if (c == u'&') {
      // A character reference: &name; &#123; &#x1F;
      size_t j = i + 1;
      if (j < text.size() && text[j] == u'#') ++j;
      const size_t start = j;
      while (j < text.size() && j - start < 32 &&
             (is_ascii_letter(text[j]) || (text[j] >= u'0' && text[j] <= u'9')))
        ++j;
      if (j > start && j < text.size() && text[j] == u';') end = j + 1;
    }
    if (end > i) {
      paint(&layout.translatable, i, end, false);
      i = end - 1;
    }
  }
  return layout;
}

bool is_word_unit(char16_t c) {
  if (is_space(c)) return false;
  if (c >= kRawByte + 0x80 && c <= kRawByte + 0xFF) return false;
  if (c < 0x80) return is_ascii_letter(c) || (c >= u'0' && c <= u'9');
  return c != 0x202E && c != 0x202C;
}

}  // namespace

bool parse_pseudo_options(std::string_view value, PseudoOptions* options,
                          std::string* why) {
  assert(options != nullptr && why != nullptr);
  *options = PseudoOptions{};
  if (value.empty()) return true;
  PseudoOptions given{false, 0, false, false};
  while (true) {
    const size_t comma = value.find(',');
    const std::string_view part = value.substr(0, comma);
    if (part == "accents") {
      given.accents = true;
    } else if (part == "brackets") {
      given.brackets = true;
    } else if (part == "bidi") {
      given.bidi = true;
    } else if (part == "expand") {
      given.expand = PseudoOptions{}.expand;
    } else if (part.starts_with("expand=")) {
      const std::string_view number = part.substr(7);
      int n = -1;
      const auto [end, error] =
          std::from_chars(number.data(), number.data() + number.size(), n);
      if (number.empty() || error != std::errc() ||
          end != number.data() + number.size() || n < 0 || n > 1000) {
        *why =
            "expand takes a percentage from 0 to 1000, not " + quoted(number);
        return false;
      }
      given.expand = n;
    } else {
      *why = "unknown pseudo-translation " + quoted(part) +
             "; known: accents, expand=N, brackets, bidi";
      return false;
    }
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  *options = given;
  return true;
}

std::string pseudo_text(std::string_view text, const PseudoOptions& options) {
  if (text.empty()) return {};
  const std::u16string in = to_utf16(text);
  const Layout layout = layout_of(in);
  // Where filler goes, and how much: after each context's last
  // translatable unit that is no white space (nor an apostrophe, which
  // might quote what follows it), about expand percent of the context's
  // translatable units.
  std::vector<size_t> filler_at(in.size() + 1, 0);
  if (options.expand > 0) {
    // Each unit belongs to the innermost context it lies in: contexts
    // painted in the order they start, a nested one after its container.
    std::vector<Layout::Context> contexts = layout.contexts;
    std::stable_sort(contexts.begin(), contexts.end(),
                     [](const Layout::Context& a, const Layout::Context& b) {
                       return a.begin < b.begin;
                     });
    std::vector<size_t> owner(in.size(), 0);
    for (size_t c = 0; c < contexts.size(); ++c) {
      for (size_t i = contexts[c].begin; i < contexts[c].end; ++i) {
        owner[i] = c;
      }
    }
    struct Tally {
      size_t count = 0;
      size_t last = 0;  // after the last translatable non-space unit
      bool letters = false;
    };
    std::vector<Tally> tallies(contexts.size());
    for (size_t i = 0; i < in.size(); ++i) {
      if (!layout.translatable[i]) continue;
      Tally& tally = tallies[owner[i]];
      ++tally.count;
      if (is_ascii_letter(in[i]) || in[i] >= 0x80) tally.letters = true;
      if (!is_space(in[i])) tally.last = i + 1;
    }
    for (size_t c = 0; c < contexts.size(); ++c) {
      const Tally& tally = tallies[c];
      if (!tally.letters) continue;
      size_t last = tally.last;
      while (last > contexts[c].begin && in[last - 1] == u'\'') --last;
      const size_t wanted =
          (tally.count * static_cast<size_t>(options.expand) + 99) / 100;
      filler_at[last] += std::max<size_t>(wanted, 3);
    }
  }
  std::u16string out;
  out.reserve(in.size() * 2 + 8);
  if (options.brackets) out += u'[';
  bool in_word = false;
  auto end_word = [&] {
    if (in_word && options.bidi) out += char16_t{0x202C};
    in_word = false;
  };
  auto put = [&](char16_t c, bool translatable) {
    const bool word = translatable && is_word_unit(c);
    if (!word) end_word();
    if (word && !in_word) {
      if (options.bidi) out += char16_t{0x202E};
      in_word = true;
    }
    out += translatable && options.accents ? accented(c) : c;
  };
  for (size_t i = 0; i <= in.size(); ++i) {
    if (size_t n = filler_at[i]; n > 0) {
      // A space, then n - 1 units of filler words, without a space at
      // their end.
      size_t length = n - 1;
      while (length > 0 && kFiller[(length - 1) % kFiller.size()] == u' ') {
        --length;
      }
      put(u' ', true);
      for (size_t k = 0; k < length; ++k) {
        put(kFiller[k % kFiller.size()], true);
      }
    }
    if (i == in.size()) break;
    put(in[i], layout.translatable[i]);
  }
  end_word();
  if (options.brackets) out += u']';
  return to_utf8(out);
}

void pseudo_translate(Catalog* catalog, const PseudoOptions& options) {
  assert(catalog != nullptr);
  for (CatalogEntry& entry : catalog->entries) {
    if (entry.source.empty()) entry.source = entry.text;
    if (entry.source.empty() && !entry.msgid.empty()) {
      entry.source = entry.msgid;
    }
    entry.text = pseudo_text(entry.source, options);
    entry.has_text = !entry.text.empty();
    if (entry.msgid_plural) {
      entry.msgstr_plural.assign(2, {});
      entry.msgstr_plural[0] = pseudo_text(entry.msgid, options);
      entry.msgstr_plural[1] = pseudo_text(*entry.msgid_plural, options);
    }
    std::erase(entry.flags, std::string("fuzzy"));
    entry.state.clear();
  }
}

}  // namespace stblc
