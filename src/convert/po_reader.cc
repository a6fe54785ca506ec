/*
 * Reads PO text into a Catalog, one line at a time. PoReader sorts each line into blank, comment,
 * "#~" obsolete, "#|" previous, keyword, or a quoted continuation of the last keyword's string. It
 * keeps the current entry's progress in a Stage and the string that continuations extend in a
 * Target. finish_entry stores an entry when a following msgctxt, msgid or comment shows that it is
 * complete, and once more at the end of the input. The header entry is not stored as an entry; it
 * becomes po_header and may set the language. PluralJoin turns plural forms into one message,
 * either after the whole read (read_po) or entry by entry in table mode, where entries go to a
 * callback instead of the catalog. The first error stops reading.
 */
#include "convert/po_reader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "convert/po_plural.h"
#include "diagnostic/diagnostic.h"
#include "format/text_encoding.h"

namespace stblc {
namespace {

// '\n' is absent because the input is split at newlines before these checks; CR counts as space so
// that CR LF files trim cleanly.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// ASCII-only lowering, enough for header names, charset names and hex digits.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The value of a header field ("Language: de" gives "de"), if present.
std::optional<std::string_view> header_field(std::string_view header,
                                             std::string_view name) {
  // Walks the header's lines and returns the first whose name, trimmed, matches
  // case-insensitively; "content-type : text/plain" matches "Content-Type". Lines without a colon
  // are skipped, and the result is a view into header, so it lives only as long as header does.
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find('\n', start);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view line = header.substr(start, end - start);
    start = end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (equal_ignoring_case(trim(line.substr(0, colon)), name)) {
      return trim(line.substr(colon + 1));
    }
  }
  return std::nullopt;
}

// Which string a keyword or continuation line adds to.
enum class Target {
  // The kPrev values are the "#|" previous strings, which are stored apart from the entry's real
  // keywords.
  kNone,
  kMsgctxt,
  kMsgid,
  kMsgidPlural,
  kMsgstr,
  kPrevMsgctxt,
  kPrevMsgid,
  kPrevMsgidPlural,
};

// How far an entry has come.
enum class Stage { kComments, kMsgctxt, kMsgid, kMsgidPlural, kMsgstr };

// Joins plural entries' forms into one message by the catalog's header and
// language, the map of forms to categories made at the first plural entry.
class PluralJoin {
 public:
  // False with result->error for a translated entry whose forms cannot be
  // joined; a fuzzy one keeps an empty text instead.
  bool join(const Catalog& catalog, CatalogEntry* entry, CatalogRead* result) {
    // Only translated plural entries that are not obsolete are joined; every other entry is left
    // exactly as it was read.
    if (!entry->msgid_plural || entry->obsolete) return true;
    // Cleared first, so an untranslated entry, or a fuzzy entry that cannot be joined, ends with
    // an empty text.
    entry->text.clear();
    if (!entry->has_text) return true;
    // The mapping is worked out once, from the header and language the catalog holds at the first
    // translated plural entry. A failure is kept in problem_ so that this entry and every later
    // one report the same reason.
    if (!mapped_) {
      mapped_ = true;
      std::string error;
      bool found = false;
      if (!parse_plural_forms(catalog.po_header.value_or(""), &forms_, &found,
                              &error) ||
          !map_plural_forms(forms_, catalog.target_language,
                            &categories_of_index_, &error, &shared_)) {
        problem_ = std::move(error);
      }
    }
    std::optional<std::string> fault = problem_;
    if (!fault &&
        entry->msgstr_plural.size() != static_cast<size_t>(forms_.nplurals)) {
      fault = "it has " + std::to_string(entry->msgstr_plural.size()) +
              " plural forms, the header's Plural-Forms says nplurals=" +
              std::to_string(forms_.nplurals);
    }
    // A category sent to several forms is fine where they say the same.
    for (const SharedCategory& shared : shared_) {
      // Only the first fault is reported; once one is set, the shared checks stop.
      if (fault) break;
      const std::string* text = nullptr;
      for (size_t i = 0; i < entry->msgstr_plural.size(); ++i) {
        // Compares the texts of just the forms in this mask. For zh with n != 1, the mask is 0b11,
        // so msgstr[0] and msgstr[1] must be equal.
        if (!(shared.forms & (1u << i))) continue;
        if (text != nullptr && *text != entry->msgstr_plural[i]) {
          fault = shared.error + ", whose texts differ";
        }
        text = &entry->msgstr_plural[i];
      }
    }
    if (fault) {
      // A fuzzy entry is not compiled, so its fault is no error; it returns with the empty text
      // set above.
      if (entry->fuzzy()) return true;
      result->error = ConvertProblem{
          entry->offset, "entry " + quoted_key(entry->key) + ": " + *fault};
      return false;
    }
    entry->text = join_plural_forms(entry->msgstr_plural, categories_of_index_);
    return true;
  }

