/*
 * Builds an HTML status page for a check run. status_page sorts the reports worst first with
 * shown_before and writes a summary and an overview table. append_translation then adds a section
 * per report with counts per check and at most kFindingsListed findings. Texts go through
 * html_units, which wraps the spans that text_marks finds in mark elements; file names and
 * messages go through html_bytes. Both end in append_code_point, which turns HTML's characters
 * into entities and shows hidden characters as visible escapes.
 */
#include "check/html_report.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "check/markup.h"
#include "check/placeholders.h"
#include "diagnostic/diagnostic.h"
#include "format/hex.h"
#include "format/text_encoding.h"

namespace stblc {
namespace {

// Inlined into the page's head, so the page needs no other file. Its classes are the ones the
// functions below emit.
constexpr char kStyle[] =
    "body{font:15px/1.45 system-ui,sans-serif;margin:2em auto;"
    "max-width:80em;padding:0 1em;color:#1d1d1f;background:#fff}"
    "h1{font-size:1.5em}h2{font-size:1.2em;margin-top:2em}"
    "table{border-collapse:collapse;margin:.6em 0}"
    "th,td{border:1px solid #d0d0d7;padding:.25em .5em;text-align:left;"
    "vertical-align:top}"
    "th{background:#f2f2f5}td.n{text-align:right}"
    ".bar{display:inline-block;width:12em;height:.9em;background:#e3e3e8;"
    "border-radius:.45em;overflow:hidden;vertical-align:middle}"
    ".bar span{display:block;height:100%;background:#2e8b57}"
    "tr.error td.level{color:#b00020;font-weight:600}"
    "tr.warning td.level{color:#8a5a00;font-weight:600}"
    ".text{white-space:pre-wrap;word-break:break-word;"
    "font-family:ui-monospace,monospace;font-size:.9em}"
    "mark.ph{background:#cfe3ff;border-radius:3px}"
    "mark.tag{background:#e6e6e6;border-radius:3px}"
    "mark.ws{background:#ffd8a8}"
    ".ctl{color:#b00020;background:#ffe4e4;border-radius:3px;"
    "font-family:ui-monospace,monospace}"
    ".none{color:#888}.note{color:#555}";

// The characters shown as escapes: controls, and those that are invisible
// or reorder the text around them (so a text cannot hide what it holds).
bool shown_as_escape(uint32_t c) {
  // Covers C0 controls, DEL and C1 controls, zero-width and direction marks, the line and
  // paragraph separators and embeddings, the word joiner through the isolates, the byte order
  // mark, and lone surrogates, which html_units leaves unpaired.
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) ||
         c == 0xFEFF || (c >= 0xD800 && c < 0xE000);
}

void append_code_point(uint32_t c, std::string* out) {
  // HTML's five special characters become entities first, so they never reach the escape or UTF-8
  // paths.
  switch (c) {
    case '&':
      *out += "&amp;";
      return;
    case '<':
      *out += "&lt;";
      return;
    case '>':
      *out += "&gt;";
      return;
    case '"':
      *out += "&quot;";
      return;
    case '\'':
      *out += "&#39;";
      return;
  }
  if (shown_as_escape(c)) {
    *out += "<span class=\"ctl\">";
    *out += c == '\n'   ? "\\n"
            : c == '\t' ? "\\t"
            : c == '\r' ? "\\r"
            : c < 0x100 ? "\\x" + hex(c, 2)
                        : "\\u" + hex(c, 4);
    *out += "</span>";
    // The break is written after the visible escape so that pre-wrap still starts a new line
    // there.
    if (c == '\n') *out += '\n';  // kept as a break (pre-wrap)
    return;
  }
  // Encodes as UTF-8 in one to four bytes; U+00E9 gives 0xC3 0xA9. Surrogates never get here,
  // since shown_as_escape catches them.
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | c >> 6);
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | c >> 12);
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | c >> 18);
    *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string figure(uint32_t n) { return std::to_string(n); }

// One decimal: 3 of 8 gives "37.5". A whole of zero gives 100.0, so an empty base reads as fully
// translated.
std::string percent(uint32_t part, uint32_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f",
                whole ? 100.0 * part / whole : 100.0);
  return text;
}

