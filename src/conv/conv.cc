/*
 * Converts translators' files by reading every input into a Catalog with the reader that its name
 * selects, then merging the entries by identity, so that a later entry replaces an earlier one in
 * its place. With a base file, the merged entries are then reordered into a bilingual catalog that
 * follows the base's order. The catalog can also be pseudo-translated. Its languages are then
 * settled, and it is serialized whole in the output format before the output file is opened.
 * Converter holds the options and the colour choice. Each InputFile keeps its bytes and its
 * warning count so that later diagnostics can still locate offsets in it.
 */
#include "conv/conv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "conv/conv_options.h"
#include "convert/catalog.h"
#include "convert/pseudo.h"
#include "convert/tagged_reader.h"
#include "convert/tagged_writer.h"
#include "diagnostic/diagnostic.h"
#include "driver/output_file.h"
#include "driver/process_handlers.h"
#include "driver/same_file.h"
#include "format/file_bytes.h"
#include "message/plural.h"
#include "scan/line_tracker.h"
#if STBLCONV_HAS_PO
#include "convert/po_reader.h"
#include "convert/po_writer.h"
#endif
#if STBLCONV_HAS_XLIFF
#include "convert/xliff_reader.h"
#include "convert/xliff_writer.h"
#endif

namespace stblc {
namespace {

// Printed to standard output both on a usage error and before the help text.
constexpr char kUsage[] = "usage: stblconv [options] INPUT... -o OUTPUT\n";

constexpr char kHelp[] =
    "\n"
    "Converts translators' files between tagged sources (<KEY>key</KEY>\n"
    "<STR>text</STR>), PO and XLIFF 1.2 and 2.0, keys, texts and notes\n"
    "kept byte for byte. Inputs are merged in the order given: a later\n"
    "entry of a key replaces the earlier one in its place. Formats follow\n"
    "the names: .po and .pot are PO, .xlf and .xliff XLIFF (written as\n"
    "1.2), anything else tagged.\n"
    "\n"
    "  --to=FORMAT             the output's format whatever its name:\n"
    "                          tagged, po, xliff12, xliff20\n"
    "  --base=FILE             bilingual output: FILE's entries in its\n"
    "                          order, its texts as the source, the inputs'\n"
    "                          as the translation\n"
    "  --source-language=LANG  the source's language (else the files'\n"
    "                          headers, else the base's name)\n"
    "  --target-language=LANG  the translation's language (else the\n"
    "                          headers, else the input's or output's name)\n"
    "  --pseudo[=LIST]         pseudo-translate the inputs: accents,\n"
    "                          expand=N, brackets, bidi (default:\n"
    "                          accents,expand=40,brackets)\n"
    "  -h, --help              (alone) print this help\n"
    "  -V, --version           (alone) print the version\n"
    "\n"
    "Exit status: 0 when the output was written in full, 1 otherwise.\n";

// Writes the view's bytes exactly, embedded NULs included; the fwrite result is ignored, and
// callers that care check fflush instead.
void print(FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// Standard output first, so that a log of both shows them in order.
void print_error(std::string_view text) {
  std::fflush(stdout);
  print(stderr, text);
}

// Names the format in the "not supported by this build" message; both XLIFF versions share one
// name, and the empty return is reached only by a value outside the enum.
std::string_view format_name(FileFormat format) {
  switch (format) {
    case FileFormat::kTagged:
      return "tagged";
    case FileFormat::kPo:
      return "PO";
    case FileFormat::kXliff12:
    case FileFormat::kXliff20:
      return "XLIFF";
  }
  return "";
}

// ASCII only: UTF-8 bytes lie outside 'A'..'Z' whether char is signed or not, so they pass through
// unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Keys match as the table finds them: ASCII letters in either case.
std::string folded(std::string_view key) {
  // For example "Quit_Button" becomes "quit_button", and the bytes of "Größe" other than the ASCII
  // 'G' stay as they are.
  std::string out(key);
  for (char& c : out) c = lower(c);
  return out;
}

// Entries of the inputs are one when their format makes them one: a PO
// entry (also one that came through XLIFF) by its context and msgid,
// obsolete ones apart; any other by its key as the table finds keys. PO
// entries that only a table would take for one (msgids that differ in the
// case of their letters, a msgctxt equal to another entry's msgid) stay
// apart, so that PO -> XLIFF -> PO loses none.
std::string merge_identity(const CatalogEntry& entry) {
  // The leading letter keeps the kinds apart: key "OK" gives "kok", msgid "Open" gives "pOpen" (or
  // "oOpen" when obsolete), and msgctxt "menu" with msgid "Open" gives "pcmenu\x04Open". The 'c'
  // lets an empty msgctxt ("pc\x04Open") differ from an absent one.
  if (entry.msgid.empty() && !entry.msgctxt) {
    std::string id = "k";  // appended: g++ 12 misjudges "k" + string
    id += folded(entry.key);
    return id;
  }
  std::string id = entry.obsolete ? "o" : "p";
  if (entry.msgctxt) {
    id += 'c';
    id += *entry.msgctxt;
    id += '\x04';
  }
  id += entry.msgid;
  return id;
}

// A file read whole, with the lines of its offsets found on demand.
// Past this many warnings for one file, the rest are only counted, as
// stblc counts them.
constexpr uint64_t kMaxWarningsShown = 100;

struct InputFile {
  const char* path = nullptr;
  FileBytes bytes;
  // Built on the first where() call, so a file that never gets a diagnostic is never indexed by
  // line.
  std::unique_ptr<LineTracker> lines;
  // Counts every warning of the file, shown or not, since the last say_hidden().
  uint64_t warnings = 0;

  // Whether one more warning is shown (else only counted).
  bool show_warning() { return ++warnings <= kMaxWarningsShown; }
  // The count of those not shown, once the file is done with.
  void say_hidden() {
    // For example, 130 warnings print "30 more warnings like the above are not shown"; the reset
    // lets a later phase (the base's left-out keys) show up to 100 more.
    if (warnings > kMaxWarningsShown) {
      std::fflush(stdout);
      const std::string line = "stblconv: warning: " + quoted(path) + ": " +
                               std::to_string(warnings - kMaxWarningsShown) +
                               " more warnings like the above are not shown\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    warnings = 0;
  }

  SourceSnippet where(size_t offset) {
    if (!lines) lines = std::make_unique<LineTracker>(bytes.bytes());
    // Clamped so that an offset past the end, such as an error at end of input, still maps to the
    // file's last position.
    return lines->snippet(std::min(offset, bytes.bytes().size()));
  }
  // Gives "path:line:column", used to point a duplicate-key warning at the entry it replaces,
  // which may be in another file.
  std::string at(size_t offset) {
    const SourceSnippet place = where(offset);
    return escaped(path) + ":" + std::to_string(place.line) + ":" +
           std::to_string(place.column);
  }
};

// Drives one conversion; the options must outlive it, since only a reference to them is held.
class Converter {
 public:
  explicit Converter(const ConvOptions& options)
      : options_(options), colour_(stderr_wants_colour()) {}

  int run();

 private:
  // Flushes standard output first for ordering, then prints a located diagnostic with the file's
  // line snippet and colour if stderr wants it.
  void report(InputFile& file, size_t offset, Severity severity,
              std::string_view message) {
    std::fflush(stdout);
    print(stderr, format_diagnostic(file.path, file.where(offset), severity,
                                    message, colour_));
  }
  // Reads the file at path into *catalog; false after saying why.
  bool read(const char* path, InputFile* file, Catalog* catalog);
  bool write(const Catalog& catalog, FileFormat format, std::string* out);

  const ConvOptions& options_;
  // Decided once at construction, from whether stderr wants colour.
  bool colour_;
};

bool Converter::read(const char* path, InputFile* file, Catalog* catalog) {
  file->path = path;
  // The whole file is read; any status other than kRead is reported with the strerror of its error
  // number.
  ReadResult read = read_file(path, ReadUntil::kEnd, FileAccess::kCopy);
  if (read.status != ReadStatus::kRead) {
    print_error("stblconv: error: cannot read " + quoted(path) + ": " +
                std::strerror(read.error_number) + "\n");
    return false;
  }
  // The bytes move into *file so that they outlive this call: the merge later reports entry
  // offsets against them.
  file->bytes = std::move(read.file);
  const std::string_view bytes = file->bytes.bytes();
  // The input's format comes from its name alone; --to only governs the output.
  const FileFormat format = format_of_name(path);
  std::optional<ConvertProblem> error;
  std::vector<ConvertProblem> warnings;
  // Generic so that each reader's result type, whatever it is, yields its error and warnings the
  // same way.
  auto take = [&](const auto& result) {
    error = result.error;
    warnings = result.warnings;
  };
  switch (format) {
    case FileFormat::kTagged:
      take(read_tagged(bytes, catalog));
      break;
    case FileFormat::kPo:
#if STBLCONV_HAS_PO
      take(read_po(bytes, catalog));
      break;
#else
      print_error("stblconv: error: " + quoted(path) +
                  ": PO is not supported by this build\n");
      return false;
#endif
    case FileFormat::kXliff12:
    case FileFormat::kXliff20:
#if STBLCONV_HAS_XLIFF
      take(read_xliff(bytes, catalog));
      break;
#else
      print_error("stblconv: error: " + quoted(path) +
                  ": XLIFF is not supported by this build\n");
      return false;
#endif
  }
  // Warnings come before the error, at most 100 per file shown.
  for (const ConvertProblem& warning : warnings) {
    if (file->show_warning()) {
      report(*file, warning.offset, Severity::kWarning, warning.message);
    }
  }
  // The hidden-warning count is printed before the error so that the error ends the output; a
  // failed read makes run() give up with exit status 1.
  if (error) {
    file->say_hidden();
    report(*file, error->offset, Severity::kError, error->message);
    return false;
  }
  // An empty catalog only warns: the read still counts as a success.
  if (catalog->entries.empty()) {
    print_error("stblconv: warning: no entries found in " + quoted(path) +
                "\n");
  }
  return true;
}

// Only the tagged writer reports a failure; a format built out breaks to the shared message below.
bool Converter::write(const Catalog& catalog, FileFormat format,
                      std::string* out) {
  switch (format) {
    case FileFormat::kTagged: {
      ConvertProblem why;
      if (write_tagged(catalog, out, &why)) return true;
      print_error("stblconv: error: " + why.message + "; " +
                  quoted(options_.output) + " was not written\n");
      return false;
    }
    case FileFormat::kPo:
#if STBLCONV_HAS_PO
      *out = write_po(catalog);
      return true;
#else
      break;
#endif
    case FileFormat::kXliff12:
    case FileFormat::kXliff20:
#if STBLCONV_HAS_XLIFF
      *out = write_xliff(catalog, format == FileFormat::kXliff20
                                      ? XliffVersion::k20
                                      : XliffVersion::k12);
      return true;
#else
      break;
#endif
  }
  print_error("stblconv: error: " + std::string(format_name(format)) +
              " is not supported by this build; " + quoted(options_.output) +
              " was not written\n");
  return false;
}

// A language as the output's format writes it: BCP 47's '-' in XLIFF,
// POSIX's '_' in PO.
std::string language_for(std::string language, FileFormat format) {
  const char from = format == FileFormat::kPo ? '-' : '_';
  const char to = format == FileFormat::kPo ? '_' : '-';
  for (char& c : language) {
    if (c == from) c = to;
  }
  return language;
}

// Sets a PO header's field (a "Name: value" line) to value, in place, or
// adds it at the end.
void set_header_field(std::string* header, std::string_view name,
                      std::string_view value) {
  // Matching is case-sensitive on "Name:" at a line start, and only the first such line is
  // replaced: "Language: de\nX: y\n" set to "fr" becomes "Language: fr\nX: y\n".
  const std::string line = std::string(name) + ": " + std::string(value);
  size_t at = 0;
  while (at < header->size()) {
    size_t end = header->find('\n', at);
    if (end == std::string::npos) end = header->size();
    const std::string_view field(header->data() + at, end - at);
    if (field.starts_with(std::string(name) + ":")) {
      header->replace(at, end - at, line);
      return;
    }
    // May step past the end after the last line; the loop condition then ends the search.
    at = end + 1;
  }
  if (!header->empty() && header->back() != '\n') *header += '\n';
  *header += line + "\n";
}

// For example {"", "de", "fr"} gives "de"; when every choice is empty, the result is empty.
std::string first_of(std::initializer_list<std::string_view> choices) {
  for (std::string_view choice : choices) {
    if (!choice.empty()) return std::string(choice);
  }
  return {};
}

// Why the output cannot be opened, after its path.
std::string output_failure(const OutputError& error) {
  // A directory or link failure is named with its own wording; other failures give only strerror.
  switch (error.where) {
    case OutputError::Where::kDirectory:
      return "cannot create a file in " + quoted(error.path) + ": " +
             std::strerror(error.error_number);
    case OutputError::Where::kLink:
      return refused_link_reason(error);
    case OutputError::Where::kNone:
    case OutputError::Where::kFile:
      break;
  }
  return std::strerror(error.error_number);
}

int Converter::run() {
  // The base joins the check, so the output can overwrite neither an input nor the base; the check
  // runs before any file is read.
  std::vector<const char*> all_inputs = options_.inputs;
  if (options_.base != nullptr) all_inputs.push_back(options_.base);
  if (const auto same = input_naming_output(all_inputs, options_.output)) {
    print_error("stblconv: error: the output " + quoted(options_.output) +
                " is the input " + quoted(all_inputs[*same]) +
                " (the same file); nothing was read or written\n");
    return 1;
  }
  // An explicit --to wins over the output's name.
  const FileFormat out_format =
      options_.to.value_or(format_of_name(options_.output));

  // The inputs merged: a later entry of a key replaces the earlier one in
  // its place, as stblc replaces a text.
  std::vector<InputFile> files(options_.inputs.size());
  Catalog merged;
  // Where the entry now winning an identity sits: its index in merged.entries, the input it came
  // from and its offset there.
  struct Place {
    size_t index;  // in merged.entries
    size_t file;
    size_t offset;
  };
  std::unordered_map<std::string, Place> places;  // by merge_identity()
  // Runs parallel to merged.entries and is updated on every replacement, so the left-out warnings
  // point at the winning entry's source.
  std::vector<Place> place_of;                    // of each merged entry
  for (size_t f = 0; f < options_.inputs.size(); ++f) {
    Catalog catalog;
    if (!read(options_.inputs[f], &files[f], &catalog)) return 1;
    // The first input with a non-empty language or a PO header supplies it; later inputs do not
    // override.
    if (merged.source_language.empty()) {
      merged.source_language = catalog.source_language;
    }
    if (merged.target_language.empty()) {
      merged.target_language = catalog.target_language;
    }
    if (!merged.po_header && catalog.po_header) {
      merged.po_header = catalog.po_header;
      merged.po_header_comments = catalog.po_header_comments;
    }
    for (CatalogEntry& entry : catalog.entries) {
      // A new identity is appended at the end; an existing one returns its Place, and the entry
      // replaces the kept one at that index.
      auto [it, added] = places.try_emplace(
          merge_identity(entry), Place{merged.entries.size(), f, entry.offset});
      if (added) {
        merged.entries.push_back(std::move(entry));
        place_of.push_back(it->second);
        continue;
      }
      // The warning is charged to the later file and cites where the replaced entry stood.
      if (files[f].show_warning()) {
        report(files[f], entry.offset, Severity::kWarning,
               "key " + quoted_key(entry.key) +
                   " is defined again; this entry replaces the one at " +
                   files[it->second.file].at(it->second.offset));
      }
      CatalogEntry& kept = merged.entries[it->second.index];
      // The first spelling of the key stays, and so does its note when the new entry has none:
      // "Quit" from a.txt then "QUIT" from b.txt keeps index and key "Quit" with b's text.
      entry.key = std::move(kept.key);
      if (entry.note.empty()) entry.note = std::move(kept.note);
      kept = std::move(entry);
      it->second.file = f;
      it->second.offset = kept.offset;
      place_of[it->second.index] = it->second;
    }
    files[f].say_hidden();
  }

  // Its name is the fallback for the translation's language and appears in the one-input summary.
  const std::string first_input = options_.inputs.front();
  std::string input_language =
      first_of({merged.target_language, language_of_name(first_input)});
  std::string base_language;
  size_t untranslated = 0;
  if (options_.base != nullptr) {
    InputFile base_file;
    Catalog base;
    if (!read(options_.base, &base_file, &base)) return 1;
    base_language = first_of({base.target_language, base.source_language,
                              language_of_name(options_.base)});
    Catalog bilingual;
    bilingual.po_header = merged.po_header;
    bilingual.po_header_comments = merged.po_header_comments;
    // Marks the merged entries that some base entry takes; the rest are left out of the output.
    std::vector<bool> used(merged.entries.size(), false);
    // The base's keys merged as the inputs' are: a key again replaces its
    // entry in place.
    std::unordered_map<std::string, size_t> base_places;
    std::vector<const CatalogEntry*> base_entries;
    // Duplicates within the base replace their pointer in place, keeping the first position; the
    // pointers stay valid because base lives to the end of this block.
    for (const CatalogEntry& from_base : base.entries) {
      const auto [it, added] = base_places.try_emplace(
          merge_identity(from_base), base_entries.size());
      if (added) {
        base_entries.push_back(&from_base);
        continue;
      }
      if (base_file.show_warning()) {
        report(base_file, from_base.offset, Severity::kWarning,
               "key " + quoted_key(from_base.key) +
                   " is defined again; this entry replaces the one at " +
                   base_file.at(base_entries[it->second]->offset));
      }
      base_entries[it->second] = &from_base;
    }
    base_file.say_hidden();
    // A translation's entry for a base entry: the same PO entry, else the
    // last of the base's key as the table finds keys.
    std::unordered_map<std::string, size_t> by_key;
    // Later entries overwrite earlier ones, so a folded key maps to its last index.
    for (size_t i = 0; i < merged.entries.size(); ++i) {
      by_key[folded(merged.entries[i].key)] = i;
    }
    for (const CatalogEntry* from_base : base_entries) {
      // The base contributes its translation when it has one, else its source.
      const std::string& base_text =
          from_base->has_text ? from_base->text : from_base->source;
      size_t index = merged.entries.size();
      // An entry with the same PO identity is preferred; only then is the folded key tried.
      if (const auto same = places.find(merge_identity(*from_base));
          same != places.end()) {
        index = same->second.index;
      } else if (const auto key = by_key.find(folded(from_base->key));
                 key != by_key.end()) {
        index = key->second;
      }
      CatalogEntry entry;
      if (index < merged.entries.size()) {
        used[index] = true;
        // Copied rather than moved, so a second base entry that finds the same merged entry still
        // gets it intact.
        entry = merged.entries[index];
        if (entry.note.empty()) entry.note = from_base->note;
        // A translation that is not PO takes the base's PO identity, so
        // that a PO base gives PO entries of the same msgctxt and msgid.
        if (!entry.msgctxt && entry.msgid.empty()) {
          entry.msgctxt = from_base->msgctxt;
          entry.msgid = from_base->msgid;
          if (entry.references.empty()) {
            entry.references = from_base->references;
          }
        }
      } else {
        // Untranslated: the base's entry without its translation.
        entry = *from_base;
        entry.text.clear();
        entry.has_text = false;
        entry.msgstr_plural.assign(entry.msgstr_plural.size(), std::string());
        std::erase(entry.flags, std::string("fuzzy"));
        entry.state.clear();
        ++untranslated;
      }
      // Key and source always come from the base, so the output follows the base's spelling.
      entry.key = from_base->key;
      entry.source = base_text;
      bilingual.entries.push_back(std::move(entry));
    }
    // Counted apart from the warnings below, which stop being shown past the per-file limit.
    size_t left_out = 0;
    for (size_t i = 0; i < merged.entries.size(); ++i) {
      if (!used[i]) ++left_out;
    }
    // Named in the order of the inputs.
    for (size_t i = 0; i < merged.entries.size(); ++i) {
      if (used[i]) continue;
      const Place& place = place_of[i];
      if (!files[place.file].show_warning()) continue;
      report(files[place.file], place.offset, Severity::kWarning,
             "key " + quoted_key(merged.entries[i].key) +
                 " is not in the base " + quoted(options_.base) + "; left out");
    }
    // The counters were reset after the merge, so these counts cover only the left-out warnings.
    for (InputFile& file : files) file.say_hidden();
    if (left_out != 0) {
      print_error("stblconv: warning: " + std::to_string(left_out) +
                  (left_out == 1 ? " key" : " keys") +
                  " of the translation not in the base " +
                  quoted(options_.base) + " left out\n");
    }
    merged.entries = std::move(bilingual.entries);
  }

  // The pseudo-locale becomes the target unless --target-language names one; the source falls back
  // from the option to the headers to the input's language.
  if (options_.pseudo) {
    pseudo_translate(&merged, *options_.pseudo);
    merged.source_language = first_of(
        {options_.source_language, merged.source_language, input_language});
    merged.target_language =
        first_of({options_.target_language, std::string_view("qps-ploc")});
    if (merged.po_header) {
      // The header names the source's language and plural forms: the
      // pseudo-locale's replace them (English plurals, as msgid and
      // msgid_plural give).
      const bool plurals = std::any_of(
          merged.entries.begin(), merged.entries.end(),
          [](const CatalogEntry& e) { return e.msgid_plural.has_value(); });
      set_header_field(&*merged.po_header, "Language",
                       language_for(merged.target_language, FileFormat::kPo));
      if (plurals) {
        set_header_field(&*merged.po_header, "Plural-Forms",
                         "nplurals=2; plural=(n != 1);");
        bool known;
        // Only whether the language is known is used here; the returned rules are not.
        plural_rules_for(merged.target_language, &known);
        if (!known && out_format == FileFormat::kPo) {
          // stblc maps PO's plural forms by the language's CLDR rules.
          print_error("stblconv: warning: the plural entries of " +
                      quoted(options_.output) + " name the language " +
                      quoted(merged.target_language) +
                      ", whose plural rules CLDR lacks: stblc cannot "
                      "compile them; --target-language=en-XA (CLDR's "
                      "accented English) can\n");
        }
      }
    }
  } else if (options_.base != nullptr) {
    // With a base, the source language is the base's, and the translation's language comes from
    // the inputs or the output's name.
    merged.source_language =
        first_of({options_.source_language, base_language});
    merged.target_language = first_of({options_.target_language, input_language,
                                       language_of_name(options_.output)});
  } else {
    merged.source_language =
        first_of({options_.source_language, merged.source_language});
    merged.target_language = first_of({options_.target_language, input_language,
                                       language_of_name(options_.output)});
  }
  // Applied last, so the language from every source gets the output's separator.
  merged.source_language = language_for(merged.source_language, out_format);
  merged.target_language = language_for(merged.target_language, out_format);

  std::string bytes;
  // The whole output is built in memory first, so a writer failure stops the run before the output
  // file is opened.
  if (!write(merged, out_format, &bytes)) return 1;

  OutputFile output;
  // Nothing counts as written until write and commit both succeed.
  if (!output.open(options_.output)) {
    print_error("stblconv: error: cannot write " + quoted(options_.output) +
                ": " + output_failure(output.error()) + "\n");
    return 1;
  }
  if (!output.write(reinterpret_cast<const uint8_t*>(bytes.data()),
                    bytes.size()) ||
      !output.commit()) {
    print_error("stblconv: error: cannot write " + quoted(options_.output) +
                ": " + std::strerror(output.error_number()) + "\n");
    return 1;
  }

  // The summary goes to standard error when the output is standard output,
  // so that the converted file arrives whole.
  FILE* summary = stdout;
  struct stat out_stat;
  struct stat path_stat;
  // Equal device and inode mean the output path is standard output itself, as with -o /dev/stdout.
  if (fstat(STDOUT_FILENO, &out_stat) == 0 &&
      stat(options_.output, &path_stat) == 0 &&
      out_stat.st_dev == path_stat.st_dev &&
      out_stat.st_ino == path_stat.st_ino) {
    summary = stderr;
  }
  // For example: 12 entries converted from "de.po" to "de.xlf" with the base "en.txt", 3
  // untranslated.
  std::string line = std::to_string(merged.entries.size()) + " entries " +
                     (options_.pseudo ? "pseudo-translated" : "converted") +
                     " from ";
  if (options_.inputs.size() == 1) {
    line += quoted(first_input);
  } else {
    line += std::to_string(options_.inputs.size()) + " files";
  }
  line += " to " + quoted(options_.output);
  if (options_.base != nullptr) {
    line += " with the base " + quoted(options_.base) + ", " +
            std::to_string(untranslated) + " untranslated";
  }
  // Pending diagnostics on stderr go first, so the summary follows them.
  std::fflush(stderr);
  print(summary, line + "\n");
  if (std::fflush(summary) != 0) {
    // errno is taken at once, before another call can change it; a lost summary fails the run.
    const int error = errno;
    print(stderr, std::string("stblconv: error: cannot write the summary: ") +
                      std::strerror(error) + "\n");
    return 1;
  }
  return 0;
}

}  // namespace

// Dispatches on the parsed action; only kConvert reaches the Converter.
int run_stblconv(int argc, const char* const* argv) {
  const ConvOptions options = parse_conv_options(argc, argv);
  switch (options.action) {
    case ConvOptions::Action::kUsageError:
      // The problem is flushed to stderr before the usage line goes to stdout.
      if (!options.problem.empty()) {
        print(stderr, "stblconv: " + options.problem + "\n");
        std::fflush(stderr);
      }
      print(stdout, kUsage);
      return 1;
    case ConvOptions::Action::kHelp:
      print(stdout, kUsage);
      print(stdout, kHelp);
      // Exits 0 only when the help text reached standard output.
      return std::fflush(stdout) == 0 ? 0 : 1;
    case ConvOptions::Action::kVersion:
      print(stdout, "stblconv " STBLC_VERSION "\n");
      return std::fflush(stdout) == 0 ? 0 : 1;
    case ConvOptions::Action::kConvert:
      break;
  }
  // Set up with the output's path before any input is read.
  install_process_handlers(options.output);
  Converter converter(options);
  return converter.run();
}

}  // namespace stblc