 private:
  bool mapped_ = false;
  PluralForms forms_;
  std::vector<unsigned> categories_of_index_;
  std::vector<SharedCategory> shared_;
  std::optional<std::string> problem_;  // why the forms cannot be joined
};

// The first '"' or '\\' in text at or after k, or text.size(): a string's
// plain bytes are passed over at memchr's speed.
size_t next_quote_or_backslash(std::string_view text, size_t k) {
  // Looks for a backslash only before the first quote, so a backslash past the string's end is
  // never found. With text `ab"c\d` and k = 0, the quote is at 2 and no backslash lies in the
  // first 2 bytes, so the result is 2.
  const char* from = text.data() + k;
  const size_t left = text.size() - k;
  const void* quote = std::memchr(from, '"', left);
  const size_t limit =
      quote ? static_cast<size_t>(static_cast<const char*>(quote) - from)
            : left;
  const void* backslash = std::memchr(from, '\\', limit);
  return k +
         (backslash
              ? static_cast<size_t>(static_cast<const char*>(backslash) - from)
              : limit);
}

// Fields below the "entry being read" comment describe the entry in progress; the ones above last
// for the whole read.
class PoReader {
 public:
  // With on_entry, the entries a table takes are given to it one by one
  // and no catalog is built (read_po_for_table()).
  PoReader(std::string_view bytes, Catalog* catalog, CatalogRead* result,
           const std::function<void(const CatalogEntry&)>* on_entry = nullptr,
           size_t* skipped = nullptr)
      : s_(bytes),
        catalog_(catalog),
        result_(result),
        on_entry_(on_entry),
        skipped_(skipped) {
    // The skipped count starts at zero for each reader; it is only incremented in table mode.
    if (skipped_ != nullptr) *skipped_ = 0;
  }

  // Clears whatever the catalog held, then feeds each line to line() until the input ends or an
  // error is set.
  void read() {
    catalog_->entries.clear();
    catalog_->po_header.reset();
    catalog_->po_header_comments.clear();
    // Room for every entry at once: a catalog of a million entries would
    // otherwise move them all some twenty times, and rehash the keys as
    // often. Counting the lines that start with "msgid" reads the file at
    // memchr's speed; it may count one too many (the header).
    if (on_entry_ == nullptr) {
      // Only a reservation: a count that is too high or too low changes capacity, never the
      // result.
      size_t entries = 0;
      for (size_t at = 0; (at = s_.find("msgid", at)) != std::string_view::npos;
           at += 5) {
        entries += at == 0 || s_[at - 1] == '\n';
      }
      catalog_->entries.reserve(entries);
      keys_.reserve(entries);
    }
    // A byte order mark, as some editors save UTF-8, is no part of the
    // first line.
    size_t start = s_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // Each piece handed to line() runs from start to the next '\n', which is not included; a last
    // line without a newline is read up to the end of the input.
    while (start < s_.size() && ok()) {
      size_t end = s_.find('\n', start);
      if (end == std::string_view::npos) end = s_.size();
      line(start, end);
      start = end + 1;
    }
    // Stores the last entry, which no following keyword or comment has closed.
    if (ok()) finish_entry(/*at_end=*/true);
  }

 private:
  bool ok() const { return !result_->error; }
  // Keeps only the first error, whose offset is a byte offset into the input. It always returns
  // false, so callers can write `return fail(...)`.
  bool fail(size_t offset, std::string message) {
    if (ok()) result_->error = ConvertProblem{offset, std::move(message)};
    return false;
  }