// 1 gives "1 translation"; 2 gives "2 translations".
std::string plural(uint32_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// The same percentage sets the inner span's width and the label beside it.
std::string bar(uint32_t translated, uint32_t base_count) {
  const std::string p = percent(translated, base_count);
  return "<span class=\"bar\" title=\"" + p +
         "% translated\"><span style=\"width:" + p + "%\"></span></span> " + p +
         "%";
}

// An attribute's value: the bytes as messages show them (escaped(): no
// controls, invalid UTF-8 as \xHH), with HTML's characters as entities.
std::string attribute(std::string_view bytes) {
  std::string out;
  // escaped() has already removed the controls, so only the five special characters need entities;
  // all other bytes are copied.
  for (char c : escaped(bytes)) {
    switch (c) {
      case '&':
      case '<':
      case '>':
      case '"':
      case '\'':
        append_code_point(static_cast<unsigned char>(c), &out);
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string key_cell(const Finding& f) {
  // When the key's text is unknown, the cell shows its hash.
  if (!f.key) return "<code>" + hex(f.key_hash) + "</code>";
  // A long key in part, as messages quote it.
  return quoted(*f.key) == quoted_key(*f.key) ? html_bytes(*f.key)
                                              : html_bytes(quoted_key(*f.key));
}

// Leaves the record's UTF-16 text in *units as well. append_translation reads that text back to
// choose the placeholder syntaxes for the translation.
std::string text_cell(const StblReader& reader,
                      const std::optional<StblRecord>& record,
                      unsigned syntaxes, std::u16string* units) {
  // An absent record leaves *units as it was.
  if (!record) return "<td class=\"none\">none</td>";
  reader.utf16_into(*record, units);
  return "<td class=\"text\">" +
         html_units(*units, text_marks(*units, syntaxes), kUnitsShown) +
         "</td>";
}

void append_translation(const Report& r, size_t index, const StblReader& base,
                        bool keys_given, const PageBaseline* baseline,
                        std::string* out) {
  // The denominator of the bar and of the "texts translated" figure.
  const uint32_t base_count = base.entry_count();
  // Appended piece by piece: "t" + a string inserts at the front, which
  // g++ 12 takes for an overlapping copy (-Wrestrict).
  std::string id = "t";
  id += std::to_string(index);
  *out += "<section class=\"translation\" id=\"" + id + "\" data-file=\"" +
          attribute(r.file) + "\">\n<h2>" + html_bytes(r.file) + "</h2>\n<p>" +
          bar(r.translated, base_count) + "</p>\n<p class=\"figures\">" +
          "<span class=\"translated\">" + figure(r.translated) + "</span> of " +
          figure(base_count) + " texts translated; <span class=\"missing\">" +
          figure(r.missing) + "</span> missing, <span class=\"extra\">" +
          figure(r.extra) + "</span> extra, <span class=\"unchanged\">" +
          figure(r.unchanged) + "</span> unchanged; <span class=\"errors\">" +
          figure(r.errors) + "</span> " + (r.errors == 1 ? "error" : "errors") +
          ", <span class=\"warnings\">" + figure(r.warnings) + "</span> " +
          (r.warnings == 1 ? "warning" : "warnings");
  if (baseline) {
    *out += "; <span class=\"known\">" + figure(r.known) +
            "</span> known from the baseline, not listed";
  }
  *out += "</p>\n";

  // Counts per check and severity.
  uint32_t counts[kRules][2] = {};
  // Column 0 counts errors, column 1 every other level.
  for (const Finding& f : r.findings) {
    ++counts[int(f.rule)][f.level == Level::kError ? 0 : 1];
  }
  // Two rules share a name (placeholders): one row per name.
  struct CheckCount {
    std::string name;
    uint32_t errors = 0, warnings = 0;
  };
  std::vector<CheckCount> by_check;
  // Rules are merged into one row while their names match the previous rule's name. Rules sharing
  // a name must therefore stand next to each other in Rule order, or that name would get two rows.
  for (int rule = 0; rule < kRules; ++rule) {
    const std::string_view name = check_name(static_cast<Rule>(rule));
    if (by_check.empty() || by_check.back().name != name) {
      by_check.push_back({std::string(name)});
    }
    by_check.back().errors += counts[rule][0];
    by_check.back().warnings += counts[rule][1];
  }
  std::string rows;
  for (const CheckCount& c : by_check) {
    // A check with no findings gets no row. If no check has any, the section ends with a note and
    // without either table.
    if (c.errors + c.warnings == 0) continue;
    rows += "<tr data-check=\"" + c.name + "\"><th>" + c.name +
            "</th><td class=\"n error-count\">" + figure(c.errors) +
            "</td><td class=\"n warning-count\">" + figure(c.warnings) +
            "</td></tr>\n";
  }
  if (rows.empty()) {
    *out += "<p class=\"note\">No findings.</p>\n</section>\n";
    return;
  }
  *out +=
      "<table class=\"checks\"><thead><tr><th>check</th><th>errors</th>"
      "<th>warnings</th></tr></thead><tbody>\n" +
      rows + "</tbody></table>\n";

  // The findings, errors first, each group in the report's order.
  std::vector<const Finding*> listed;
  // Two passes keep the report's order within the errors and within the rest.
  for (const Finding& f : r.findings) {
    if (f.level == Level::kError) listed.push_back(&f);
  }
  for (const Finding& f : r.findings) {
    if (f.level != Level::kError) listed.push_back(&f);
  }
  // With kFindingsListed + 5 findings, unlisted is 5, and the last five of the errors-first list
  // are dropped, so warnings go first.
  const size_t unlisted =
      listed.size() > kFindingsListed ? listed.size() - kFindingsListed : 0;
  listed.resize(listed.size() - unlisted);
  *out +=
      "<table class=\"findings\"><thead><tr><th>severity</th><th>check</th>"
      "<th>key</th><th>finding</th><th>base text</th><th>translation</th>";
  if (keys_given) *out += "<th>source</th>";
  *out += "</tr></thead><tbody>\n";
  std::u16string base_units, units;
  for (const Finding* f : listed) {
    const char* level = f->level == Level::kError ? "error" : "warning";
    std::string_view message = f->message;
    // Leading colons and spaces are dropped, so ": not translated" shows as "not translated".
    while (!message.empty() && (message[0] == ':' || message[0] == ' ')) {
      message.remove_prefix(1);
    }
    *out += std::string("<tr class=\"") + level + "\" data-check=\"" +
            check_name(f->rule) + "\"><td class=\"level\">" + level +
            "</td><td>" + check_name(f->rule) + "</td><td class=\"key\">" +
            key_cell(*f) + "</td><td>" + html_bytes(message) + "</td>";
    // With no base text, the translation is marked for every syntax.
    unsigned syntaxes = kAllSyntaxes;
    *out += text_cell(base, f->base, kAllSyntaxes, &base_units);
    // Read as the placeholder check reads it: printf always, the others
    // where the base has them.
    if (f->base) {
      syntaxes = syntaxes_of(find_placeholders(base_units)) |
                 unsigned(PlaceholderSyntax::kPrintf);
    }
    *out += text_cell(r.reader, f->translation, syntaxes, &units);
    if (keys_given) {
      *out += "<td class=\"where\">";
      // A finding without a path gets an empty cell.
      if (f->path) {
        *out += html_bytes(f->path) + ":" + std::to_string(f->where.line) +
                ":" + std::to_string(f->where.column);
      }
      *out += "</td>";
    }
    *out += "</tr>\n";
  }
  *out += "</tbody></table>\n";
  // The note counts only what the resize cut off.
  if (unlisted) {
    *out += "<p class=\"note\">" +
            plural(static_cast<uint32_t>(unlisted), "more finding") +
            " not listed here; <code>stblcheck --json</code> gives them "
            "all.</p>\n";
  }
  *out += "</section>\n";
}

}  // namespace

// Expects marks sorted by begin, each non-empty and none overlapping, as text_marks returns them.
// limit counts UTF-16 units, and the rest of the text is summarized by a note.
std::string html_units(std::u16string_view text,
                       const std::vector<TextMark>& marks, size_t limit) {
  std::string out;
  out.reserve(text.size() + 16 * marks.size());
  auto mark = marks.begin();
  bool open = false;
  const size_t end = std::min(text.size(), limit);
  size_t i = 0;
  while (i < end) {
    // A mark is closed before the next one is opened, so a mark ending where the next begins still
    // shows both. A mark that begins at or after the limit is never opened.
    if (open && i >= mark->end) {
      out += "</mark>";
      open = false;
      ++mark;
    }
    if (!open && mark != marks.end() && i >= mark->begin) {
      assert(mark->begin < mark->end);
      out += std::string("<mark class=\"") + mark->css_class + "\">";
      open = true;
    }
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half
    // without its partner passes on alone and shows as an escape.
    uint32_t c = text[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < text.size() && text[i] >= 0xDC00 &&
        text[i] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00u);
    }
    append_code_point(c, &out);
  }
  // Closes a mark that the limit cut short.
  if (open) out += "</mark>";
  // Counts the units not shown, from where the loop stopped.
  if (i < text.size()) {
    out += "<span class=\"note\"> \xE2\x80\xA6 (" +
           std::to_string(text.size() - i) + " more units)</span>";
  }
  return out;
}

std::string html_bytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    char32_t c;
    const size_t length = utf8_sequence_at(bytes, i, &c);
    // A byte that starts no valid sequence shows as a \x escape, and reading resumes at the next
    // byte.
    if (length == 0) {
      const auto lead = static_cast<unsigned char>(bytes[i]);
      out += "<span class=\"ctl\">\\x" + hex(lead, 2) + "</span>";
      ++i;
      continue;
    }
    append_code_point(c, &out);
    i += length;
  }
  return out;
}

