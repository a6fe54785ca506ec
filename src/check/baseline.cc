/*
 * Writes and reads the baseline text format and matches a run's findings against it.
 * finding_fingerprint hashes a finding's four parts with a length-prefixed 64-bit FNV-1a, and
 * baseline_names gives each path the shortest run of trailing components that sets it apart.
 * baseline_text escapes each entry's fields and sorts the lines; parse_baseline undoes this and
 * stops at the first flaw, which it records in a BaselineProblem that baseline_problem_message
 * turns into text. KnownFindings counts parsed entries by identity, so a finding can take each one
 * at most once.
 */
#include "check/baseline.h"

#include <algorithm>
#include <cassert>

#include "check/check_options.h"
#include "diagnostic/diagnostic.h"
#include "format/hex.h"
#include "format/text_encoding.h"

namespace stblc {
namespace {

constexpr std::string_view kHeader = "stblcheck baseline 1";
// With this prefix, parse_baseline can tell a header of another version (kVersion) from a file
// that is not a baseline at all (kHeader).
constexpr std::string_view kHeaderStart = "stblcheck baseline ";

// FNV-1a, 64 bits: the same on every machine, so baselines travel.
struct Fnv64 {
  uint64_t value = 0xCBF29CE484222325u;
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) {
      value ^= c;
      value *= 0x100000001B3u;
    }
  }
  // Each part's length first: ("ab", "") and ("a", "b") differ.
  void add_part(std::string_view bytes) {
    // The length goes in as eight bytes, low byte first. A part of length 1 therefore adds 01 and
    // then seven zero bytes before its own bytes.
    uint64_t size = bytes.size();
    for (int i = 0; i < 8; ++i, size >>= 8) {
      value ^= size & 0xFF;
      value *= 0x100000001B3u;
    }
    add(bytes);
  }
};

// The length of the UTF-8 sequence at text[i] when it is a whole, shortest
// form of a code point that is not ASCII nor a C1 control; else 0.
size_t utf8_length(std::string_view text, size_t i) {
  char32_t code;
  const size_t length = utf8_sequence_at(text, i, &code);
  // A length of 2 or more rules out ASCII, and code >= 0xA0 rules out the C1 controls U+0080 to
  // U+009F, which escape_field then writes byte by byte as \xHH. Any other result gives 0.
  return length >= 2 && code >= 0xA0 ? length : 0;
}

