/*
 * Writes a Catalog as XLIFF 1.2 or 2.0 text. write_xliff writes the root and file elements, the PO
 * header as file-level notes, and then one unit per entry. Each unit gets its key as id when the
 * key is simple and not yet used, otherwise a made-up "u" number with the key in name or resname.
 * Its state is mapped to the version's vocabulary, and its notes carry the entry's note lines and
 * PO fields. Source and target content pass through tokenize, which splits text into plain text,
 * standalone codes and tag pairs, and then through a fresh UnitCodes per unit. That UnitCodes must
 * write the source before the target, so target codes can reuse the source's ids.
 */
#include "convert/xliff_writer.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "check/placeholders.h"
#include "convert/xliff_common.h"
#include "format/text_encoding.h"
#include "message/message_format.h"

namespace stblc {
namespace {

using xliff::append_utf8;
using xliff::next_code_point;
using xliff::xml_char;

// Escapes text for an attribute (white space as references too) or for
// element content. Characters XML cannot hold become U+FFFD.
void escape(std::string_view text, bool attribute, std::string* out) {
  // Walks the text by code point. The single quote is never escaped, because every attribute
  // written here is quoted with '"'.
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    const int32_t c = next_code_point(text, &i);
    switch (c) {
      case '&':
        *out += "&amp;";
        break;
      case '<':
        *out += "&lt;";
        break;
      case '>':
        *out += "&gt;";
        break;
      case '"':
        *out += "&quot;";
        break;
      case '\r':
        *out += "&#13;";  // a literal CR LF would be read as LF
        break;
      case '\t':
        *out += attribute ? "&#9;" : "\t";
        break;
      case '\n':
        *out += attribute ? "&#10;" : "\n";
        break;
      default:
        // c < 0 is an invalid UTF-8 sequence; such sequences and characters outside XML's range
        // are both written as U+FFFD. Valid characters are copied as their original bytes.
        if (c < 0 || !xml_char(c)) {
          *out += "\xEF\xBF\xBD";
        } else {
          out->append(text.substr(at, i - at));
        }
    }
  }
}

std::string attr(std::string_view text) {
  std::string out;
  escape(text, true, &out);
  return out;
}

// A text cut into the pieces written: text, a standalone code, a pair's
// opening and closing tags.
struct Token {
  // kCode is a standalone code. kOpen and kClose are the halves of a tag pair.
  enum Kind { kText, kCode, kOpen, kClose } kind;
  std::string text;  // as written in the text
  // 0 means not linked: a closing token always comes after its opening one, so it can never be at
  // index 0.
  size_t pair = 0;   // kOpen: the index of its kClose
};

// Argument types whose body holds variants, for example {n, plural, one {...} other {...}}.
bool nested_type(const std::string& type) {
  return type == "plural" || type == "select" || type == "selectordinal" ||
         type == "choice";
}

struct Span {
  size_t begin, end;  // bytes
  bool open = false, close = false;
  // SIZE_MAX while the opening tag is unclosed; tag_spans drops spans still holding it.
  size_t partner = 0;  // an opening tag: where its closing tag begins
};

// The placeholders of text (as UTF-16, `units` its UTF-8 offsets), those
// in message syntax's variants rather than the syntax itself.
void placeholder_spans(std::u16string_view text, size_t base,
                       const std::vector<size_t>& units,
                       std::vector<Span>* out) {
  // Placeholder positions are UTF-16 indexes and are mapped to bytes through units. A nested
  // argument contributes only the placeholders inside its variants, so "{n, plural, one {# in
  // {dir}}}" gives a span for {dir} alone. An argument that fails check_message gives no span and
  // stays text.
  for (const Placeholder& p : find_placeholders(text)) {
    const size_t at = base + p.at;
    if (p.syntax == PlaceholderSyntax::kBraces && nested_type(p.type)) {
      const MessageParse parse = check_message(p.written);
      if (!parse.ok()) continue;
      for (const MessageVariant& v : parse.variants) {
        for (const Placeholder& q : find_placeholders(v.text)) {
          if (q.syntax == PlaceholderSyntax::kBraces && nested_type(q.type)) {
            continue;  // its variants are among parse.variants
          }
          const size_t q_at = at + v.text_offset + q.at;
          // units has one more entry than the text has UTF-16 units, the text's byte size, so the
          // end index of a placeholder that ends the text is valid.
          out->push_back({units[q_at], units[q_at + q.written.size()]});
        }
      }
      continue;
    }
    out->push_back({units[at], units[at + p.written.size()]});
  }
}

bool tag_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Skips '<' and an optional '/', then reads up to white space, '=', '/' or '>', lower-casing ASCII
// letters: "</I>" gives "i" and "<A href>" gives "a".
std::string folded_name(std::string_view tag) {
  size_t i = tag[1] == '/' ? 2 : 1;
  std::string name;
  for (; i < tag.size(); ++i) {
    const char c = tag[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '=' ||
        c == '/' || c == '>') {
      break;
    }
    name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name;
}

// Markup tags: '<', an optional '/', a letter, up to 64 bytes without '<'
// or '>', then '>'. A closing tag that closes the innermost open tag of
// its name makes a pair; other closing and self-closing tags stand alone;
// an opening tag never closed is text (`<FILE>` in a help text is the
// translator's).
void tag_spans(std::string_view text, std::vector<Span>* out) {
  std::vector<Span> tags;
  std::vector<size_t> open;  // indexes into tags
  for (size_t i = text.find('<'); i != std::string_view::npos;
       i = text.find('<', i + 1)) {
    size_t j = i + 1;
    const bool closing = j < text.size() && text[j] == '/';
    if (closing) ++j;
    if (j >= text.size() || !tag_letter(text[j])) continue;
    // j is at the tag's first letter. The '>' must come before j + 66, which allows the letter, 64
    // more bytes, and the '>'.
    const size_t limit = std::min(text.size(), j + 66);
    while (j < limit && text[j] != '<' && text[j] != '>') ++j;
    if (j >= limit || text[j] != '>') continue;
    const std::string_view tag = text.substr(i, j + 1 - i);
    Span span{i, j + 1};
    // A tag such as `<br/>`, whose byte before '>' is '/'.
    const bool self_closing = !closing && text[j - 1] == '/';
    if (closing) {
      const std::string name = folded_name(tag);
      // Only the innermost open tag can be closed. Trace `<b><i>x</b></i>`: at `</b>` the top is
      // `<i>`, so `</b>` is pushed standalone and `<b>` stays open. `</i>` then pairs with `<i>`.
      if (!open.empty() &&
          folded_name(text.substr(
              tags[open.back()].begin,
              tags[open.back()].end - tags[open.back()].begin)) == name) {
        tags[open.back()].open = true;
        tags[open.back()].partner = span.begin;
        span.close = true;
        open.pop_back();
      }
      tags.push_back(span);
    } else if (self_closing) {
      tags.push_back(span);
    } else {
      open.push_back(tags.size());
      // Spans are kept in text order, and an opener's index is pushed so a later closing tag can
      // mark it and set its partner.
      span.partner = SIZE_MAX;  // text unless closed
      tags.push_back(span);
    }
    // Resumes the search after this tag's '>'.
    i = j;
  }
  // Spans come out in text order and never overlap, which the sweep in tokenize relies on. An
  // opening tag that was never closed is dropped, so its bytes stay text.
  for (size_t k = 0; k < tags.size(); ++k) {
    if (tags[k].partner == SIZE_MAX) continue;
    out->push_back(tags[k]);
  }
}

// A code point above U+FFFF becomes a surrogate pair, and both units map to its first byte: "😀"
// gives two units at offset 0. Invalid bytes become one U+FFFD unit.
std::vector<Token> tokenize(std::string_view text) {
  // UTF-16 for the placeholder parser, with each unit's byte offset.
  std::u16string units;
  std::vector<size_t> offsets;
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    int32_t c = next_code_point(text, &i);
    if (c < 0) c = 0xFFFD;
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      offsets.push_back(at);
      offsets.push_back(at);
    } else {
      units += static_cast<char16_t>(c);
      offsets.push_back(at);
    }
  }
  // The end offset, so a placeholder's end index maps to a byte even at the end of the text.
  offsets.push_back(text.size());

