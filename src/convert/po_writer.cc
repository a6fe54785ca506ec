/*
 * Turns a Catalog into PO text. write_po writes the header block and then each entry, with a blank
 * line before each one. write_entry first decides whether an entry came from PO. If it did not, it
 * maps key, source and text onto msgctxt, msgid and msgstr, and it may add c-format. Every quoted
 * string goes through write_string, which picks a one-line or split layout, and through
 * append_escaped. Comment text goes through write_comment with one marker per line. All output
 * builds up in a single std::string passed by pointer.
 */
#include "convert/po_writer.h"

#include <string_view>
#include <vector>

#include "check/placeholders.h"

namespace stblc {
namespace {

// Bytes at 0x80 and above are copied unchanged, so UTF-8 sequences stay as they were. Only
// backslash, the double quote and ASCII control bytes are escaped.
void append_escaped(std::string* out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        *out += "\\\\";
        break;
      case '"':
        *out += "\\\"";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      case '\t':
        *out += "\\t";
        break;
      // The other C escapes, as PO files write them.
      case '\a':
        *out += "\\a";
        break;
      case '\b':
        *out += "\\b";
        break;
      case '\f':
        *out += "\\f";
        break;
      case '\v':
        *out += "\\v";
        break;
      default:
        // Worked numbers: 0x1B gives 27>>6=0, (27>>3)&7=3, 27&7=3, so \033. 0x7F gives \177.
        if (byte < 0x20 || byte == 0x7F) {
          // Three digits always, so that a digit after it is not read
          // as part of it.
          *out += '\\';
          *out += static_cast<char>('0' + (byte >> 6));
          *out += static_cast<char>('0' + (byte >> 3 & 7));
          *out += static_cast<char>('0' + (byte & 7));
        } else {
          *out += c;
        }
    }
  }
}

// `keyword "value"`, or a value with line breaks before its end as
// `keyword ""` and a line for each part up to and including its "\n".
void write_string(std::string* out, std::string_view prefix,
                  std::string_view keyword, std::string_view value) {
  *out += prefix;
  *out += keyword;
  // One line when there is no break, or only a final one: "a\n" gives msgid "a\n". "One\nTwo"
  // gives msgid "" followed by the lines "One\n" and "Two".
  const size_t first_break = value.find('\n');
  if (first_break == std::string_view::npos ||
      first_break + 1 == value.size()) {
    *out += " \"";
    append_escaped(out, value);
    *out += "\"\n";
    return;
  }
  *out += " \"\"\n";
  // Each piece ends just after its '\n', so every quoted line but the last closes with an escaped
  // \n. Continuation lines carry the prefix too, so obsolete entries get "#~ " on each line.
  size_t start = 0;
  while (start < value.size()) {
    size_t end = value.find('\n', start);
    end = end == std::string_view::npos ? value.size() : end + 1;
    *out += prefix;
    *out += '"';
    append_escaped(out, value.substr(start, end - start));
    *out += "\"\n";
    start = end;
  }
}

// A comment's text a line at a time, each after `mark` (and a space unless
// the line is empty).
void write_comment(std::string* out, std::string_view mark,
                   std::string_view text) {
  // Text is written raw, without escaping. Empty text still gives one bare mark line, and a
  // trailing break gives a final bare one. "Title bar.\n\n  Indented line.\n" becomes "#. Title
  // bar.", "#.", "#.   Indented line.", "#.".
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    *out += mark;
    if (end > start) {
      *out += ' ';
      *out += text.substr(start, end - start);
    }
    *out += '\n';
    if (end == text.size()) break;
    start = end + 1;
  }
}

// True when find_placeholders reports at least one printf conversion in the ASCII view of the
// text.
bool has_printf(std::string_view utf8) {
  // Conversions are ASCII: any other byte stands as one unit of its own,
  // which no conversion takes for a letter.
  std::u16string units;
  units.reserve(utf8.size());
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    units += byte < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD';
  }
  return !find_placeholders(units,
                            static_cast<unsigned>(PlaceholderSyntax::kPrintf))
              .empty();
}