  void line(size_t start, size_t end) {
    // A line's trailing CRs (CR LF files) are no part of it.
    while (end > start && s_[end - 1] == '\r') --end;
    const std::string_view text = s_.substr(start, end - start);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) return;  // blank
    if (text[i] != '#') {
      keyword_line(start, text, i, /*obsolete=*/false, /*previous=*/false);
      return;
    }
    // "#" alone counts as kind ' ' and falls to the translator-comment case.
    const char kind = i + 1 < text.size() ? text[i + 1] : ' ';
    if (kind == '~') {
      // "#~" marks an obsolete line and "#~|" an obsolete previous string; both are then read as
      // keyword lines.
      size_t rest = i + 2;
      const bool previous = rest < text.size() && text[rest] == '|';
      if (previous) ++rest;
      while (rest < text.size() && (text[rest] == ' ' || text[rest] == '\t')) {
        ++rest;
      }
      if (rest == text.size()) return;  // "#~" alone: nothing
      // A plain "#~ msgid" does not go through comment_started: the keyword path closes the last
      // entry itself on msgctxt or msgid.
      if (previous) comment_started(start, /*previous=*/true);
      keyword_line(start, text, rest, /*obsolete=*/true, previous);
      return;
    }
    if (kind == '|') {
      // A "#|" line is a comment: it closes an entry that has reached msgstr, and it is refused
      // between an entry's keywords.
      comment_started(start, /*previous=*/true);
      if (!ok()) return;
      size_t rest = i + 2;
      while (rest < text.size() && (text[rest] == ' ' || text[rest] == '\t')) {
        ++rest;
      }
      if (rest == text.size()) return;
      keyword_line(start, text, rest, /*obsolete=*/false, /*previous=*/true);
      return;
    }
    comment_started(start);
    if (!ok()) return;
    // Comments are checked for UTF-8 as well, and the error offset points at the bad byte in the
    // input.
    if (const Utf8Count count = count_utf8_units(text); count.error) {
      fail(start + count.error->offset, "invalid UTF-8 in a comment");
      return;
    }
    // The whole comment line from '#' on is kept; a header entry keeps these as
    // po_header_comments.
    raw_comments_.emplace_back(text.substr(i));
    // body is what follows the two-character marker, such as "#." or "#:".
    std::string_view body = text.substr(std::min(i + 2, text.size()));
    CatalogEntry& entry = entry_;
    switch (kind) {
      case '.':
        if (!body.empty() && body.front() == ' ') body.remove_prefix(1);
        notes_.emplace_back(body);
        break;
      case ':': {
        // A CR separates too: one kept at a reference's end would be lost
        // when written at the end of a line.
        size_t k = 0;
        // Splits on space, tab and CR, so "#: a.c:1  b.c:2" gives the two references "a.c:1" and
        // "b.c:2".
        while (k < body.size()) {
          while (k < body.size() && is_space(body[k])) ++k;
          const size_t word = k;
          while (k < body.size() && !is_space(body[k])) ++k;
          if (k > word)
            entry.references.emplace_back(body.substr(word, k - word));
        }
        break;
      }
      case ',': {
        size_t k = 0;
        // "#, fuzzy, c-format" gives the flags "fuzzy" and "c-format". Because the loop runs while
        // k <= size, the text after the last comma is read too, and empty pieces are dropped.
        while (k <= body.size()) {
          size_t comma = body.find(',', k);
          if (comma == std::string_view::npos) comma = body.size();
          const std::string_view flag = trim(body.substr(k, comma - k));
          if (!flag.empty()) entry.flags.emplace_back(flag);
          k = comma + 1;
        }
        break;
      }
      default: {
        // "# text", or "#text" and "#" alone.
        std::string_view comment = text.substr(i + 1);
        if (!comment.empty() && comment.front() == ' ')
          comment.remove_prefix(1);
        entry.translator_comments.emplace_back(comment);
        break;
      }
    }
  }

  // A comment line: it starts the next entry after a msgstr, and may not
  // stand between an entry's keywords.
  void comment_started(size_t offset, bool previous = false) {
    // A comment after msgstr begins the next entry, so the current one is stored first.
    if (stage_ == Stage::kMsgstr) finish_entry(false);
    if (!ok()) return;
    if (stage_ != Stage::kComments) {
      fail(offset, "a comment inside an entry ('msgstr' expected first)");
      return;
    }
    // An entry's offset is where its first line starts, whether that line is a comment or a
    // keyword.
    if (!started_) {
      started_ = true;
      entry_.offset = offset;
    }
    // A "#|" string may go on in the next "#|" line; nothing else may.
    if (!previous) target_ = Target::kNone;
  }

