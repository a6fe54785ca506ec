#include "driver/run.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostic/diagnostic.h"
#include "diagnostic/scan_messages.h"
#include "diagnostic/warning_messages.h"
#include "driver/catalog_input.h"
#include "driver/command_line.h"
#include "driver/output_file.h"
#include "driver/process_handlers.h"
#include "driver/same_file.h"
#include "scan/line_tracker.h"
#include "scan/scan_source.h"
#include "table/string_table.h"

namespace stblc {
namespace {

constexpr char kHelp[] =
    "\n"
    "Compiles tagged string sources, pairs of <KEY>key</KEY> and\n"
    "<STR>text</STR>, into one STBL table. Sources are merged in the order\n"
    "given: a later text replaces an earlier one under the same key, and\n"
    "keys match whatever the case of their ASCII letters. An input named\n"
    "*.po, *.xlf or *.xliff is read as PO or XLIFF (1.2, 2.0), its texts\n"
    "as UTF-8.\n"
    "\n"
    "  --encoding=NAME  (first) how texts become UTF-16: bytes (the\n"
    "                   default: one unit per byte), utf-8, windows-1252\n"
    "  --fatal-warnings (first) any warning fails the run, the output\n"
    "                   untouched\n"
    "  -h, --help       (alone) print this help\n"
    "  -V, --version    (alone) print the version\n"
    "\n"
    "Exit status: 0 when the output was written in full, 1 otherwise.\n";

// Past this many warnings for one input, the rest are only counted: a
// table that redefines keys by the thousand is one problem, not thousands.
constexpr uint64_t kMaxWarningsShown = 100;

void print(FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void print_usage(const char* program) { print(stdout, usage_line(program)); }

// What is wrong with a malformed call, said on standard error before the
// usage line (which standard output has always had alone).
const char* problem_text(CommandLine::Problem problem) {
  using Problem = CommandLine::Problem;
  switch (problem) {
    case Problem::kNone:
      break;
    case Problem::kNoArguments:
      return "no inputs and no output given";
    case Problem::kNoOutput:
      return "the call must end with -o OUTPUT";
    case Problem::kNoInput:
      return "no input before -o";
    case Problem::kEmptyOutput:
      return "the output path is empty";
    case Problem::kNotAlone:
      return "-h (--help) and -V (--version) must be given alone";
  }
  return nullptr;
}

// Standard output is flushed first so that a log holding both streams
// shows the messages in the order they happened.
void print_error(const std::string& text) {
  std::fflush(stdout);
  print(stderr, text);
}

std::string without_line_break(std::string message) {
  if (!message.empty() && message.back() == '\n') message.pop_back();
  return message;
}

// Where the messages that scripts read go, and in what form.
struct Channels {
  // The count lines: standard output, or standard error when the output
  // file is standard output, so that the table arrives whole.
  FILE* counts = stdout;
  // Whether a scan error's plain line goes to standard output. Not when
  // the located one on standard error would show on the same terminal, nor
  // into the table's stream.
  bool plain_error = true;
};

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Channels channels_for(const char* output) {
  Channels channels;
  struct stat out;
  struct stat err;
  struct stat path;
  if (fstat(STDOUT_FILENO, &out) != 0) return channels;
  if (stat(output, &path) == 0 && same_file(path, out)) {
    channels.counts = stderr;
    channels.plain_error = false;
  }
  if (isatty(STDOUT_FILENO) && isatty(STDERR_FILENO) &&
      fstat(STDERR_FILENO, &err) == 0 && same_file(out, err)) {
    channels.plain_error = false;
  }
  return channels;
}

bool exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

// Why the output could not be opened, for the line after "Couldn't open
// 'OUTPUT' for writing!": what failed (the output, its directory, a link on
// its path) and why.
std::string output_failure(const OutputError& error, const char* output) {
  switch (error.where) {
    case OutputError::Where::kDirectory:
      return quoted(error.path) + ": cannot create a file in this directory: " +
             std::strerror(error.error_number);
    case OutputError::Where::kLink:
      return quoted(output) + ": " + refused_link_reason(error);
    case OutputError::Where::kNone:
    case OutputError::Where::kFile:
      break;
  }
  return quoted(output) + ": " + std::strerror(error.error_number);
}

// Why a translators' file's entry could not be added.
std::string catalog_add_message(const CatalogInput::AddError& error) {
  using Kind = CatalogInput::AddError::Kind;
  const std::string key = quoted_key(error.key);
  switch (error.kind) {
    case Kind::kNotAscii:
      return "the text of key " + key +
             " is not ASCII, and this run compiles texts one unit per byte; "
             "give --encoding=utf-8";
    case Kind::kTextTooLong:
      return "the text of key " + key + " is longer than a table holds";
    case Kind::kTooManyEntries:
      return "too many entries: no room for key " + key +
             " (at most 4294967295)";
    case Kind::kInvalidText:
      return "the text of key " + key + " is not valid UTF-8";
  }
  return "cannot add key " + key;
}

ExitStatus compile(const CommandLine& line) {
  // Mistakes of the call are found before any input is read.
  const std::string_view misplaced = option_after_inputs(line, exists);
  if (!misplaced.empty()) {
    print_error("stblc: error: " + std::string(misplaced) +
                " must come first\n");
    return ExitStatus::kFailure;
  }
  if (const auto same = input_naming_output(line.inputs, line.output)) {
    print_error("stblc: error: the output " + quoted(line.output) +
                " is the input " + quoted(line.inputs[*same]) +
                " (the same file); nothing was read or written\n");
    return ExitStatus::kFailure;
  }
  const bool colour = stderr_wants_colour();
  const Channels channels = channels_for(line.output);
  auto report = [&](const char* input, const SourceSnippet& where,
                    Severity severity, std::string_view message) {
    print(stderr, format_diagnostic(input, where, severity, message, colour));
  };
  // Translators' files are UTF-8: a run of only those decodes UTF-8 by
  // default; one with tagged sources keeps their default.
  bool only_catalogs = true;
  for (const char* input : line.inputs) {
    only_catalogs = only_catalogs && catalog_format_of(input).has_value();
  }
  StringTable table(stbl::kMaxEntries,
                    line.encoding.value_or(only_catalogs ? Encoding::kUtf8
                                                         : Encoding::kBytes));
  bool any_read = false;
  bool warned = false;  // for --fatal-warnings
  // How a PO input is read: STBLC_PO_THREADS=1 or 2 overrides the choice by
  // size, so that the tests run small files through both ways.
  ScanThreads po_threads = ScanThreads::kAuto;
  if (const char* threads = std::getenv("STBLC_PO_THREADS")) {
    const std::string_view value = threads;
    if (value == "1") po_threads = ScanThreads::kOne;
    if (value == "2") po_threads = ScanThreads::kTwo;
  }
  for (uint32_t file = 0; file < line.inputs.size(); ++file) {
    const char* input = line.inputs[file];
    uint64_t warnings = 0;
    auto say_hidden = [&] {
      if (warnings > kMaxWarningsShown) {
        print(stderr, "stblc: warning: " + quoted(input) + ": " +
                          std::to_string(warnings - kMaxWarningsShown) +
                          " more warnings like the above are not shown\n");
        warnings = kMaxWarningsShown;
      }
    };
    // Warnings come while standard output holds nothing back, and a flood
    // of them is written in large blocks (see run()).
    const WarningHandler warn = [&](const ScanWarning& warning) {
      warned = true;
      if (warning.once_per_source()) {
        say_hidden();
      } else if (++warnings > kMaxWarningsShown) {
        return;
      }
      // Its place first: a warning's message may name a later place, and
      // places are cheapest found in the order they come.
      const SourceSnippet where = warning.where();
      report(input, where, Severity::kWarning,
             warning_message(warning, line.inputs));
    };
    if (const auto format = catalog_format_of(input)) {
      CatalogInput read = compile_catalog(table, input, *format, file, warn,
                                          record_mapped_input, po_threads);
      switch (read.read_status) {
        case ReadStatus::kRead:
          break;
        case ReadStatus::kCannotOpen:
          warned = true;
          print_error("stblc: warning: skipping " + quoted(input) + ": " +
                      std::strerror(read.read_error) + "\n");
          continue;
        case ReadStatus::kFailed:
          print_error("Couldn't read " + quoted(input) + ": " +
                      std::strerror(read.read_error) + "\n");
          return ExitStatus::kFailure;
      }
      any_read = true;
      LineTracker lines(read.file.bytes());
      for (const ConvertProblem& warning : read.read.warnings) {
        warned = true;
        if (++warnings > kMaxWarningsShown) continue;
        report(input, lines.snippet(warning.offset), Severity::kWarning,
               warning.message);
      }
      say_hidden();
      if (read.read.error || read.add_error) {
        const size_t at =
            read.read.error ? read.read.error->offset : read.add_error->offset;
        report(input, lines.snippet(at), Severity::kError,
               read.read.error ? read.read.error->message
                               : catalog_add_message(*read.add_error));
        return ExitStatus::kFailure;
      }
      if (read.skipped > 0) {
        warned = true;
        print(stderr, "stblc: warning: " + quoted(input) + ": " +
                          std::to_string(read.skipped) +
                          (read.skipped == 1 ? " entry" : " entries") +
                          " not compiled: fuzzy, or not ready for use "
                          "(they fall back at run time)\n");
      }
      if (!read.had_entries) {
        warned = true;
        print(stderr,
              "stblc: warning: no entries found in " + quoted(input) + "\n");
      }
      std::fflush(stderr);
      std::fprintf(channels.counts, "%" PRIu64 " entries added from '%s'\n",
                   read.added, input);
      std::fflush(channels.counts);
      continue;
    }
    ScanContext context;
    context.file = file;
    context.warn_of_utf8 = !line.encoding;
    context.while_mapped = record_mapped_input;
    context.warn = warn;
    const SourceScan scan = scan_source(table, input, std::move(context));
    say_hidden();
    switch (scan.read_status) {
      case ReadStatus::kRead:
        break;
      case ReadStatus::kCannotOpen:
        // A build may list optional override files: skip, but say so.
        warned = true;
        print_error("stblc: warning: skipping " + quoted(input) + ": " +
                    std::strerror(scan.read_error) + "\n");
        continue;
      case ReadStatus::kFailed:
        print_error("Couldn't read " + quoted(input) + ": " +
                    std::strerror(scan.read_error) + "\n");
        return ExitStatus::kFailure;
    }
    any_read = true;
    if (const auto& error = scan.result.error) {
      const std::string message = scan_error_message(*error);
      // The plain message on standard output is what scripts have always
      // read; the located one is for people and editors.
      if (is_syntax_error(error->kind) && channels.plain_error) {
        print(stdout, message);
      }
      std::fflush(stdout);
      report(input, error->where, Severity::kError,
             without_line_break(scan_error_message(*error, KeyForm::kShown)));
      if (error->opened) {
        report(input, *error->opened, Severity::kNote,
               opened_note(error->kind));
      }
      return ExitStatus::kFailure;
    }
    if (scan.size != 0 && scan.result.pairs == 0) {
      warned = true;
      print(stderr,
            "stblc: warning: no pairs found in " + quoted(input) + "\n");
    }
    std::fflush(stderr);  // this file's warnings before its count line
    std::fprintf(channels.counts, "%" PRIu64 " entries added from '%s'\n",
                 scan.result.count, input);
    // Nothing printed is held back should a later input end the run.
    std::fflush(channels.counts);
  }
  if (!any_read) {
    print_error("stblc: error: none of the inputs could be read; " +
                quoted(line.output) + " was not written\n");
    return ExitStatus::kFailure;
  }

  if (warned && line.fatal_warnings) {
    print_error("stblc: error: warnings are fatal (--fatal-warnings); " +
                quoted(line.output) + " was not written\n");
    return ExitStatus::kFailure;
  }

  OutputFile output;
  if (!output.open(line.output)) {
    print_error("Couldn't open " + quoted(line.output) + " for writing!\n");
    print(stderr, "stblc: error: " +
                      output_failure(output.error(), line.output) + "\n");
    return ExitStatus::kFailure;
  }
  if (!table.write(output) || !output.commit()) {
    print_error("Couldn't write " + quoted(line.output) + ": " +
                std::strerror(output.error_number()) + "\n");
    return ExitStatus::kFailure;
  }
  return ExitStatus::kSuccess;
}

}  // namespace

ExitStatus run(int argc, const char* const* argv) {
  // Standard error is buffered, and flushed after each input and at exit,
  // so that thousands of warnings cost a few writes, not one each.
  static char stderr_buffer[1 << 16];
  std::setvbuf(stderr, stderr_buffer, _IOFBF, sizeof stderr_buffer);
  install_process_handlers(argc >= 2 ? argv[argc - 1] : nullptr);

  const CommandLine line = parse_command_line(argc, argv);
  switch (line.action) {
    case CommandLine::Action::kUsageError:
      if (const char* problem = problem_text(line.problem)) {
        print(stderr, std::string("stblc: ") + problem + "\n");
        std::fflush(stderr);
      }
      print_usage(line.program);
      return ExitStatus::kFailure;
    case CommandLine::Action::kUnknownEncoding:
      print_error(std::string("stblc: error: unknown encoding ") +
                  quoted(line.encoding_name) + "; known: " + kEncodingNames +
                  "\n");
      return ExitStatus::kFailure;
    case CommandLine::Action::kHelp:
      print_usage(line.program);
      print(stdout, kHelp);
      return ExitStatus::kSuccess;
    case CommandLine::Action::kVersion:
      print(stdout, "stblc " STBLC_VERSION "\n");
      return ExitStatus::kSuccess;
    case CommandLine::Action::kCompile:
      break;
  }
  return compile(line);
}

}  // namespace stblc