// A field as the file holds it: no space, no line break, and the same
// bytes back from unescape_field().
std::string escape_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Printable ASCII passes through unchanged, except backslash and '#'. Space and DEL fall
    // through to the \xHH branch. A file field that began with '#' would otherwise make
    // parse_baseline skip the line as a comment.
    if (c > 0x20 && c < 0x7F && c != '\\' && c != '#') {
      out += static_cast<char>(c);
      ++i;
    } else if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (const size_t length = c >= 0x80 ? utf8_length(text, i) : 0) {
      out.append(text, i, length);
      i += length;
    } else {
      out += "\\x" + hex(c, 2);
      ++i;
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Any character other than a backslash is copied as is. On false, *out holds whatever was decoded
// before the bad escape.
bool unescape_field(std::string_view field, std::string* out) {
  out->clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      *out += field[i];
    } else if (i + 1 < field.size() && field[i + 1] == '\\') {
      *out += '\\';
      ++i;
    } else if (i + 3 < field.size() && field[i + 1] == 'x' &&
               hex_value(field[i + 2]) >= 0 && hex_value(field[i + 3]) >= 0) {
      *out += static_cast<char>(hex_value(field[i + 2]) << 4 |
                                hex_value(field[i + 3]));
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

bool parse_hex64(std::string_view field, uint64_t* value) {
  // The field must be exactly 16 digits, in either case, so the shifts below never drop a digit.
  if (field.size() != 16) return false;
  *value = 0;
  for (char c : field) {
    const int digit = hex_value(c);
    if (digit < 0) return false;
    *value = *value << 4 | static_cast<uint64_t>(digit);
  }
  return true;
}

bool known_check(std::string_view name) {
  for (int rule = 0; rule < kRules; ++rule) {
    if (name == check_name(static_cast<Rule>(rule))) return true;
  }
  return false;
}

// The path's components, without empty ones and ".".
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  // For example, "./lang//de/x.stbl" gives lang, de, x.stbl. The empty part from a leading slash
  // or a doubled slash is dropped.
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") out.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

}  // namespace

uint64_t finding_fingerprint(std::string_view check, std::string_view base,
                             std::string_view translation,
                             std::string_view message) {
  Fnv64 hash;
  hash.add_part(check);
  hash.add_part(base);
  hash.add_part(translation);
  hash.add_part(message);
  return hash.value;
}

std::vector<std::string> baseline_names(const std::vector<const char*>& paths) {
  std::vector<std::vector<std::string_view>> parts;
  for (const char* path : paths) parts.push_back(components(path));
  std::vector<size_t> depth(paths.size(), 1);
  std::vector<std::string> names(paths.size());
  // Each round rebuilds every name from its current depth, then deepens each path whose name
  // equals another's while it still has components. The loop ends after a round that deepens none.
  // For lang/de/strings.stbl and lang/fr/strings.stbl, round one gives strings.stbl twice, and
  // round two gives de/strings.stbl and fr/strings.stbl.
  for (bool deeper = true; deeper;) {
    for (size_t i = 0; i < paths.size(); ++i) {
      if (parts[i].empty()) {
        names[i] = paths[i];  // "/" or ".": nothing shorter names it
        continue;
      }
      const size_t n = std::min(depth[i], parts[i].size());
      names[i].clear();
      for (size_t j = parts[i].size() - n; j < parts[i].size(); ++j) {
        if (!names[i].empty()) names[i] += '/';
        names[i] += parts[i][j];
      }
    }
    deeper = false;
    for (size_t i = 0; i < paths.size(); ++i) {
      for (size_t j = 0; j < paths.size(); ++j) {
        // Identical paths reach their full length and stay equal. The depth bound then stops them,
        // so the loop still ends.
        if (i != j && names[i] == names[j] && depth[i] < parts[i].size()) {
          ++depth[i];
          deeper = true;
          break;
        }
      }
    }
  }
  return names;
}

std::string baseline_text(const std::vector<BaselineEntry>& entries) {
  std::vector<std::string> lines;
  lines.reserve(entries.size());
  for (const BaselineEntry& e : entries) {
    // Every line written must pass parse_baseline's checks, so a written file can be read back.
    assert(!e.file.empty() && known_check(e.check));
    std::string line = escape_field(e.file) + ' ' + hex(e.key_hash) + ' ' +
                       e.check + ' ' + hex(e.fingerprint);
    // The key goes last and only when known; otherwise the line has four fields.
    if (!e.key.empty()) line += ' ' + escape_field(e.key);
    lines.push_back(std::move(line));
  }
  // Sorting whole lines makes the text independent of the order of the entries.
  std::sort(lines.begin(), lines.end());
  std::string out(kHeader);
  out += '\n';
  for (const std::string& line : lines) out += line + '\n';
  return out;
}

bool parse_baseline(std::string_view text, std::vector<BaselineEntry>* entries,
                    BaselineProblem* problem) {
  entries->clear();
  size_t number = 0;
  const auto flaw = [&](BaselineFlaw what, std::string_view found) {
    *problem = {number, what, std::string(found)};
    return false;
  };
  while (!text.empty() || number == 0) {
    ++number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // If there is no line break, the rest of the text is the last line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A CRLF line ending reads the same as LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 1) {
      if (line == kHeader) continue;
      if (line.starts_with(kHeaderStart)) {
        return flaw(BaselineFlaw::kVersion, line.substr(kHeaderStart.size()));
      }
      return flaw(BaselineFlaw::kHeader, line);
    }
    // Skipped lines still count, so a problem's line number matches the file.
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string_view> fields;
    // Every single space splits. Two spaces in a row, or a space at the start or end, give an
    // empty field, which the check below rejects.
    for (size_t space; (space = line.find(' ')) != std::string_view::npos;) {
      fields.push_back(line.substr(0, space));
      line.remove_prefix(space + 1);
    }
    fields.push_back(line);
    if (fields.size() < 4 || fields.size() > 5 ||
        std::find(fields.begin(), fields.end(), "") != fields.end()) {
      // A field-count flaw records no found text.
      return flaw(BaselineFlaw::kFields, "");
    }
    BaselineEntry entry;
    if (!unescape_field(fields[0], &entry.file)) {
      return flaw(BaselineFlaw::kEscape, fields[0]);
    }
    if (!parse_hex64(fields[1], &entry.key_hash)) {
      return flaw(BaselineFlaw::kKeyHash, fields[1]);
    }
    if (!known_check(fields[2])) return flaw(BaselineFlaw::kCheck, fields[2]);
    entry.check = fields[2];
    if (!parse_hex64(fields[3], &entry.fingerprint)) {
      return flaw(BaselineFlaw::kFingerprint, fields[3]);
    }
    // A fifth field, when present, is the key.
    if (fields.size() == 5 && !unescape_field(fields[4], &entry.key)) {
      return flaw(BaselineFlaw::kEscape, fields[4]);
    }
    entries->push_back(std::move(entry));
  }
  return true;
}