  void keyword_line(size_t line_start, std::string_view text, size_t i,
                    bool obsolete, bool previous) {
    const size_t at = line_start + i;
    // A line that starts with a quote continues the string of the previous keyword.
    if (text[i] == '"') {
      continuation(line_start, text, i, obsolete, previous);
      return;
    }
    size_t k = i;
    while (k < text.size() &&
           ((text[k] >= 'a' && text[k] <= 'z') || text[k] == '_')) {
      ++k;
    }
    const std::string_view word = text.substr(i, k - i);
    int index = -1;
    if (word == "msgstr" && k < text.size() && text[k] == '[') {
      size_t d = k + 1;
      int value = 0;
      // At most three digits are read (d runs up to k + 3), so "msgstr[1234]" finds '4' where ']'
      // should be and fails.
      while (d < text.size() && text[d] >= '0' && text[d] <= '9' &&
             d - k <= 3) {
        value = value * 10 + (text[d] - '0');
        ++d;
      }
      if (d == k + 1 || d >= text.size() || text[d] != ']') {
        fail(line_start + k, "a bad form index after 'msgstr'");
        return;
      }
      index = value;
      k = d + 1;
    }
    Target target = Target::kNone;
    if (word == "msgctxt") {
      target = previous ? Target::kPrevMsgctxt : Target::kMsgctxt;
    } else if (word == "msgid") {
      target = previous ? Target::kPrevMsgid : Target::kMsgid;
    } else if (word == "msgid_plural") {
      target = previous ? Target::kPrevMsgidPlural : Target::kMsgidPlural;
    } else if (word == "msgstr" && !previous) {
      target = Target::kMsgstr;
    } else {
      // When no keyword letters were found, the error shows the single character that stands there
      // instead.
      const std::string shown(word.empty() ? text.substr(i, 1) : word);
      fail(at, word.empty() ? "unexpected '" + shown + "'"
                            : "unknown keyword '" + shown + "'");
      return;
    }
    size_t q = k;
    while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
    if (q == text.size() || text[q] != '"') {
      fail(line_start + q, "a string expected after '" +
                               std::string(text.substr(i, k - i)) + "'");
      return;
    }
    std::string value;
    if (!string_at(line_start, text, q, &value)) return;
    if (previous) {
      // A previous string is stored straight into the entry's previous fields and does not move
      // the Stage. Continuation lines for it are matched by target_.
      if (stage_ == Stage::kMsgstr) finish_entry(false);
      if (!ok()) return;
      std::optional<std::string>* field =
          target == Target::kPrevMsgctxt ? &entry_.previous_msgctxt
          : target == Target::kPrevMsgid ? &entry_.previous_msgid
                                         : &entry_.previous_msgid_plural;
      *field = std::move(value);
      target_ = target;
      target_obsolete_ = obsolete;
      return;
    }
    // Keywords in order: [msgctxt] msgid [msgid_plural] msgstr | msgstr[N].
    const Target keyword = target;
    // msgctxt or msgid after a msgstr starts a new entry. msgid_plural or msgstr there instead
    // stays in the current entry and is judged by the stage checks below.
    if ((keyword == Target::kMsgctxt || keyword == Target::kMsgid) &&
        stage_ == Stage::kMsgstr) {
      finish_entry(false);
      if (!ok()) return;
    }
    if (!started_) {
      started_ = true;
      entry_.offset = line_start;
    }
    // Once an entry has begun its keywords, all of them must carry "#~" or none may; the first
    // keyword decides which.
    if (stage_ != Stage::kComments && obsolete != entry_.obsolete) {
      fail(at, obsolete ? "an obsolete keyword in an entry that is not"
                        : "a keyword without '#~' in an obsolete entry");
      return;
    }
    switch (keyword) {
      case Target::kMsgctxt:
        if (stage_ != Stage::kComments) {
          fail(at, "'msgctxt' out of order ('msgstr' expected)");
          return;
        }
        entry_.obsolete = obsolete;
        entry_.msgctxt = std::move(value);
        stage_ = Stage::kMsgctxt;
        break;
      case Target::kMsgid:
        if (stage_ != Stage::kComments && stage_ != Stage::kMsgctxt) {
          fail(at, "'msgid' out of order ('msgstr' expected)");
          return;
        }
        entry_.obsolete = obsolete;
        entry_.msgid = std::move(value);
        msgid_offset_ = at;
        stage_ = Stage::kMsgid;
        break;
      case Target::kMsgidPlural:
        if (stage_ != Stage::kMsgid) {
          fail(at, "'msgid_plural' without 'msgid' before it");
          return;
        }
        entry_.msgid_plural = std::move(value);
        stage_ = Stage::kMsgidPlural;
        break;
      default:  // kMsgstr
        if (stage_ == Stage::kComments || stage_ == Stage::kMsgctxt) {
          fail(at, "'msgstr' without 'msgid' before it");
          return;
        }
        if (index < 0) {
          // A plain msgstr is allowed only right after msgid. After msgid_plural, msgstr[0] is
          // required; after a msgstr, a second one is an error.
          if (stage_ != Stage::kMsgid) {
            fail(at, stage_ == Stage::kMsgidPlural
                         ? "'msgstr[0]' expected after 'msgid_plural'"
                         : "a second 'msgstr' in one entry");
            return;
          }
          msgstr_ = std::move(value);
          msgstr_offset_ = at;
        } else {
          if (!entry_.msgid_plural) {
            fail(at, "'msgstr[" + std::to_string(index) +
                         "]' in an entry without 'msgid_plural'");
            return;
          }
          // Forms must come as msgstr[0], msgstr[1] and so on. A gap or a repeat is reported
          // together with the index that was expected.
          const size_t expected = entry_.msgstr_plural.size();
          if (static_cast<size_t>(index) != expected) {
            fail(at, "'msgstr[" + std::to_string(index) +
                         "]' out of sequence ('msgstr[" +
                         std::to_string(expected) + "]' expected)");
            return;
          }
          entry_.msgstr_plural.push_back(std::move(value));
        }
        stage_ = Stage::kMsgstr;
        break;
    }
    // Continuation lines will add to this keyword's string, and only if they carry the same "#~"
    // marking.
    target_ = keyword;
    target_obsolete_ = obsolete;
  }