// Collects spans of placeholders, markup tags and white space at either end. It then sorts them by
// start and merges overlaps, giving html_units the non-empty, non-overlapping, ordered marks it
// needs.
std::vector<TextMark> text_marks(std::u16string_view text,
                                 unsigned placeholder_syntaxes) {
  std::vector<TextMark> marks;
  for (const Placeholder& p : find_placeholders(text, placeholder_syntaxes)) {
    marks.push_back({p.at, p.at + p.written.size(), "ph"});
  }
  size_t from = 0;
  for (const std::u16string& tag : find_markup(text)) {
    // Each tag is searched for from the end of the previous one, so repeated tags map to
    // successive occurrences. A tag that is not found ends the search for the rest.
    const size_t at = text.find(tag, from);
    if (at == std::u16string_view::npos) break;
    marks.push_back({at, at + tag.size(), "tag"});
    from = at + tag.size();
  }
  // White space at either end, which the eye would miss.
  const auto space = [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0;
  };
  // "  hi " gives lead 2 and trail 4, so it is marked [0,2) and [4,5). An all-space text gives one
  // mark over the whole text and one empty mark.
  size_t lead = 0, trail = text.size();
  while (lead < text.size() && space(text[lead])) ++lead;
  while (trail > lead && space(text[trail - 1])) --trail;
  marks.push_back({0, lead, "ws"});
  marks.push_back({trail, text.size(), "ws"});
  // The sort is stable, so at an equal start a placeholder stays before the tag that was pushed
  // after it.
  std::stable_sort(
      marks.begin(), marks.end(),
      [](const TextMark& a, const TextMark& b) { return a.begin < b.begin; });
  // A placeholder inside a tag (<color={0}>) is left to the tag's mark.
  std::vector<TextMark> kept;
  for (const TextMark& m : marks) {
    // Empty marks are dropped, as html_units asserts begin < end.
    if (m.begin == m.end) continue;
    // An overlapping mark only stretches the earlier one, which keeps its class.
    if (!kept.empty() && m.begin < kept.back().end) {
      kept.back().end = std::max(kept.back().end, m.end);
      continue;
    }
    kept.push_back(m);
  }
  return kept;
}