  std::vector<Span> tags, spans;
  tag_spans(text, &tags);
  std::vector<Span> placeholders;
  placeholder_spans(units, 0, offsets, &placeholders);
  // A placeholder inside a tag (`<a href="%s">`) is the tag's. In order
  // of their starts (a nested message's variants come after the text
  // around them), and with tags that never overlap, one sweep does it.
  std::sort(placeholders.begin(), placeholders.end(),
            [](const Span& a, const Span& b) { return a.begin < b.begin; });
  size_t t = 0;
  for (const Span& p : placeholders) {
    while (t < tags.size() && tags[t].end <= p.begin) ++t;
    const bool inside = t < tags.size() && tags[t].begin < p.end;
    if (!inside) spans.push_back(p);
  }
  spans.insert(spans.end(), tags.begin(), tags.end());
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.begin < b.begin; });

  std::vector<Token> tokens;
  std::map<size_t, size_t> token_of_begin;
  size_t done = 0;
  for (const Span& s : spans) {
    // The earlier span wins. A tag skipped this way gets no token, and the linking below leaves
    // its partner unpaired.
    if (s.begin < done) continue;  // overlaps the one before
    if (s.begin > done) {
      tokens.push_back(
          {Token::kText, std::string(text.substr(done, s.begin - done))});
    }
    const Token::Kind kind = s.open    ? Token::kOpen
                             : s.close ? Token::kClose
                                       : Token::kCode;
    // Maps a span's start byte to its token, so a tag's partner offset can be turned into a token
    // index.
    token_of_begin[s.begin] = tokens.size();
    tokens.push_back(
        {kind, std::string(text.substr(s.begin, s.end - s.begin))});
    done = s.end;
  }
  if (done < text.size()) {
    tokens.push_back({Token::kText, std::string(text.substr(done))});
  }
  // Link each opening tag to its closing one.
  for (const Span& s : tags) {
    if (!s.open) continue;
    const auto open = token_of_begin.find(s.begin);
    const auto close = token_of_begin.find(s.partner);
    // Both halves must have become tokens; otherwise the pair is not linked.
    if (open == token_of_begin.end() || close == token_of_begin.end()) {
      continue;
    }
    tokens[open->second].pair = close->second;
  }
  // Pairs whose halves did not both make it stand alone.
  for (size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].kind == Token::kOpen && tokens[k].pair == 0) {
      tokens[k].kind = Token::kCode;
    }
  }
  // A closing token is kept as kClose only if some opening token links to it. Any other becomes a
  // standalone code, so every kClose written has its opener earlier in the list.
  std::vector<bool> closed(tokens.size(), false);
  for (const Token& t : tokens) {
    if (t.kind == Token::kOpen) closed[t.pair] = true;
  }
  for (size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].kind == Token::kClose && !closed[k]) {
      tokens[k].kind = Token::kCode;
    }
  }
  return tokens;
}