  void continuation(size_t line_start, std::string_view text, size_t i,
                    bool obsolete, bool previous) {
    const size_t at = line_start + i;
    // A continuation must match its keyword in being previous ("#|") and in being obsolete; for
    // example, `#~ "x"` after a plain msgid fails.
    const bool previous_target = target_ == Target::kPrevMsgctxt ||
                                 target_ == Target::kPrevMsgid ||
                                 target_ == Target::kPrevMsgidPlural;
    if (target_ == Target::kNone || previous != previous_target ||
        obsolete != target_obsolete_) {
      fail(at, "a string without a keyword before it");
      return;
    }
    std::string value;
    if (!string_at(line_start, text, i, &value)) return;
    std::string* field = nullptr;
    switch (target_) {
      case Target::kMsgctxt:
        field = &*entry_.msgctxt;
        break;
      case Target::kMsgid:
        field = &entry_.msgid;
        break;
      case Target::kMsgidPlural:
        field = &*entry_.msgid_plural;
        break;
      case Target::kMsgstr:
        // In a plural entry the continuation extends the last msgstr[N] that was read.
        field = entry_.msgid_plural ? &entry_.msgstr_plural.back() : &msgstr_;
        break;
      case Target::kPrevMsgctxt:
        field = &*entry_.previous_msgctxt;
        break;
      case Target::kPrevMsgid:
        field = &*entry_.previous_msgid;
        break;
      default:
        field = &*entry_.previous_msgid_plural;
        break;
    }
    *field += value;
  }

