#include "check/check.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "check/baseline.h"
#include "check/check_options.h"
#include "check/html_report.h"
#include "check/placeholders.h"
#include "check/replace_file.h"
#include "check/report.h"
#include "check/rules.h"
#include "diagnostic/checked_output.h"
#include "diagnostic/diagnostic.h"
#include "diagnostic/mapped_files.h"
#include "diagnostic/opened_table.h"
#include "diagnostic/scan_messages.h"
#include "diagnostic/tool_arguments.h"
#include "format/file_bytes.h"
#include "format/hex.h"
#include "format/text_encoding.h"
#include "message/plural.h"
#include "reader/stbl_reader.h"
#include "reader/utf16_to_utf8.h"
#include "scan/pair_finder.h"

namespace stblc {
namespace {

constexpr char kUsage[] =
    "usage: stblcheck [--json] [--error=CHECKS] [--warning=CHECKS] "
    "[--ignore=CHECKS]\n"
    "                 [--baseline=FILE] [--write-baseline=FILE] "
    "[--html=FILE]\n"
    "                 [--locale=NAME] BASE TRANSLATION... "
    "[--keys SOURCE...]\n";
constexpr char kHelp[] =
    "\n"
    "Checks each TRANSLATION (an STBL file) against the BASE table, key by\n"
    "key, and prints each finding, then a summary line per translation.\n"
    "\n"
    "Checks, and their severity unless told otherwise:\n"
    "  missing       a base key the translation lacks           warning\n"
    "  extra         a translation key the base lacks           warning\n"
    "  placeholders  a placeholder the base text lacks, or of\n"
    "                another type, or with other flags          error\n"
    "                a placeholder or %% of the base dropped    warning\n"
    "  markup        markup tags that differ                    warning\n"
    "  whitespace    leading or trailing white space, or the\n"
    "                number of line breaks, differs; a lone\n"
    "                carriage return; \\n typed for a break      warning\n"
    "  unchanged     the translation is the base text itself    ignored\n"
    "  blank         the translation is empty or white space,\n"
    "                the base is not                            warning\n"
    "  messages      a malformed message; a plural category\n"
    "                the locale needs missing; an argument of\n"
    "                another name or kind than the base's       error\n"
    "                a category the locale never uses           warning\n"
    "\n"
    "  --error=CHECKS, --warning=CHECKS, --ignore=CHECKS\n"
    "            set the severity of checks (names separated by commas, or\n"
    "            all), in the order given\n"
    "  --json    print one JSON document instead\n"
    "  --baseline=FILE\n"
    "            report only the findings the baseline FILE does not\n"
    "            list; a listed finding is not an error for the status\n"
    "  --write-baseline=FILE\n"
    "            write this run's findings to FILE, as a baseline\n"
    "  --html=FILE\n"
    "            write a status page of the translations to FILE\n"
    "  --locale=NAME\n"
    "            the locale of every TRANSLATION (pt-BR, ru), for the\n"
    "            plural categories of its messages; without it, each\n"
    "            file's name without its extension (ru.stbl: ru)\n"
    "  --keys    name the keys behind the hashes, and locate findings at\n"
    "            their pairs, from the tagged SOURCE files\n"
    "  -h, --help     print this help\n"
    "  -V, --version  print the version\n"
    "\n"
    "Exit status: 0 when no finding is an error, 1 when one is, 2 for a\n"
    "malformed call, a file that cannot be read or is not sound, or output\n"
    "that could not be written.\n";

// Checks translations against the base, key by key. A lookup waits on
// memory and the rules read every text, so a large base is checked in two
// halves at once, each into a part of the report of its own, joined in
// the base's order: the findings come out as one pass would give them.
class Checker {
 public:
  Checker(const CheckOptions& options, const StblReader& base,
          const char* base_file)
      : options_(options), base_(base), base_file_(base_file) {}