std::string hex(int32_t c) {
  char out[16];
  // At least four uppercase hex digits: 0x1 gives "0001" and 0x1F600 gives "1F600".
  std::snprintf(out, sizeof out, "%04X", static_cast<unsigned>(c));
  return out;
}

// One unit's inline codes: ids shared by source and target (a target's
// code takes the id of the source's with the same original), and 2.0's
// original data, one item per distinct original.
class UnitCodes {
 public:
  // One instance per unit, so ids and original data start again in each unit.
  explicit UnitCodes(XliffVersion version) : version_(version) {}

  // The content of a source (target = false) or target.
  std::string write(std::string_view text, bool target) {
    std::string out;
    const std::vector<Token> tokens = tokenize(text);
    // Filled when a pair opens and read when its closing token is reached, which always comes
    // later in the list.
    std::map<size_t, std::string> close_id;
    for (size_t k = 0; k < tokens.size(); ++k) {
      const Token& t = tokens[k];
      switch (t.kind) {
        case Token::kText:
          write_text(t.text, &out);
          break;
        case Token::kCode: {
          // The "p" and "g" prefixes keep a standalone code and a pair with the same text from
          // sharing an id. A pair's key joins both tags with \x1F.
          const std::string id = code_id("p" + t.text, target);
          if (version_ == XliffVersion::k20) {
            out += "<ph id=\"" + id + "\" dataRef=\"" + data_ref(t.text) +
                   "\" equiv=\"" + attr(t.text) + "\" disp=\"" + attr(t.text) +
                   "\"/>";
          } else {
            // In 1.2, a code that begins with '<' gets ctype x-tag; any other gets x-placeholder.
            out +=
                "<x id=\"" + id + "\" ctype=\"x-" +
                std::string(t.text.starts_with("<") ? "tag" : "placeholder") +
                "\" equiv-text=\"" + attr(t.text) + "\"/>";
          }
          break;
        }
        case Token::kOpen: {
          const std::string& end = tokens[t.pair].text;
          const std::string id = code_id("g" + t.text + '\x1F' + end, target);
          if (version_ == XliffVersion::k20) {
            const std::string start_ref = data_ref(t.text);
            out += "<pc id=\"" + id + "\" dataRefStart=\"" + start_ref +
                   "\" dataRefEnd=\"" + data_ref(end) + "\">";
            close_id[t.pair] = "</pc>";
          } else {
            const std::string name = folded_name(t.text);
            // b, i and u map to 1.2's bold, italic and underlined. Any other name becomes
            // "x-html-" plus the lower-cased name.
            const std::string type = name == "b"   ? "bold"
                                     : name == "i" ? "italic"
                                     : name == "u" ? "underlined"
                                                   : "x-html-" + name;
            out += "<g id=\"" + id + "\" ctype=\"" + attr(type) +
                   "\" stblc:start=\"" + attr(t.text) + "\" stblc:end=\"" +
                   attr(end) + "\">";
            close_id[t.pair] = "</g>";
          }
          break;
        }
        case Token::kClose:
          out += close_id[k];
          break;
      }
    }
    return out;
  }