  // The string whose opening quote is text[i], decoded into *value; the
  // rest of the line must be white space.
  bool string_at(size_t line_start, std::string_view text, size_t i,
                 std::string* value) {
    // run marks the first plain byte not yet copied into *value; plain stretches are copied in
    // bulk and each escape adds its own byte.
    const size_t open = i;
    size_t k = i + 1;
    size_t run = k;
    bool high_escape = false;  // a numeric escape gave a byte above 0x7F
    for (;; ++k) {
      k = next_quote_or_backslash(text, k);
      if (k == text.size()) {
        return fail(line_start + open, "unterminated string");
      }
      const char c = text[k];
      if (c == '"') break;
      if (c != '\\') continue;
      // Copies the plain bytes before the backslash, then decodes the escape.
      value->append(text.substr(run, k - run));
      if (k + 1 == text.size()) {
        return fail(line_start + k, "unterminated string");
      }
      const char e = text[k + 1];
      size_t next = k + 2;
      switch (e) {
        case 'n':
          *value += '\n';
          break;
        case 't':
          *value += '\t';
          break;
        case 'r':
          *value += '\r';
          break;
        case '\\':
          *value += '\\';
          break;
        case '"':
          *value += '"';
          break;
        case 'a':
          *value += '\a';
          break;
        case 'b':
          *value += '\b';
          break;
        case 'f':
          *value += '\f';
          break;
        case 'v':
          *value += '\v';
          break;
        case 'x': {
          unsigned byte = 0;
          size_t digits = 0;
          // Reads at most two hex digits: "\x41g" gives 'A' followed by 'g'. A high byte is
          // allowed here and checked for UTF-8 once the whole string is decoded.
          while (digits < 2 && next < text.size()) {
            const char h = lower(text[next]);
            if (h >= '0' && h <= '9') {
              byte = byte * 16 + static_cast<unsigned>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
              byte = byte * 16 + static_cast<unsigned>(h - 'a' + 10);
            } else {
              break;
            }
            ++digits;
            ++next;
          }
          if (digits == 0) {
            return fail(line_start + k, "bad escape '\\x' (no hex digit)");
          }
          high_escape |= byte >= 0x80;
          *value += static_cast<char>(byte);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            unsigned byte = static_cast<unsigned>(e - '0');
            // Reads at most three octal digits, the one at k + 1 and up to two more before k + 4.
            // "\101" gives 'A'; "\777" is 511 and is refused.
            while (next < k + 4 && next < text.size() && text[next] >= '0' &&
                   text[next] <= '7') {
              byte = byte * 8 + static_cast<unsigned>(text[next] - '0');
              ++next;
            }
            if (byte > 0xFF) {
              return fail(line_start + k,
                          "bad escape '" +
                              std::string(text.substr(k, next - k)) +
                              "' (above 255)");
            }
            high_escape |= byte >= 0x80;
            *value += static_cast<char>(byte);
            break;
          }
          {
            size_t length = 1;
            char32_t code_point = 0;
            // The error quotes the whole UTF-8 character after the backslash, so a multi-byte
            // character is not cut in half.
            const size_t n = utf8_sequence_at(text, k + 1, &code_point);
            if (n > 0) length = n;
            return fail(line_start + k,
                        "bad escape '\\" +
                            std::string(text.substr(k + 1, length)) + "'");
          }
      }
      // The loop's ++k then resumes just past the escape.
      k = next - 1;
      run = next;
    }
    const std::string_view raw = text.substr(open + 1, k - open - 1);
    // The raw bytes between the quotes are checked, so that an error offset points into the input
    // itself.
    const Utf8Count count = count_utf8_units(raw);
    if (count.error) {
      return fail(line_start + open + 1 + count.error->offset,
                  "invalid UTF-8 in a string");
    }
    value->append(text.substr(run, k - run));
    // Escapes by name give ASCII, which cannot break UTF-8 that the raw
    // string holds; only a numeric escape's high byte can.
    if (high_escape && count_utf8_units(*value).error) {
      return fail(line_start + open, "the string's escapes give invalid UTF-8");
    }
    // Only space, tab or CR may follow the closing quote.
    for (size_t rest = k + 1; rest < text.size(); ++rest) {
      if (!is_space(text[rest])) {
        return fail(line_start + rest, "junk after the string");
      }
    }
    return true;
  }

