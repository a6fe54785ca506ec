#include "convert/tagged_writer.h"

#include <cassert>
#include <string_view>

#include "convert/tagged_reader.h"
#include "diagnostic/diagnostic.h"
#include "scan/pair_finder.h"

namespace stblc {
namespace {

// What in an entry the tagged syntax cannot hold, worded; empty if
// nothing. The pair rule (pair_finder.h) ends a key at its first </KEY>
// and refuses a <KEY> before it, ends a text at its first </STR> and
// refuses a <STR> before it, and a note's <KEY> would open a pair; the
// scan ends at a zero byte.
std::string unwritable(const CatalogEntry& entry) {
  const std::string key = "key " + quoted_key(entry.key);
  const auto holding = [](std::string_view bytes,
                          std::initializer_list<std::string_view> tags) {
    std::string_view found;
    size_t first = std::string_view::npos;
    for (std::string_view tag : tags) {
      const size_t at = bytes.find(tag);
      if (at < first) {
        first = at;
        found = tag;
      }
    }
    return found;
  };
  if (entry.key.empty())
    return "an empty key cannot be written as a tagged pair";
  if (entry.key.find('\0') != std::string::npos) {
    return key + " holds a zero byte, which a tagged source cannot hold";
  }
  if (const auto tag = holding(entry.key, {kKeyOpen, kKeyClose});
      !tag.empty()) {
    return key + " holds " + quoted(tag) +
           ", which would end it in a tagged source";
  }
  const std::string_view text =
      entry.has_text ? std::string_view(entry.text) : std::string_view();
  if (text.find('\0') != std::string::npos) {
    return "the text of " + key +
           " holds a zero byte, which a tagged source cannot hold";
  }
  if (const auto tag = holding(text, {kStrOpen, kStrClose}); !tag.empty()) {
    return "the text of " + key + " holds " + quoted(tag) +
           ", which would end it in a tagged source";
  }
  if (entry.note.find('\0') != std::string::npos) {
    return "the note of " + key +
           " holds a zero byte, which a tagged source cannot hold";
  }
  if (entry.note.find(kKeyOpen) != std::string::npos) {
    return "the note of " + key + " holds " + quoted(kKeyOpen) +
           ", which would open a pair in a tagged source";
  }
  return {};
}

void append_note(std::string_view note, std::string* out) {
  // A last line break stays: the "#" line after it keeps it.
  while (!note.empty() &&
         (note.back() == ' ' || note.back() == '\t' || note.back() == '\r' ||
          note.back() == '\v' || note.back() == '\f')) {
    note.remove_suffix(1);
  }
  if (note.empty()) return;
  for (;;) {
    const size_t end = note.find('\n');
    std::string_view line = note.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // "#" alone for an empty line: no white space at a line's end.
    *out += line.empty() ? "#" : "# ";
    *out += line;
    *out += '\n';
    if (end == std::string_view::npos) break;
    note.remove_prefix(end + 1);
  }
}

}  // namespace

bool write_tagged(const Catalog& catalog, std::string* out,
                  ConvertProblem* why) {
  assert(out != nullptr && why != nullptr);
  out->clear();
  for (const CatalogEntry& entry : catalog.entries) {
    if (std::string problem = unwritable(entry); !problem.empty()) {
      *why = ConvertProblem{entry.offset, std::move(problem)};
      return false;
    }
    // A blank line between entries, where the previous pair's </STR>
    // ends the line: it reads as no note.
    if (!out->empty()) *out += '\n';
    append_note(entry.note, out);
    *out += kKeyOpen;
    *out += entry.key;
    *out += kKeyClose;
    *out += '\n';
    *out += kStrOpen;
    if (entry.has_text) *out += entry.text;
    *out += kStrClose;
    *out += '\n';
  }
  return true;
}

}  // namespace stblc