  // <originalData>, or nothing.
  std::string original_data(const std::string& indent) {
    // Only 2.0 writes call data_ref, so in 1.2 data_ stays empty and nothing is written. Items
    // appear in order of first use.
    if (data_.empty()) return "";
    std::string out = indent + "<originalData>\n";
    for (const auto& [id, content] : data_order_) {
      out += indent + "  <data id=\"" + id + "\">";
      write_text(content, &out);
      out += "</data>\n";
    }
    return out + indent + "</originalData>\n";
  }

 private:
  // Source ids are queued per key, and each target code takes the oldest unused one. Example: a
  // source with two %s queues [2, 5]. The target's first %s takes 2, its second 5, and a third
  // gets a fresh id. last_id_ is also used by write_text's 1.2 codes, so ids in a unit never
  // repeat.
  std::string code_id(const std::string& key, bool target) {
    if (target) {
      auto it = source_ids_.find(key);
      if (it != source_ids_.end() && !it->second.empty()) {
        const std::string id = it->second.front();
        it->second.pop_front();
        return id;
      }
    }
    const std::string id = std::to_string(++last_id_);
    if (!target) source_ids_[key].push_back(id);
    return id;
  }

  // One item per distinct original, named d1, d2, ... by count; writing the same original again
  // reuses its name.
  std::string data_ref(const std::string& original) {
    auto [it, added] = data_.try_emplace(original);
    if (added) {
      it->second = std::string("d").append(std::to_string(data_.size()));
      data_order_.emplace_back(it->second, original);
    }
    return it->second;
  }