  void check(Report* report) {
    const StblReader& translation = report->reader;
    const MessageLocale locale = locale_of(report->file);
    const uint32_t base_count = base_.entry_count();
    // Below this a second thread costs more than it saves.
    constexpr uint32_t kTwoHalves = 1 << 14;
    const uint32_t split =
        base_count >= kTwoHalves ? base_count / 2 : base_count;
    Part first(*this, *report, locale), second(*this, *report, locale);
    std::exception_ptr failed;
    std::thread other;
    if (split < base_count) {
      other = std::thread([&] {
        try {
          second.check(split, base_count);
        } catch (...) {
          failed = std::current_exception();
        }
      });
    }
    first.check(0, split);
    if (other.joinable()) other.join();
    if (failed) std::rethrow_exception(failed);
    first.join(std::move(second));
    // The translation's records no base key found are extra, without
    // looking each up in the base again.
    for (const StblRecord t : translation.records()) {
      if (first.marked(t.units_offset / 2)) continue;
      ++first.extra;
      first.add(Rule::kExtra, t.key_hash, false,
                " is not in the base " + quoted(base_file_), std::nullopt, t);
    }
    report->translated = first.translated;
    report->missing = first.missing;
    report->extra = first.extra;
    report->unchanged = first.unchanged;
    report->errors = first.errors;
    report->warnings = first.warnings;
    report->findings = std::move(first.findings);
    if (first.locale.unchecked) {
      std::fputs(
          file_message("stblcheck", report->file, Severity::kWarning, false, 0,
                       "no plural rules for locale " + quoted(locale.name) +
                           ": categories not checked" +
                           (options_.locale ? "" : " (give --locale=NAME)"))
              .c_str(),
          stderr);
    }
  }

 private:
  // What one thread found for a run of the base's records.
  struct Part {
    Part(const Checker& checker, const Report& report,
         const MessageLocale& locale)
        : checker(checker),
          report(report),
          locale(locale),
          matched(report.reader.file_size() / 128 + 1) {}

    // The base's records from position `begin` to `end`.
    void check(uint32_t begin, uint32_t end) {
      const StblReader& translation = report.reader;
      const StblReader& base = checker.base_;
      constexpr uint32_t kAhead = 16;  // lookups whose memory is on its way
      for (uint32_t i = begin; i < end; ++i) {
        if (end - i > kAhead) {
          translation.prefetch(base.record(i + kAhead).key_hash);
        }
        const StblRecord b = base.record(i);
        const std::optional<StblRecord> t = translation.find(b.key_hash);
        if (!t) {
          ++missing;
          add(Rule::kMissing, b.key_hash, true,
              " is missing from " + quoted(report.file), b, std::nullopt);
          continue;
        }
        mark(t->units_offset / 2);
        ++translated;
        compare(b, *t);
      }
    }

    void compare(const StblRecord& b, const StblRecord& t) {
      checker.base_.utf16_into(b, &base_text);
      report.reader.utf16_into(t, &text);
      found.clear();
      compare_texts(base_text, text, &found, &locale);
      for (TextFinding& f : found) {
        if (f.rule == Rule::kUnchanged) ++unchanged;
        add(f.rule, b.key_hash, f.in_base, std::move(f.message), b, t, f.at);
      }
    }

    // `at`: where in the translation's text the finding lies (units), npos
    // for a finding about the key.
    void add(Rule rule, uint64_t key_hash, bool about_base, std::string message,
             std::optional<StblRecord> base,
             std::optional<StblRecord> translation,
             size_t at = std::u16string_view::npos) {
      const Level level = checker.options_.levels[int(rule)];
      if (level == Level::kIgnore) return;
      ++(level == Level::kError ? errors : warnings);
      Finding finding;
      finding.rule = rule;
      finding.level = level;
      finding.key_hash = key_hash;
      finding.about_base = about_base;
      finding.message = std::move(message);
      finding.base = base;
      finding.translation = translation;
      finding.at = at;
      findings.push_back(std::move(finding));
    }

    // Takes in what `later` found, after this part's own.
    void join(Part&& later) {
      translated += later.translated;
      missing += later.missing;
      unchanged += later.unchanged;
      errors += later.errors;
      warnings += later.warnings;
      locale.unchecked = locale.unchecked || later.locale.unchecked;
      for (size_t i = 0; i < matched.size(); ++i) {
        matched[i] |= later.matched[i];
      }
      findings.insert(findings.end(),
                      std::make_move_iterator(later.findings.begin()),
                      std::make_move_iterator(later.findings.end()));
    }