void write_header(std::string* out, const Catalog& catalog) {
  // Lines that already start with '#' (such as "#, fuzzy") are copied verbatim. Other lines get "#
  // ", or a bare "#" when empty.
  for (const std::string& comment : catalog.po_header_comments) {
    size_t start = 0;
    for (;;) {
      size_t end = comment.find('\n', start);
      if (end == std::string::npos) end = comment.size();
      const std::string_view line(comment.data() + start, end - start);
      if (!line.starts_with('#')) *out += line.empty() ? "#" : "# ";
      *out += line;
      *out += '\n';
      if (end == comment.size()) break;
      start = end + 1;
    }
  }
  std::string header;
  // A stored header is used byte for byte. Otherwise the minimal header is built, with a Language
  // field only when target_language is set.
  if (catalog.po_header) {
    header = *catalog.po_header;
  } else {
    header = "MIME-Version: 1.0\n";
    header += "Content-Type: text/plain; charset=UTF-8\n";
    header += "Content-Transfer-Encoding: 8bit\n";
    if (!catalog.target_language.empty()) {
      header += "Language: " + catalog.target_language + "\n";
    }
  }
  *out += "msgid \"\"\n";
  // The header is always written a field a line.
  if (header.find('\n') != std::string::npos) {
    *out += "msgstr \"\"\n";
    // Header lines take no prefix and no keyword. Each field keeps its trailing "\n" inside its
    // quotes.
    size_t start = 0;
    while (start < header.size()) {
      size_t end = header.find('\n', start);
      end = end == std::string::npos ? header.size() : end + 1;
      *out += '"';
      append_escaped(out, std::string_view(header).substr(start, end - start));
      *out += "\"\n";
      start = end;
    }
  } else {
    // Only a header with no line break reaches this line. An empty stored header gives msgstr "".
    write_string(out, "", "msgstr", header);
  }
}

// from_po is true when msgctxt, a msgid, msgid_plural or obsolete is set. Copies are made so that
// the mapping below leaves the entry untouched.
void write_entry(std::string* out, const CatalogEntry& entry) {
  const bool from_po = entry.msgctxt || !entry.msgid.empty() ||
                       entry.msgid_plural || entry.obsolete;
  std::optional<std::string> msgctxt = entry.msgctxt;
  std::string msgid = entry.msgid;
  // When has_text is false, msgstr is empty whatever text holds.
  std::string msgstr = entry.has_text ? entry.text : std::string();
  std::vector<std::string> flags = entry.flags;
  if (!from_po) {
    msgctxt = entry.key;
    if (!entry.source.empty()) {
      msgid = entry.source;
    } else {
      // With no source, msgid and msgstr both take text, whatever has_text says.
      msgid = entry.text;
      msgstr = entry.text;
    }
    bool said = false;
    for (const std::string& flag : flags) {
      if (flag == "c-format" || flag == "no-c-format") said = true;
    }
    // An explicit c-format or no-c-format flag stops the automatic one from being added.
    if (!said && has_printf(msgid)) flags.push_back("c-format");
  }

  for (const std::string& comment : entry.translator_comments) {
    write_comment(out, "#", comment);
  }
  if (!entry.note.empty()) write_comment(out, "#.", entry.note);
  if (!entry.references.empty()) {
    *out += "#:";
    for (const std::string& reference : entry.references) {
      *out += ' ';
      *out += reference;
    }
    *out += '\n';
  }
  // Flags are joined with ", ": {"fuzzy","c-format"} gives "#, fuzzy, c-format".
  if (!flags.empty()) {
    *out += "#,";
    for (size_t i = 0; i < flags.size(); ++i) {
      *out += i == 0 ? " " : ", ";
      *out += flags[i];
    }
    *out += '\n';
  }
  // Previous fields go after the flags. Obsolete entries mark them "#~| ".
  const std::string_view previous = entry.obsolete ? "#~| " : "#| ";
  if (entry.previous_msgctxt) {
    write_string(out, previous, "msgctxt", *entry.previous_msgctxt);
  }
  if (entry.previous_msgid) {
    write_string(out, previous, "msgid", *entry.previous_msgid);
  }
  if (entry.previous_msgid_plural) {
    write_string(out, previous, "msgid_plural", *entry.previous_msgid_plural);
  }
  const std::string_view prefix = entry.obsolete ? "#~ " : "";
  if (msgctxt) write_string(out, prefix, "msgctxt", *msgctxt);
  write_string(out, prefix, "msgid", msgid);
  if (entry.msgid_plural) {
    write_string(out, prefix, "msgid_plural", *entry.msgid_plural);
    // A plural with no forms still gets msgstr[0] "", so at least one msgstr[N] follows
    // msgid_plural.
    if (entry.msgstr_plural.empty()) {
      write_string(out, prefix, "msgstr[0]", "");
    }
    for (size_t i = 0; i < entry.msgstr_plural.size(); ++i) {
      write_string(out, prefix, "msgstr[" + std::to_string(i) + "]",
                   entry.msgstr_plural[i]);
    }
  } else {
    write_string(out, prefix, "msgstr", msgstr);
  }
}

}  // namespace

// An empty catalog yields only the header block.
std::string write_po(const Catalog& catalog) {
  std::string out;
  write_header(&out, catalog);
  for (const CatalogEntry& entry : catalog.entries) {
    out += '\n';
    write_entry(&out, entry);
  }
  return out;
}

}  // namespace stblc