std::string baseline_problem_message(std::string_view path,
                                     const BaselineProblem& problem) {
  std::string what;
  switch (problem.flaw) {
    case BaselineFlaw::kHeader:
      what = "not a stblcheck baseline: the first line is not '" +
             std::string(kHeader) + "'";
      break;
    case BaselineFlaw::kVersion:
      what = "baseline version " + quoted_key(problem.found) +
             " is not known; this stblcheck reads version 1";
      break;
    case BaselineFlaw::kFields:
      what =
          "a line holds four or five fields separated by single spaces: "
          "the file, the key hash, the check, the fingerprint and the key";
      break;
    case BaselineFlaw::kKeyHash:
      what = "the key hash " + quoted_key(problem.found) +
             " is not 16 hexadecimal digits";
      break;
    case BaselineFlaw::kCheck:
      what = "unknown check " + quoted_key(problem.found);
      break;
    case BaselineFlaw::kFingerprint:
      what = "the fingerprint " + quoted_key(problem.found) +
             " is not 16 hexadecimal digits";
      break;
    case BaselineFlaw::kEscape:
      what = "a backslash in " + quoted_key(problem.found) +
             " starts no escape (\\\\ or \\xHH)";
      break;
  }
  return escaped(path) + ":" + std::to_string(problem.line) +
         ": error: " + what + "\n";
}

KnownFindings::KnownFindings(const std::vector<BaselineEntry>& entries)
    : untaken_(entries.size()) {
  // A line given n times gives its identity a count of n.
  for (const BaselineEntry& entry : entries) ++left_[identity(entry)];
}

bool KnownFindings::take(const BaselineEntry& finding) {
  // Once every entry is taken, this returns false without building an identity.
  if (untaken_ == 0) return false;
  const auto it = left_.find(identity(finding));
  // A count of 0 means every line with this identity has already been taken.
  if (it == left_.end() || it->second == 0) return false;
  --it->second;
  --untaken_;
  return true;
}

std::string KnownFindings::identity(const BaselineEntry& entry) {
  // The key is left out, so a finding matches its entry whether or not either one knew the key.
  return entry.file + '\0' + hex(entry.key_hash) + entry.check + '\0' +
         hex(entry.fingerprint);
}

}  // namespace stblc