  // Text, with the characters XML cannot hold as codes.
  void write_text(std::string_view text, std::string* out) {
    // Escapes the runs between characters XML cannot hold and writes each such character as a code
    // holding its hex value. Invalid UTF-8 (c < 0) is left in the run, where escape writes U+FFFD.
    size_t from = 0;
    for (size_t i = 0; i < text.size();) {
      const size_t at = i;
      const int32_t c = next_code_point(text, &i);
      if (c < 0 || xml_char(c)) continue;
      escape(text.substr(from, at - from), false, out);
      from = i;
      if (version_ == XliffVersion::k20) {
        *out += "<cp hex=\"" + hex(c) + "\"/>";
      } else {
        *out += "<x id=\"" + std::to_string(++last_id_) + "\" ctype=\"" +
                std::string(xliff::kCodePointType) + "\" equiv-text=\"" +
                hex(c) + "\"/>";
      }
    }
    escape(text.substr(from), false, out);
  }

  XliffVersion version_;
  int last_id_ = 0;
  std::map<std::string, std::deque<std::string>> source_ids_;
  std::map<std::string, std::string> data_;
  std::vector<std::pair<std::string, std::string>> data_order_;
};

bool simple_id(std::string_view key) {
  // A key is simple when it has 1 to 200 bytes, all ASCII letters, digits, '.', '_', ':' or '-'.
  if (key.empty() || key.size() > 200) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == ':' ||
           c == '-';
  });
}

// The four state values of XLIFF 2.0 and the ten of 1.2; state_of maps between them.
constexpr std::string_view kStates20[] = {"initial", "translated", "reviewed",
                                          "final"};
constexpr std::string_view kStates12[] = {"new",
                                          "needs-translation",
                                          "needs-adaptation",
                                          "needs-l10n",
                                          "needs-review-translation",
                                          "needs-review-adaptation",
                                          "needs-review-l10n",
                                          "translated",
                                          "signed-off",
                                          "final"};

template <size_t n>
bool listed(std::string_view state, const std::string_view (&states)[n]) {
  return std::find(states, states + n, state) != states + n;
}

std::string state_of(const CatalogEntry& e, XliffVersion version, bool target) {
  if (version == XliffVersion::k20) {
    if (listed(e.state, kStates20)) return e.state;
    if (e.state == "new" || e.state.starts_with("needs-")) return "initial";
    if (e.state == "signed-off") return "reviewed";
    return target && !e.fuzzy() ? "translated" : "initial";
  }
  if (listed(e.state, kStates12) || e.state.starts_with("x-")) return e.state;
  if (e.state == "initial") return "needs-translation";
  if (e.state == "reviewed") return "signed-off";
  return e.fuzzy() ? "needs-review-translation" : "translated";
}

struct Note {
  // Empty for the entry's own note lines, which are written with no category or from attribute.
  std::string_view category;
  std::string_view text;
};

