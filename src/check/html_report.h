// The status page (--html): one self-contained HTML file, with its style
// inline and no script or outside resource, that shows per translation how
// complete it is, its counts per check and severity, and its findings with
// both texts, placeholders and markup marked.
//
// Translations are listed worst first: the most errors, then the most
// warnings, then the fewest texts translated; ties in the order given.
// Everything taken from the tables, the sources and the file names is
// escaped: the characters of HTML as entities, control and invisible
// formatting characters, bytes that are not UTF-8 and lone surrogates
// shown as visible escapes (\n, \x1B, \u202E).

#ifndef STBLC_CHECK_HTML_REPORT_H_
#define STBLC_CHECK_HTML_REPORT_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/report.h"

namespace stblc {

// A part of a text to mark: [begin, end) in units, with a CSS class.
struct TextMark {
  size_t begin = 0, end = 0;
  const char* css_class = "";
};

// UTF-16 text as HTML, its marks (sorted, not overlapping) wrapped in
// <mark class=...>; cut after `limit` units with a note of how many more.
std::string html_units(std::u16string_view text,
                       const std::vector<TextMark>& marks, size_t limit);

// UTF-8 bytes (file names, keys, messages) as HTML, escaped alike.
std::string html_bytes(std::string_view bytes);

// Where a text's placeholders (in the syntaxes given, a mask of
// PlaceholderSyntax), markup tags and white space at either end stand.
std::vector<TextMark> text_marks(std::u16string_view text,
                                 unsigned placeholder_syntaxes);

// Whether translation a goes above b on the page.
bool shown_before(const Report& a, const Report& b);

// At most this many findings of a translation are listed, errors first;
// the counts cover them all.
constexpr size_t kFindingsListed = 1000;
// A text is shown up to this many units.
constexpr size_t kUnitsShown = 1000;

// What the page says of a baseline, when one was given.
struct PageBaseline {
  const char* file;
  uint32_t known;  // findings it knew, not listed
  size_t gone;     // entries no finding took
};

// The whole page. keys_given: the findings table has a source column.
std::string status_page(const std::vector<std::unique_ptr<Report>>& reports,
                        const StblReader& base, const char* base_file,
                        bool keys_given, const PageBaseline* baseline);

}  // namespace stblc

#endif  // STBLC_CHECK_HTML_REPORT_H_