// More errors first, then more warnings, then fewer texts translated. status_page's stable sort
// keeps the given order for ties.
bool shown_before(const Report& a, const Report& b) {
  if (a.errors != b.errors) return a.errors > b.errors;
  if (a.warnings != b.warnings) return a.warnings > b.warnings;
  return a.translated < b.translated;
}

std::string status_page(const std::vector<std::unique_ptr<Report>>& reports,
                        const StblReader& base, const char* base_file,
                        bool keys_given, const PageBaseline* baseline) {
  std::vector<const Report*> order;
  for (const auto& r : reports) order.push_back(r.get());
  std::stable_sort(
      order.begin(), order.end(),
      [](const Report* a, const Report* b) { return shown_before(*a, *b); });
  const uint32_t base_count = base.entry_count();
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<title>Translation status: " +
      html_bytes(base_file) + "</title>\n<style>" + kStyle +
      "</style>\n</head>\n<body>\n<h1>Translation status</h1>\n"
      "<p>Base table <code class=\"base\">" +
      html_bytes(base_file) + "</code>: <span class=\"base-texts\">" +
      figure(base_count) + "</span> texts; " +
      plural(static_cast<uint32_t>(reports.size()), "translation") +
      ", the worst first (most errors, then most warnings, then fewest "
      "texts translated).</p>\n";
  // The baseline's figures are shown only when a baseline was given.
  if (baseline) {
    out += "<p class=\"baseline\">Baseline <code>" +
           html_bytes(baseline->file) + "</code>: <span class=\"known\">" +
           figure(baseline->known) +
           "</span> known findings not listed; <span class=\"gone\">" +
           std::to_string(baseline->gone) +
           "</span> entries no longer occur.</p>\n";
  }
  out +=
      "<table class=\"overview\"><thead><tr><th>translation</th>"
      "<th>translated</th><th>missing</th><th>extra</th><th>errors</th>"
      "<th>warnings</th></tr></thead><tbody>\n";
  for (size_t i = 0; i < order.size(); ++i) {
    const Report& r = *order[i];
    // The link "#t" + (i + 1) matches the section id that append_translation builds from the same
    // index.
    out += "<tr><td><a href=\"#t" + std::to_string(i + 1) + "\">" +
           html_bytes(r.file) + "</a></td><td>" +
           bar(r.translated, base_count) + "</td><td class=\"n\">" +
           figure(r.missing) + "</td><td class=\"n\">" + figure(r.extra) +
           "</td><td class=\"n\">" + figure(r.errors) +
           "</td><td class=\"n\">" + figure(r.warnings) + "</td></tr>\n";
  }
  out += "</tbody></table>\n";
  // Sections follow the same order as the overview rows, so each link leads to its own report.
  for (size_t i = 0; i < order.size(); ++i) {
    append_translation(*order[i], i + 1, base, keys_given, baseline, &out);
  }
  out += "<p class=\"note\">Made by stblcheck.</p>\n</body>\n</html>\n";
  return out;
}

}  // namespace stblc