// Whether an attribute gives text back exactly: UTF-8 without control
// characters other than tab, LF and CR (written as references).
bool attribute_holds(std::string_view text) {
  if (!holds_utf8(text)) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// `source`: the source the entry reads back with.
std::vector<Note> notes_of(const CatalogEntry& e, std::string_view source) {
  // The note is split at each LF, so "\nsecond line" gives an empty note and then "second line".
  // The PO notes follow in a fixed order.
  std::vector<Note> notes;
  if (!e.note.empty()) {
    std::string_view rest = e.note;
    for (size_t nl; (nl = rest.find('\n')) != std::string_view::npos;) {
      notes.push_back({{}, rest.substr(0, nl)});
      rest.remove_prefix(nl + 1);
    }
    notes.push_back({{}, rest});
  }
  // A key an attribute could not give back exactly travels as a note.
  if (!attribute_holds(e.key)) notes.push_back({xliff::kKey, e.key});
  for (const std::string& c : e.translator_comments) {
    notes.push_back({xliff::kPoTranslator, c});
  }
  for (const std::string& r : e.references) {
    notes.push_back({xliff::kPoReference, r});
  }
  for (const std::string& f : e.flags) notes.push_back({xliff::kPoFlag, f});
  if (e.msgctxt) notes.push_back({xliff::kPoMsgctxt, *e.msgctxt});
  // A PO entry's msgid, even where it is the source: the PO writer tells
  // entries read from PO by it.
  if (!e.msgid.empty()) {
    // The source is passed as empty in a monolingual file, so there a non-empty msgid is always
    // written out in full.
    if (e.msgid == source) {
      notes.push_back({xliff::kPoMsgidIsSource, ""});
    } else {
      notes.push_back({xliff::kPoMsgid, e.msgid});
    }
  }
  if (e.msgid_plural) notes.push_back({xliff::kPoMsgidPlural, *e.msgid_plural});
  for (const std::string& s : e.msgstr_plural) {
    notes.push_back({xliff::kPoMsgstr, s});
  }
  if (e.previous_msgctxt) {
    notes.push_back({xliff::kPoPreviousMsgctxt, *e.previous_msgctxt});
  }
  if (e.previous_msgid) {
    notes.push_back({xliff::kPoPreviousMsgid, *e.previous_msgid});
  }
  if (e.previous_msgid_plural) {
    notes.push_back({xliff::kPoPreviousMsgidPlural, *e.previous_msgid_plural});
  }
  if (e.obsolete) notes.push_back({xliff::kPoObsolete, ""});
  return notes;
}

void write_note(const Note& note, XliffVersion version,
                const std::string& indent, std::string* out) {
  *out += indent + "<note";
  if (!note.category.empty()) {
    *out += version == XliffVersion::k20 ? " category=\"" : " from=\"";
    *out += attr(note.category) + "\"";
  }
  *out += ">";
  // PO notes go through escape_po_note before XML escaping; other notes are only XML-escaped.
  if (xliff::is_po_note(note.category)) {
    escape(xliff::escape_po_note(note.text), false, out);
  } else {
    escape(note.text, false, out);
  }
  *out += "</note>\n";
}

std::string language(const std::string& name) {
  // An empty language name is written as kUnknownLanguage, so the language attribute is never
  // empty.
  return name.empty() ? std::string(xliff::kUnknownLanguage) : attr(name);
}

}  // namespace