  void finish_entry(bool at_end) {
    if (!started_) return;
    // An entry that stops before msgstr is an error at its msgid. With comments alone, there is
    // nothing to store.
    if (stage_ != Stage::kMsgstr) {
      if (stage_ == Stage::kComments) {
        // Comments that no entry follows: nothing to keep them in.
        if (at_end) reset();
        return;
      }
      fail(msgid_offset_ != kNone ? msgid_offset_ : entry_.offset,
           "an entry without 'msgstr'");
      return;
    }
    CatalogEntry& entry = entry_;
    // Each "#." note becomes one line of entry.note.
    for (size_t i = 0; i < notes_.size(); ++i) {
      if (i > 0) entry.note += '\n';
      entry.note += notes_[i];
    }
    // An entry with an empty msgid, no msgctxt, not obsolete and not plural is the header; it goes
    // to header() and not to entries.
    if (entry.msgid.empty() && !entry.msgctxt && !entry.obsolete &&
        !entry.msgid_plural) {
      header();
      reset();
      return;
    }
    // The key is the msgctxt when there is one, and the msgid otherwise.
    entry.key = entry.msgctxt ? *entry.msgctxt : entry.msgid;
    entry.source = entry.msgid;
    if (entry.msgid_plural) {
      // A plural entry counts as translated only when it has forms and none of them is empty.
      entry.has_text = !entry.msgstr_plural.empty();
      for (const std::string& form : entry.msgstr_plural) {
        if (form.empty()) entry.has_text = false;
      }
    } else {
      entry.has_text = !msgstr_.empty();
      entry.text = std::move(msgstr_);
    }
    // In table mode the entry is handed on and its storage reused, so no catalog entries or keys
    // pile up.
    if (on_entry_ != nullptr) {
      give_to_table(&entry);
      clear_entry();
      return;
    }
    // Obsolete entries are not counted. A repeated key adds a warning, and both entries are
    // pushed.
    if (!entry.obsolete && !keys_.insert(entry.key).second) {
      result_->warnings.push_back(
          {entry.offset, "a second entry for the key " + quoted_key(entry.key) +
                             " (its text replaces the first's)"});
    }
    catalog_->entries.push_back(std::move(entry));
    reset();
  }

  // An entry the table takes, as entries_to_compile() picks them; a table
  // tells keys given twice itself.
  void give_to_table(CatalogEntry* entry) {
    // Plurals are joined before the fuzzy check, so a translated entry that is not fuzzy and
    // cannot be joined stops the read. A fuzzy entry is counted as skipped and never reaches the
    // callback.
    if (entry->obsolete || !entry->has_text) return;
    if (!plurals_.join(*catalog_, entry, result_)) return;
    if (entry->fuzzy()) {
      ++*skipped_;
      return;
    }
    (*on_entry_)(*entry);
  }

  // As reset(), keeping the strings' room for the next entry.
  void clear_entry() {
    // Clears each field in place instead of assigning a new CatalogEntry, so the strings and
    // vectors keep their allocated room.
    CatalogEntry& e = entry_;
    e.key.clear();
    e.text.clear();
    e.has_text = true;
    e.source.clear();
    e.note.clear();
    e.msgctxt.reset();
    e.msgid.clear();
    e.msgid_plural.reset();
    e.msgstr_plural.clear();
    e.translator_comments.clear();
    e.references.clear();
    e.flags.clear();
    e.previous_msgctxt.reset();
    e.previous_msgid.reset();
    e.previous_msgid_plural.reset();
    e.obsolete = false;
    e.state.clear();
    e.offset = 0;
    clear_reading_state();
  }

  void header() {
    // A second header entry is an error at that entry's offset.
    if (catalog_->po_header) {
      fail(entry_.offset, "a second header entry (msgid \"\")");
      return;
    }
    if (const auto content = header_field(msgstr_, "Content-Type")) {
      // Finds "charset=" in any letter case. Its value runs up to ';' or white space, so
      // "text/plain; charset=ISO-8859-1" gives ISO-8859-1, which is refused at the msgstr.
      const size_t at = [&] {
        for (size_t i = 0; i + 8 <= content->size(); ++i) {
          if (equal_ignoring_case(content->substr(i, 8), "charset=")) {
            return i + 8;
          }
        }
        return std::string_view::npos;
      }();
      if (at != std::string_view::npos) {
        std::string_view charset = content->substr(at);
        size_t end = 0;
        while (end < charset.size() && charset[end] != ';' &&
               !is_space(charset[end])) {
          ++end;
        }
        charset = charset.substr(0, end);
        // Accepts UTF-8 and UTF8, the ASCII names, the template placeholder "CHARSET" spelled
        // exactly so, and an empty value.
        if (!equal_ignoring_case(charset, "UTF-8") &&
            !equal_ignoring_case(charset, "UTF8") &&
            !equal_ignoring_case(charset, "ASCII") &&
            !equal_ignoring_case(charset, "US-ASCII") && charset != "CHARSET" &&
            !charset.empty()) {
          fail(msgstr_offset_, "the header's charset '" + std::string(charset) +
                                   "' is not UTF-8 (texts must be UTF-8)");
          return;
        }
      }
    }
    if (const auto language = header_field(msgstr_, "Language")) {
      // A non-empty Language field replaces the language the caller gave.
      if (!language->empty()) catalog_->target_language = *language;
    }
    catalog_->po_header = std::move(msgstr_);
    // The comments kept above the header entry become the catalog's header comments.
    catalog_->po_header_comments = std::move(raw_comments_);
  }