    const Checker& checker;
    const Report& report;
    MessageLocale locale;  // its own flag
    uint32_t translated = 0, missing = 0, extra = 0, unchanged = 0;
    uint32_t errors = 0, warnings = 0;
    std::vector<Finding> findings;
    // The translation's records a key found, a bit each at units_offset / 2
    // (texts start at least 12 bytes apart).
    void mark(size_t bit) { matched[bit / 64] |= uint64_t{1} << bit % 64; }
    bool marked(size_t bit) const { return matched[bit / 64] >> bit % 64 & 1; }
    std::vector<uint64_t> matched;
    // Reused: no allocation per text.
    std::u16string base_text, text;
    std::vector<TextFinding> found;
  };

  // The locale of a translation: --locale, else its file's name without
  // its folders and its last extension ("pt_BR.stbl": pt_BR).
  MessageLocale locale_of(std::string_view file) const {
    MessageLocale locale;
    if (options_.locale) {
      locale.name = options_.locale;
    } else {
      std::string_view name = file.substr(file.rfind('/') + 1);
      const size_t dot = name.rfind('.');
      if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
      locale.name = name;
    }
    bool known = false;
    const PluralRules* rules = plural_rules_for(locale.name, &known);
    locale.rules = known ? rules : nullptr;
    return locale;
  }

  const CheckOptions& options_;
  const StblReader& base_;
  const char* base_file_;
};

std::u16string units_of(std::string_view text, Encoding encoding) {
  std::u16string out;
  const ByteUnits& table = byte_units(encoding);
  for (unsigned char c : text) out.push_back(static_cast<char16_t>(table[c]));
  return out;
}

// The text's units if it is valid UTF-8; else empty, *valid false.
std::u16string utf8_units(std::string_view text, bool* valid) {
  const Utf8Count count = count_utf8_units(text);
  *valid = !count.error;
  if (!*valid) return u"";
  std::string bytes(2 * count.units, '\0');
  size_t written;
  decode_utf8(text, reinterpret_cast<uint8_t*>(bytes.data()), count.units,
              &written);
  std::u16string units(count.units, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] =
        static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                              static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  }
  return units;
}

// The byte of UTF-8 text where unit `at` starts.
size_t utf8_byte_of_unit(std::string_view text, size_t at) {
  size_t units = 0, i = 0;
  while (i < text.size() && units < at) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80   ? 1
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                                        : 4;
    units += length == 4 ? 2 : 1;
    i += length;
  }
  return i;
}

// Names the keys of the findings and locates them at their pairs in the
// sources: at a pair of the key whose text, read in any encoding, is the
// table's (the last such for a translation's text, the first for the
// base's). False after printing why a source cannot be used.
bool locate(const std::vector<const char*>& sources, const StblReader& base,
            std::vector<std::unique_ptr<Report>>& reports,
            std::deque<std::string>* keys) {
  std::unordered_map<uint64_t, std::vector<std::pair<Finding*, Report*>>>
      wanted;
  for (const auto& report : reports) {
    for (Finding& f : report->findings) {
      wanted[f.key_hash].emplace_back(&f, report.get());
    }
  }
  // Every source is scanned, findings or not: a source that cannot be
  // used is a mistake in the call however the tables compare.
  std::u16string table_text;
  for (const char* source : sources) {
    std::unique_ptr<LineTracker> lines;
    const char* lines_of = nullptr;
    record_mapped_file(source);  // scan_pairs() maps it
    const SourceScan scan = scan_pairs(source, [&](const Pair& pair,
                                                   uint64_t key_hash,
                                                   std::string_view bytes) {
      const auto it = wanted.find(key_hash);
      if (it == wanted.end()) return;
      if (lines_of != bytes.data()) {
        lines = std::make_unique<LineTracker>(bytes);
        lines_of = bytes.data();
      }
      // The pair's text read each way, once; the findings of one table
      // text are next to each other, so its comparison is kept for them.
      bool valid_utf8;
      const std::u16string as_utf8 = utf8_units(pair.text, &valid_utf8);
      const std::u16string as_bytes = units_of(pair.text, Encoding::kBytes);
      const std::u16string as_1252 =
          units_of(pair.text, Encoding::kWindows1252);
      // The text last read, and from which table.
      const StblReader* compared_in = nullptr;
      std::optional<StblRecord> compared;
      enum { kNoMatch, kUtf8, kOnePerByte } match = kNoMatch;
      for (auto& [f, report] : it->second) {
        if (!f->key) {
          keys->emplace_back(pair.key);
          f->key = &keys->back();
        }
        if (f->about_base && f->path) continue;  // the first match
        const std::optional<StblRecord>& record =
            f->about_base ? f->base : f->translation;
        const StblReader& table = f->about_base ? base : report->reader;
        if (&table != compared_in || record != compared) {
          compared_in = &table;
          compared = record;
          table.utf16_into(*record, &table_text);
          match = valid_utf8 && as_utf8 == table_text ? kUtf8
                  : as_bytes == table_text || as_1252 == table_text
                      ? kOnePerByte
                      : kNoMatch;
        }
        if (match == kNoMatch) continue;
        size_t at_byte = 0;
        if (f->at != std::u16string_view::npos) {
          at_byte =
              match == kUtf8 ? utf8_byte_of_unit(pair.text, f->at) : f->at;
        }
        keys->emplace_back(pair.key);  // the matching pair's spelling
        f->key = &keys->back();
        f->path = source;
        const std::string_view where = f->at == std::u16string_view::npos
                                           ? pair.key
                                           : pair.text.substr(at_byte);
        f->where =
            lines->snippet(static_cast<size_t>(where.data() - bytes.data()));
      }
    });
    if (const std::string problem = scan_problem("stblcheck", source, scan);
        !problem.empty()) {
      std::fputs(problem.c_str(), stderr);
      return false;
    }
  }
  return true;
}

