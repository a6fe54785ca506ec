/*
 * Reads a tagged source into catalog entries, pairing keys with texts through PairFinder and
 * taking each entry's note from the bytes between the previous pair's </STR> and this pair's
 * <KEY>. The source is first cut at its first zero byte. The loop then carries after_previous from
 * pair to pair, uses a LineTracker to turn stray-key offsets into line:column, and turns the
 * finder's first error into stblc's own wording. The helpers trimmed, without_mark and
 * note_of_comment reduce the raw comment bytes to note text.
 */
#include "convert/tagged_reader.h"

#include <cassert>

#include "diagnostic/diagnostic.h"
#include "diagnostic/scan_messages.h"
#include "scan/pair_finder.h"
#include "scan/source_pairs.h"

namespace stblc {
namespace {

// Matches the six bytes that isspace accepts in the C locale, without depending on the current
// locale.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

// Returns a view into the same bytes, and an all-space input yields an empty view.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// A line without its comment mark and the one space after it; a line
// without a mark as it is.
std::string_view without_mark(std::string_view line) {
  // Leading spaces and tabs are skipped only to find a mark. A line with no mark comes back whole,
  // indentation included, so "  indented" stays as it is.
  size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  const std::string_view rest = line.substr(at);
  size_t mark = 0;
  if (rest.starts_with('#')) {
    mark = 1;
  } else if (rest.starts_with("//")) {
    mark = 2;
  } else {
    return line;
  }
  std::string_view text = rest.substr(mark);
  // Only one space is removed, so "//   the" becomes "  the" and extra indentation survives.
  if (text.starts_with(' ')) text.remove_prefix(1);
  return text;
}

}  // namespace

std::string note_of_comment(std::string_view between) {
  // Trimming the whole block drops blank lines before the first line and after the last one, while
  // blank lines inside the block stay as empty lines.
  std::string_view rest = trimmed(between);
  std::string note;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A line's trailing CRs are its line end's, as a writer gives them.
    while (line.ends_with('\r')) line.remove_suffix(1);
    note += without_mark(line);
    // No '\n' follows the final line. A note still ends in '\n' when its last line is a bare mark:
    // "#\n#" gives "\n".
    if (end == std::string_view::npos) break;
    note += '\n';
    rest.remove_prefix(end + 1);
  }
  return note;
}

CatalogRead read_tagged(std::string_view bytes, Catalog* catalog) {
  assert(catalog != nullptr);
  CatalogRead result;
  bool cut;
  // cut tells whether a zero byte was found. The warning is placed at source.size(), which is that
  // zero byte's offset.
  const std::string_view source = before_first_zero(bytes, &cut);
  if (cut) {
    result.warnings.push_back(
        {source.size(),
         "a zero byte ends the source here; what follows it is ignored"});
  }
  PairFinder finder(source);
  Pair pair;
  PairError error;
  size_t after_previous = 0;  // where the last pair's </STR> ended
  LineTracker lines(source);  // offsets asked for in increasing order
  for (;;) {
    switch (finder.next_pair(&pair, &error)) {
      case PairSearch::kPair: {
        CatalogEntry entry;
        entry.key = pair.key;
        entry.text = pair.text;
        // An empty text between <STR></STR> is recorded as having no text.
        entry.has_text = !pair.text.empty();
        // For the first pair after_previous is 0, so the file's opening lines become that pair's
        // note.
        entry.note = note_of_comment(
            source.substr(after_previous, pair.key_tag - after_previous));
        entry.offset = pair.key_tag;
        if (pair.stray_key != std::string_view::npos) {
          uint64_t line;
          uint64_t column;
          // The warning is placed at the pair's own key tag, while the stray key's position is
          // given only as line:column in the message.
          lines.position(pair.stray_key, &line, &column);
          result.warnings.push_back(
              {pair.key_tag, "key " + quoted_key(pair.key) +
                                 " has no <STR> before the next <KEY>, at " +
                                 std::to_string(line) + ":" +
                                 std::to_string(column) +
                                 "; it takes the text after that key, "
                                 "which gets none"});
        }
        // Computed from the text's address inside source, so pair.text must view source. Text end
        // plus the length of </STR> is the first byte after the close tag.
        after_previous = static_cast<size_t>(pair.text.data() - source.data()) +
                         pair.text.size() + kStrClose.size();
        catalog->entries.push_back(std::move(entry));
        continue;
      }
      case PairSearch::kError: {
        // Only kind, key and offset are filled in; KeyForm::kShown chooses how the key is written
        // in the message.
        const ScanError located{
            error.kind, std::string(error.key), error.offset, {}, {}, {}};
        std::string message = scan_error_message(located, KeyForm::kShown);
        message.pop_back();  // its line break
        // Reading stops at the first malformed pair, and entries appended before it stay in the
        // catalog.
        result.error = ConvertProblem{error.offset, std::move(message)};
        return result;
      }
      case PairSearch::kEnd:
        return result;
    }
  }
}

}  // namespace stblc