  void reset() {
    // Unlike clear_entry, this replaces the entry with a fresh one; it is used after an entry has
    // been moved into the catalog or into the header.
    entry_ = CatalogEntry();
    clear_reading_state();
  }

  // What the reader keeps about the entry besides the entry itself.
  void clear_reading_state() {
    notes_.clear();
    raw_comments_.clear();
    msgstr_.clear();
    started_ = false;
    stage_ = Stage::kComments;
    target_ = Target::kNone;
    msgid_offset_ = kNone;
  }

  // Marks msgid_offset_ as not yet seen, so that an entry without msgstr falls back to its own
  // start offset.
  static constexpr size_t kNone = static_cast<size_t>(-1);

  std::string_view s_;
  Catalog* catalog_;
  CatalogRead* result_;
  const std::function<void(const CatalogEntry&)>* on_entry_;
  size_t* skipped_;
  PluralJoin plurals_;
  // Keys already stored, used to warn about duplicates; it is filled only when a catalog is being
  // built.
  std::unordered_set<std::string> keys_;

  // The entry being read.
  CatalogEntry entry_;
  std::vector<std::string> notes_;
  std::vector<std::string> raw_comments_;
  std::string msgstr_;
  bool started_ = false;
  Stage stage_ = Stage::kComments;
  Target target_ = Target::kNone;
  bool target_obsolete_ = false;
  // Where the msgid keyword stood, so that "an entry without 'msgstr'" points at it.
  size_t msgid_offset_ = kNone;
  // Where the plain msgstr stood, the offset given for a header charset error.
  size_t msgstr_offset_ = 0;
};

}  // namespace

// Reads the entries without joining plurals: plural entries keep their msgstr_plural forms and
// have no joined text yet.
CatalogRead read_po_entries(std::string_view bytes, Catalog* catalog) {
  CatalogRead result;
  PoReader reader(bytes, catalog, &result);
  reader.read();
  return result;
}

// Joining after the whole read means every plural entry is judged by the file's header and
// language, wherever the header stands. Warnings from the read are kept, and the join's error, if
// any, becomes the result's.
CatalogRead read_po(std::string_view bytes, Catalog* catalog) {
  CatalogRead result = read_po_entries(bytes, catalog);
  if (!result.ok()) return result;
  CatalogRead plurals = join_po_plurals(catalog);
  result.error = std::move(plurals.error);
  return result;
}

// Uses a new PluralJoin, so the mapping follows the catalog's current header and language, and the
// loop stops at the first entry that cannot be joined.
CatalogRead join_po_plurals(Catalog* catalog) {
  CatalogRead result;
  PluralJoin join;
  for (CatalogEntry& entry : catalog->entries) {
    if (!join.join(*catalog, &entry, &result)) return result;
  }
  return result;
}

CatalogRead read_po_for_table(
    std::string_view bytes, std::string_view language,
    const std::function<void(const CatalogEntry&)>& on_entry, size_t* skipped) {
  CatalogRead result;
  // The catalog only ever receives the header. Entries are joined as they are read, using whatever
  // header has been read by then, and each one goes to on_entry. The caller's language applies
  // unless the header names one.
  Catalog catalog;  // the header alone
  catalog.target_language = language;
  PoReader reader(bytes, &catalog, &result, &on_entry, skipped);
  reader.read();
  return result;
}

}  // namespace stblc
