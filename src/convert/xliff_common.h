// What the XLIFF reader and writer share: namespaces, the note categories
// that carry a PO file's own fields, and UTF-8 helpers.

#ifndef STBLC_CONVERT_XLIFF_COMMON_H_
#define STBLC_CONVERT_XLIFF_COMMON_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace stblc::xliff {

inline constexpr std::string_view kNamespace12 =
    "urn:oasis:names:tc:xliff:document:1.2";
inline constexpr std::string_view kNamespace20 =
    "urn:oasis:names:tc:xliff:document:2.0";
// Our own attributes on 1.2's <g> (the original opening and closing tags)
// and on <x> (a character XML 1.0 cannot hold).
inline constexpr std::string_view kOwnNamespace = "urn:x-stblc:xliff";
inline constexpr std::string_view kCodePointType = "x-stblc-cp";
// A language the writer must name but the catalog does not know.
inline constexpr std::string_view kUnknownLanguage = "und";

// The text of a po:* (or stblc:*) note: PO strings may hold control characters,
// which XML 1.0 cannot carry even as references, so they are written as three
// octal digits after a backslash, and a backslash as two (tab, LF and CR
// stay as they are). Other notes are people's and are not escaped.
inline bool is_po_note(std::string_view category) {
  return category.starts_with("po:") || category.starts_with("stblc:");
}
// A key that XML attributes cannot hold (control characters, bytes that
// are not UTF-8) also rides in a note, escaped as po:* notes are.
inline constexpr std::string_view kKey = "stblc:key";
inline std::string escape_po_note(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') ||
               byte == 0x7F) {
      out += '\\';
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + (byte >> 3 & 7));
      out += static_cast<char>('0' + (byte & 7));
    } else {
      out += c;
    }
  }
  return out;
}
// The reverse; a backslash followed by anything else is kept as it is.
inline std::string unescape_po_note(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' &&
               text[i + 1] <= '3' && text[i + 2] >= '0' && text[i + 2] <= '7' &&
               text[i + 3] >= '0' && text[i + 3] <= '7') {
      out += static_cast<char>((text[i + 1] - '0') << 6 |
                               (text[i + 2] - '0') << 3 | (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Note categories (2.0 category, 1.2 from) of PO's own fields.
inline constexpr std::string_view kPoTranslator = "po:translator";
inline constexpr std::string_view kPoReference = "po:reference";
inline constexpr std::string_view kPoFlag = "po:flag";
inline constexpr std::string_view kPoMsgctxt = "po:msgctxt";
inline constexpr std::string_view kPoMsgid = "po:msgid";
// Empty: the msgid is the unit's source (a note of no text that XML can
// always hold, where a msgid with control characters could not ride).
inline constexpr std::string_view kPoMsgidIsSource = "po:msgid-is-source";
inline constexpr std::string_view kPoMsgidPlural = "po:msgid_plural";
inline constexpr std::string_view kPoMsgstr = "po:msgstr";  // one per form
inline constexpr std::string_view kPoPreviousMsgctxt = "po:previous-msgctxt";
inline constexpr std::string_view kPoPreviousMsgid = "po:previous-msgid";
inline constexpr std::string_view kPoPreviousMsgidPlural =
    "po:previous-msgid_plural";
inline constexpr std::string_view kPoObsolete = "po:obsolete";
inline constexpr std::string_view kPoHeader = "po:header";
inline constexpr std::string_view kPoHeaderComment = "po:header-comment";

// Decodes the UTF-8 sequence at text[*i], advancing *i past it; an invalid
// or overlong sequence, a surrogate or a value past U+10FFFF gives -1 and
// advances one byte.
inline int32_t next_code_point(std::string_view text, size_t* i) {
  const auto byte = [&](size_t at) {
    return static_cast<unsigned char>(text[at]);
  };
  const unsigned char lead = byte(*i);
  int length = 0;
  int32_t c = 0;
  if (lead < 0x80) {
    ++*i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    ++*i;
    return -1;
  }
  if (*i + length > text.size()) {
    ++*i;
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char next = byte(*i + k);
    if ((next & 0xC0) != 0x80) {
      ++*i;
      return -1;
    }
    c = (c << 6) | (next & 0x3F);
  }
  if ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000) ||
      (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    ++*i;
    return -1;
  }
  *i += length;
  return c;
}

inline void append_utf8(int32_t c, std::string* out) {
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

// Whether XML 1.0 can hold c as a character (literal or reference).
inline bool xml_char(int32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace stblc::xliff

#endif  // STBLC_CONVERT_XLIFF_COMMON_H_