std::string write_xliff(const Catalog& catalog, XliffVersion version) {
  const bool v2 = version == XliffVersion::k20;
  // A file is bilingual when a target language is set or any entry has a source. Otherwise every
  // text is written as a source with no target.
  const bool bilingual =
      !catalog.target_language.empty() ||
      std::any_of(catalog.entries.begin(), catalog.entries.end(),
                  [](const CatalogEntry& e) { return !e.source.empty(); });
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  if (v2) {
    out += "<xliff xmlns=\"" + std::string(xliff::kNamespace20) +
           "\" version=\"2.0\" srcLang=\"" + language(catalog.source_language) +
           "\"";
    if (bilingual)
      out += " trgLang=\"" + language(catalog.target_language) + "\"";
    out += ">\n  <file id=\"f1\">\n";
  } else {
    out += "<xliff xmlns=\"" + std::string(xliff::kNamespace12) +
           "\" xmlns:stblc=\"" + std::string(xliff::kOwnNamespace) +
           "\" version=\"1.2\">\n  <file original=\"catalog\" "
           "datatype=\"plaintext\" source-language=\"" +
           language(catalog.source_language) + "\"";
    if (bilingual) {
      out += " target-language=\"" + language(catalog.target_language) + "\"";
    }
    out += ">\n";
  }
  // The file's notes: the PO header.
  std::vector<Note> file_notes;
  for (const std::string& line : catalog.po_header_comments) {
    file_notes.push_back({xliff::kPoHeaderComment, line});
  }
  if (catalog.po_header)
    file_notes.push_back({xliff::kPoHeader, *catalog.po_header});
  if (!file_notes.empty()) {
    out += v2 ? "    <notes>\n" : "    <header>\n";
    for (const Note& n : file_notes) write_note(n, version, "      ", &out);
    out += v2 ? "    </notes>\n" : "    </header>\n";
  }
  if (!v2) out += "    <body>\n";

  // Every simple key in the catalog, so a made-up "u" id never takes a key used anywhere in the
  // file, even one used later.
  std::set<std::string_view> simple_keys;
  for (const CatalogEntry& e : catalog.entries) {
    if (simple_id(e.key)) simple_keys.insert(e.key);
  }
  std::set<std::string_view> used;
  size_t made_up = 0;
  const std::string indent = v2 ? "    " : "      ";
  for (const CatalogEntry& e : catalog.entries) {
    std::string id;
    bool named = false;
    // The first entry with a simple key gets it as its id. A later duplicate, or a key that is not
    // simple, gets the next free "u" number and keeps its key in name or resname.
    if (simple_id(e.key) && used.insert(e.key).second) {
      id = e.key;
    } else {
      do {
        id = std::to_string(++made_up);
        id.insert(id.begin(), 'u');
      } while (simple_keys.count(id) > 0);
      named = true;
    }
    // Example: in a bilingual file, an entry with source "s" and text "t" gets a target. An entry
    // with an empty source and text "t" is written with "t" as both source and target. An entry
    // with has_text false gets no target.
    const bool target = bilingual && e.has_text && !e.source.empty();
    const std::string& source = e.source.empty() ? e.text : e.source;
    // In a bilingual file an entry without source is written with its text
    // as both.
    const bool both = bilingual && e.source.empty() && e.has_text;

    // The source is written first, so the target's codes can take the same ids.
    UnitCodes codes(version);
    const std::string source_xml = codes.write(source, false);
    const std::string target_xml =
        target || both ? codes.write(e.text, true) : "";
    const std::vector<Note> notes = notes_of(e, bilingual ? source : "");

    out +=
        indent + (v2 ? "<unit id=\"" : "<trans-unit id=\"") + attr(id) + "\"";
    if (named) out += (v2 ? " name=\"" : " resname=\"") + attr(e.key) + "\"";
    // Obsolete entries are marked as not to be translated, besides their obsolete note.
    if (e.obsolete) out += " translate=\"no\"";
    if (!v2 && (target || both)) {
      // 1.2 tools take a target as final only where it is approved.
      const std::string state = state_of(e, version, true);
      if (state == "translated" || state == "signed-off" || state == "final") {
        out += " approved=\"yes\"";
      }
    }
    // xml:space="preserve" tells readers to keep the white space in the content as written.
    out += " xml:space=\"preserve\">\n";
    const std::string inner = indent + "  ";
    if (v2) {
      if (!notes.empty()) {
        out += inner + "<notes>\n";
        for (const Note& n : notes) write_note(n, version, inner + "  ", &out);
        out += inner + "</notes>\n";
      }
      out += codes.original_data(inner);
      out += inner + "<segment";
      // A bilingual 2.0 segment always gets a state. A monolingual one gets a state only when the
      // entry's state is already one of 2.0's.
      if (bilingual) {
        out += " state=\"" + state_of(e, version, target || both) + "\"";
      } else if (listed(e.state, kStates20)) {
        out += " state=\"" + e.state + "\"";
      }
      out += ">\n" + inner + "  <source>" + source_xml + "</source>\n";
      if (target || both) {
        out += inner + "  <target>" + target_xml + "</target>\n";
      }
      out += inner + "</segment>\n" + indent + "</unit>\n";
    } else {
      out += inner + "<source>" + source_xml + "</source>\n";
      if (target || both) {
        // The 1.2 target carries the mapped state, the same one used to decide approved above.
        out += inner + "<target state=\"" + attr(state_of(e, version, true)) +
               "\">" + target_xml + "</target>\n";
      }
      for (const Note& n : notes) write_note(n, version, inner, &out);
      out += indent + "</trans-unit>\n";
    }
  }
  // Closes the file element, and in 1.2 the body element first, then the xliff element.
  out += v2 ? "  </file>\n</xliff>\n" : "    </body>\n  </file>\n</xliff>\n";
  return out;
}

}  // namespace stblc