const char* level_name(Level level) {
  return level == Level::kError ? "error" : "warning";
}

std::string subject(const Finding& f) {
  return f.key ? "key " + quoted_key(*f.key) : "key hash " + hex(f.key_hash);
}

std::string summary(const Report& r, uint32_t base_count) {
  const double percent = base_count ? 100.0 * r.translated / base_count : 100.0;
  char figure[32];
  std::snprintf(figure, sizeof figure, "%.1f", percent);
  auto count = [](uint32_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  return escaped(r.file) + ": " + std::to_string(r.translated) + " of " +
         std::to_string(base_count) + " texts translated (" + figure + "%); " +
         std::to_string(r.missing) + " missing, " + std::to_string(r.extra) +
         " extra; " + count(r.errors, "error") + ", " +
         count(r.warnings, "warning");
}

// Only with --baseline: how many findings it took, and how many of its
// entries no finding took (the baseline wants writing again).
std::string baseline_summary(const PageBaseline& b) {
  return escaped(b.file) + ": " + std::to_string(b.known) +
         (b.known == 1 ? " finding" : " findings") +
         " known from the baseline, not reported; " + std::to_string(b.gone) +
         (b.gone == 1 ? " baseline entry no longer occurs"
                      : " baseline entries no longer occur");
}

void print_text(const std::vector<std::unique_ptr<Report>>& reports,
                uint32_t base_count, const PageBaseline* baseline,
                CheckedOutput* out) {
  const bool colour =
      isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr;
  for (const auto& report : reports) {
    for (const Finding& f : report->findings) {
      const std::string message =
          subject(f) + f.message + " [" + check_name(f.rule) + "]";
      const Severity severity =
          f.level == Level::kError ? Severity::kError : Severity::kWarning;
      if (f.path) {
        out->write(
            format_diagnostic(f.path, f.where, severity, message, colour));
      } else {
        out->write(escaped(report->file) + ": " + level_name(f.level) + ": " +
                   message + "\n");
      }
    }
  }
  for (const auto& report : reports) {
    out->write(summary(*report, base_count) + "\n");
  }
  if (baseline) out->write(baseline_summary(*baseline) + "\n");
}

void print_json(const std::vector<std::unique_ptr<Report>>& reports,
                const StblReader& base, const char* base_file,
                const PageBaseline* baseline, CheckedOutput* output) {
  std::string out =
      "{\n  \"base\": " + json_quoted(base_file) +
      ",\n  \"base_texts\": " + std::to_string(base.entry_count());
  if (baseline) {
    out += ",\n  \"baseline\": {\"file\": " + json_quoted(baseline->file) +
           ", \"known\": " + std::to_string(baseline->known) +
           ", \"no_longer_occurring\": " + std::to_string(baseline->gone) + "}";
  }
  out += ",\n  \"translations\": [";
  const char* separator = "\n";
  for (const auto& report : reports) {
    const Report& r = *report;
    out += separator;
    separator = ",\n";
    out += "    {\"file\": " + json_quoted(r.file) +
           ", \"translated\": " + std::to_string(r.translated) +
           ", \"missing\": " + std::to_string(r.missing) +
           ", \"extra\": " + std::to_string(r.extra) +
           ", \"unchanged\": " + std::to_string(r.unchanged) +
           ", \"errors\": " + std::to_string(r.errors) +
           ", \"warnings\": " + std::to_string(r.warnings) +
           (baseline ? ", \"known\": " + std::to_string(r.known) : "") +
           ",\n     \"findings\": [";
    const char* inner = "\n";
    for (const Finding& f : r.findings) {
      out += inner;
      inner = ",\n";
      out += "       {\"check\": \"" + std::string(check_name(f.rule)) +
             "\", \"severity\": \"" + level_name(f.level) +
             "\", \"key\": " + (f.key ? json_quoted(*f.key) : "null") +
             ", \"key_hash\": \"" + hex(f.key_hash) +
             "\", \"message\": " + json_quoted(subject(f) + f.message) +
             ", \"base_text\": " +
             (f.base ? json_quoted(base.utf8(*f.base)) : "null") +
             ", \"translation_text\": " +
             (f.translation ? json_quoted(r.reader.utf8(*f.translation))
                            : "null") +
             ", \"location\": ";
      if (f.path) {
        out += "{\"file\": " + json_quoted(f.path) +
               ", \"line\": " + std::to_string(f.where.line) +
               ", \"column\": " + std::to_string(f.where.column) + "}}";
      } else {
        out += "null}";
      }
    }
    out += r.findings.empty() ? "]}" : "\n     ]}";
  }
  out += reports.empty() ? "]\n}\n" : "\n  ]\n}\n";
  output->write(out);
}

// The baseline at path; false after printing why it cannot be used.
bool read_baseline(const char* path, std::vector<BaselineEntry>* entries) {
  const ReadResult read = read_file(path, ReadUntil::kEnd, FileAccess::kCopy);
  if (read.status != ReadStatus::kRead) {
    const char* what = read.status == ReadStatus::kCannotOpen ? "cannot open: "
                                                              : "cannot read: ";
    std::fputs(
        file_message("stblcheck", path, Severity::kError, false, 0,
                     what + std::string(std::strerror(read.error_number)))
            .c_str(),
        stderr);
    return false;
  }
  BaselineProblem problem;
  if (!parse_baseline(read.file.bytes(), entries, &problem)) {
    std::fputs(baseline_problem_message(path, problem).c_str(), stderr);
    return false;
  }
  return true;
}

// A finding as a baseline holds it; name: its translation's.
BaselineEntry baseline_entry(const Finding& f, const std::string& name,
                             const StblReader& base,
                             const StblReader& translation) {
  BaselineEntry entry;
  entry.file = name;
  entry.key_hash = f.key_hash;
  entry.check = check_name(f.rule);
  // A missing or extra key is one finding whatever its text says, and its
  // message names the tables' files.
  const bool about_key = f.rule == Rule::kMissing || f.rule == Rule::kExtra;
  entry.fingerprint = finding_fingerprint(
      entry.check, about_key || !f.base ? "" : base.utf8(*f.base),
      about_key || !f.translation ? "" : translation.utf8(*f.translation),
      about_key ? "" : f.message);
  if (f.key) entry.key = *f.key;
  return entry;
}

// Writes a file of the run whole; false after printing why it could not.
bool write_whole(const char* path, std::string_view bytes) {
  const OutputError error = replace_file(path, bytes);
  if (error.where == OutputError::Where::kNone) return true;
  const std::string reason = error.where == OutputError::Where::kLink
                                 ? refused_link_reason(error)
                                 : std::strerror(error.error_number);
  std::fputs(file_message("stblcheck", path, Severity::kError, false, 0,
                          "cannot write: " + reason)
                 .c_str(),
             stderr);
  return false;
}

// What the run does, once the call is known to be sound.
// Tables are mapped, not copied: at a million entries a copy of both
// tables cost as much as the check itself (stblcheck 1.69 to 1.82 times
// the compile of the translation, mapped 1.11, paired rounds). A table
// that shrinks while it is checked ends the run, named, through the
// handler run_check() installs.
bool open_table(StblReader* reader, const char* path) {
  return record_mapped_file(path) ? reader->open_mapped(path)
                                  : reader->open(path);
}

CheckStatus check(const CheckOptions& options, CheckedOutput* out) {
  const char* base_file = options.tables.front();
  // A baseline that cannot be used ends the run before any table is read.
  std::vector<BaselineEntry> baseline;
  if (options.baseline && !read_baseline(options.baseline, &baseline)) {
    return CheckStatus::kCannotRun;
  }
  StblReader base;
  std::vector<std::unique_ptr<Report>> reports;
  for (size_t i = 1; i < options.tables.size(); ++i) {
    reports.push_back(std::make_unique<Report>());
    reports.back()->file = options.tables[i];
  }
  // Validating a table and indexing it takes a pass over it: the base is
  // read on a second thread meanwhile.
  bool base_valid = false;
  std::thread base_reader([&] { base_valid = open_table(&base, base_file); });
  std::vector<char> valid;
  for (auto& report : reports)
    valid.push_back(open_table(&report->reader, report->file));
  base_reader.join();
  // Told in the order given, up to the first that cannot be used.
  if (!show_opened("stblcheck", base_file, base, base_valid))
    return CheckStatus::kCannotRun;
  for (size_t i = 0; i < reports.size(); ++i) {
    if (!show_opened("stblcheck", reports[i]->file, reports[i]->reader,
                     valid[i])) {
      return CheckStatus::kCannotRun;
    }
  }
  Checker checker(options, base, base_file);
  for (auto& report : reports) checker.check(report.get());
  std::deque<std::string> keys;  // the findings point into it
  if (!options.sources.empty() &&
      !locate(options.sources, base, reports, &keys)) {
    return CheckStatus::kCannotRun;
  }
  std::string written_baseline;
  PageBaseline known_summary{options.baseline, 0, 0};
  if (options.baseline || options.write_baseline) {
    const std::vector<std::string> names =
        baseline_names({options.tables.begin() + 1, options.tables.end()});
    std::vector<BaselineEntry> entries;
    KnownFindings known(baseline);
    for (size_t i = 0; i < reports.size(); ++i) {
      Report& r = *reports[i];
      // The findings the baseline knows leave the report and its counts.
      std::vector<Finding> kept;
      for (Finding& f : r.findings) {
        entries.push_back(baseline_entry(f, names[i], base, r.reader));
        if (!known.take(entries.back())) {
          kept.push_back(std::move(f));
          continue;
        }
        ++r.known;
        --(f.level == Level::kError ? r.errors : r.warnings);
      }
      r.findings = std::move(kept);
      known_summary.known += r.known;
    }
    known_summary.gone = known.untaken();
    if (options.write_baseline) written_baseline = baseline_text(entries);
  }
  const PageBaseline* known_shown = options.baseline ? &known_summary : nullptr;
  if (options.json) {
    print_json(reports, base, base_file, known_shown, out);
  } else {
    print_text(reports, base.entry_count(), known_shown, out);
  }
  if (options.write_baseline &&
      !write_whole(options.write_baseline, written_baseline)) {
    return CheckStatus::kCannotRun;
  }
  if (options.html &&
      !write_whole(options.html,
                   status_page(reports, base, base_file,
                               !options.sources.empty(), known_shown))) {
    return CheckStatus::kCannotRun;
  }
  for (const auto& report : reports) {
    if (report->errors) return CheckStatus::kErrors;
  }
  return CheckStatus::kClean;
}

}  // namespace

CheckStatus run_check(int argc, const char* const* argv) {
  CheckOptions options;
  std::string why;
  CheckedOutput out;
  const Parsed parsed = parse_check_arguments(argc, argv, &options, &why);
  const ToolWords words{"stblcheck", kUsage, kHelp,
                        "stblcheck " STBLC_VERSION "\n"};
  return static_cast<CheckStatus>(answer_tool_call(
      parsed, why, words, static_cast<int>(CheckStatus::kCannotRun), &out, [&] {
        install_mapped_file_handler("stblcheck",
                                    static_cast<int>(CheckStatus::kCannotRun));
        return static_cast<int>(check(options, &out));
      }));
}

}  // namespace stblc
