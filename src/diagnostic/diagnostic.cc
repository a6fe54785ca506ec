#include "diagnostic/diagnostic.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "diagnostic/display_width.h"
#include "format/hex.h"
#include "format/text_encoding.h"

namespace stblc {
namespace {

constexpr char kRed[] = "\033[1;31m";
constexpr char kMagenta[] = "\033[1;35m";
constexpr char kGreen[] = "\033[1;32m";
constexpr char kCyan[] = "\033[1;36m";
constexpr char kReset[] = "\033[0m";

// Length of the UTF-8 sequence at s[i] if it is well-formed and encodes a
// printable code point (not ASCII, not a C1 control), else 0; *cp gets the
// code point.
size_t printable_utf8_length(std::string_view s, size_t i, char32_t* cp) {
  char32_t c;
  const size_t n = utf8_sequence_at(s, i, &c);
  if (n < 2 || c < 0xA0) return 0;
  *cp = c;
  return n;
}

// The line as it is safe to show, and under it a caret at byte `caret`:
// tabs stay tabs in both lines so that the caret lines up, unless
// keep_tabs is false. marker may be null. At most `limit` bytes are added
// to *shown, never part of a character or escape; returns how many bytes
// of line they show.
size_t echo(std::string_view line, size_t caret, std::string* shown,
            std::string* marker, bool keep_tabs = true,
            size_t limit = std::string::npos) {
  std::string no_marker;
  if (!marker) marker = &no_marker;
  const auto plain = [](char c) { return c >= 0x20 && c < 0x7F; };
  size_t room = limit;
  size_t i = 0;
  while (i < line.size()) {
    // A run of printable ASCII, the common case, goes over in one piece.
    size_t run = i;
    const size_t run_end = i + std::min(room, line.size() - i);
    while (run < run_end && plain(line[run])) ++run;
    if (run > i) {
      shown->append(line.substr(i, run - i));
      if (i < caret) marker->append(std::min(run, caret) - i, ' ');
      room -= run - i;
      i = run;
      continue;
    }
    const auto c = static_cast<uint8_t>(line[i]);
    char32_t cp = 0;
    size_t n = 1;
    int width = 1;
    std::string piece;
    if (c == '\t' && keep_tabs) {
      piece = "\t";
    } else if ((n = printable_utf8_length(line, i, &cp)) != 0) {
      piece = line.substr(i, n);
      width = display_width(cp);
    } else {
      n = 1;
      piece = "\\x";
      piece += hex(c, 2);
      width = 4;
    }
    if (piece.size() > room) break;
    shown->append(piece);
    room -= piece.size();
    if (i < caret) {
      marker->append(static_cast<size_t>(width),
                     c == '\t' && keep_tabs ? '\t' : ' ');
    }
    i += n;
  }
  return i;
}

}  // namespace

std::string escaped(std::string_view bytes) {
  std::string out;
  echo(bytes, 0, &out, nullptr, /*keep_tabs=*/false);
  return out;
}

std::string quoted(std::string_view text) {
  // Appended, not "'" + escaped(text): g++ 12 at -O2 wrongly warns of the
  // insert at the front that would be (-Wrestrict).
  std::string out = "'";
  echo(text, 0, &out, nullptr, /*keep_tabs=*/false);
  return out += '\'';
}

std::string quoted_key(std::string_view key) {
  std::string out = "'";
  const size_t shown =
      echo(key, 0, &out, nullptr, /*keep_tabs=*/false, kKeyShownBytes);
  if (shown == key.size()) return out + "'";
  return out + "...' (" + std::to_string(key.size()) + " bytes)";
}

std::string format_diagnostic(std::string_view path, const SourceSnippet& where,
                              Severity severity, std::string_view message,
                              bool colour) {
  static constexpr const char* kNames[] = {"error", "warning", "note"};
  static constexpr const char* kColours[] = {kRed, kMagenta, kCyan};
  const auto index = static_cast<size_t>(severity);
  std::string out = escaped(path);
  for (uint64_t n : {where.line, where.column}) {
    out += ':';
    out += std::to_string(n);
  }
  out += ": ";
  if (colour) out += kColours[index];
  out += kNames[index];
  if (colour) out += kReset;
  out += ": ";
  out.append(message);
  out += "\n";

  std::string shown = where.cut_before ? "..." : "";
  std::string marker(shown.size(), ' ');
  echo(where.text, where.caret, &shown, &marker);
  if (where.cut_after) shown += "...";
  out += "  " + shown + "\n  " + marker;
  if (colour) out += kGreen;
  out += "^";
  if (colour) out += kReset;
  out += "\n";
  return out;
}

std::string file_message(std::string_view program, std::string_view file,
                         Severity severity, bool has_offset, size_t offset,
                         std::string_view what) {
  std::string out(program);
  out += ": ";
  echo(file, 0, &out, nullptr, /*keep_tabs=*/false);
  out += severity == Severity::kWarning ? ": warning: " : ": error: ";
  if (has_offset) {
    out += "offset ";
    out += std::to_string(offset);
    out += ": ";
  }
  out.append(what);
  return out += "\n";
}

std::string json_quoted(std::string_view utf8) {
  std::string out = "\"";
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
    }
    // C1 controls, U+0080 to U+009F, arrive as C2 80 to C2 9F.
    const bool c1 = c == 0xC2 && i + 1 < utf8.size() &&
                    static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
    if (c < 0x20 || c == 0x7F || c1) {
      const unsigned code = c1 ? static_cast<unsigned char>(utf8[++i]) : c;
      out += "\\u";
      out += hex(code, 4);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

bool stderr_wants_colour() {
  return isatty(STDERR_FILENO) && std::getenv("NO_COLOR") == nullptr;
}

}  // namespace stblc
