/*
 * Reads stblconv's argument vector into a ConvOptions, and guesses a file's format and language
 * from its path. parse_conv_options walks the arguments once, left to right, and fills fields as
 * options appear. It stops at the first problem through refuse, which sets kUsageError and the
 * message and returns the options as they stood. Checks that need the whole line (output, inputs,
 * --base with --pseudo) run only after the loop. format_of_name and language_of_name look only at
 * the path's text.
 */
#include "conv/conv_options.h"

#include <cstring>

#include "diagnostic/diagnostic.h"

namespace stblc {
namespace {

// ASCII only: every other byte, including those of multibyte UTF-8, comes back unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Only text is folded to lower case, so suffix must already be lower case: "game.POT" matches
// ".pot".
bool ends_with_nocase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != suffix[i]) return false;
  }
  return true;
}

// Setting bit 0x20 folds 'A'..'Z' onto 'a'..'z', and no other byte lands in that range after it.
bool is_alpha(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_alnum(char c) { return is_alpha(c) || (c >= '0' && c <= '9'); }

bool is_language(std::string_view name) {
  size_t first = 0;
  while (first < name.size() && is_alpha(name[first])) ++first;
  // The leading letters form the primary tag: "de" passes, while "deut" and "menu" fail on four
  // letters. Three letters pass only with a subtag after them, so "new" is refused.
  if (first != 2 && first != 3) return false;
  if (first == 3 && first == name.size()) return false;
  size_t at = first;
  while (at < name.size()) {
    // Each subtag is one separator and then 2 to 8 letters or digits. "pt_BR" passes, "de_x" fails
    // on its one-letter subtag, and "de1" fails because '1' is no separator.
    if (name[at] != '-' && name[at] != '_') return false;
    size_t end = at + 1;
    while (end < name.size() && is_alnum(name[end])) ++end;
    if (end - at - 1 < 2 || end - at - 1 > 8) return false;
    at = end;
  }
  return true;
}

std::string_view base_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

FileFormat format_of_name(std::string_view path) {
  if (ends_with_nocase(path, ".po") || ends_with_nocase(path, ".pot")) {
    return FileFormat::kPo;
  }
  if (ends_with_nocase(path, ".xlf") || ends_with_nocase(path, ".xliff")) {
    return FileFormat::kXliff12;
  }
  return FileFormat::kTagged;
}

std::optional<FileFormat> format_named(std::string_view name) {
  if (name == "tagged") return FileFormat::kTagged;
  if (name == "po") return FileFormat::kPo;
  if (name == "xliff12") return FileFormat::kXliff12;
  if (name == "xliff20") return FileFormat::kXliff20;
  return std::nullopt;
}

std::string language_of_name(std::string_view path) {
  std::string_view name = base_name(path);
  const size_t dot = name.rfind('.');
  // dot > 0 keeps a name that only starts with a dot whole; the second try below can still find a
  // language after that dot.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  if (is_language(name)) return std::string(name);
  // Second try, the part after the last remaining dot: "strings.de.xlf" gives "strings.de", which
  // is no language, and then "de".
  const size_t inner = name.rfind('.');
  if (inner != std::string_view::npos && is_language(name.substr(inner + 1))) {
    return std::string(name.substr(inner + 1));
  }
  return {};
}

ConvOptions parse_conv_options(int argc, const char* const* argv) {
  ConvOptions options;
  if (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0') {
    options.program = argv[0];
  }
  // Help and version count only as the sole argument; with others they fall through to the loop
  // and are refused there.
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 ||
                    std::strcmp(argv[1], "--help") == 0)) {
    options.action = ConvOptions::Action::kHelp;
    return options;
  }
  if (argc == 2 && (std::strcmp(argv[1], "-V") == 0 ||
                    std::strcmp(argv[1], "--version") == 0)) {
    options.action = ConvOptions::Action::kVersion;
    return options;
  }
  // Returns a copy of options as it stands, with the problem set; fields filled before the problem
  // keep their values.
  auto refuse = [&](std::string problem) {
    options.action = ConvOptions::Action::kUsageError;
    options.problem = std::move(problem);
    return options;
  };
  bool only_operands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value_of = [&](std::string_view name) {
      return arg.substr(name.size());
    };
    // After "--" every argument is an input, and "-" alone is an input like any word not starting
    // with '-'. Operands may therefore stand before, between and after options.
    if (only_operands || arg == "-" || !arg.starts_with('-')) {
      options.inputs.push_back(argv[i]);
    } else if (arg == "--") {
      only_operands = true;
    } else if (arg == "-o") {
      // The duplicate check comes before the next argument is taken, so "-o x -o" reports the
      // duplicate. The next argument is taken even when it starts with '-'.
      if (options.output != nullptr) return refuse("-o given twice");
      if (i + 1 == argc) return refuse("-o needs the output's path");
      options.output = argv[++i];
      if (*options.output == '\0') return refuse("the output path is empty");
    } else if (arg.starts_with("--to=")) {
      // A repeated --to, --base, --source-language or --target-language overwrites the earlier
      // value; language values are kept as given, even when empty.
      options.to = format_named(value_of("--to="));
      if (!options.to) {
        return refuse("unknown format " + quoted(value_of("--to=")) +
                      "; known: tagged, po, xliff12, xliff20");
      }
    } else if (arg.starts_with("--base=")) {
      // 7 is the length of "--base=", so base points into argv and is valid as long as argv is.
      options.base = argv[i] + 7;
      if (*options.base == '\0') return refuse("--base needs a file");
    } else if (arg.starts_with("--source-language=")) {
      options.source_language = value_of("--source-language=");
    } else if (arg.starts_with("--target-language=")) {
      options.target_language = value_of("--target-language=");
    } else if (arg == "--pseudo" || arg.starts_with("--pseudo=")) {
      PseudoOptions pseudo;
      std::string why;
      // --pseudo alone passes an empty list to parse_pseudo_options; "--pseudo=" with nothing
      // after it is refused before that call.
      const std::string_view list =
          arg == "--pseudo" ? std::string_view() : value_of("--pseudo=");
      if (arg != "--pseudo" && list.empty()) {
        return refuse("--pseudo= needs a list, or give --pseudo alone");
      }
      if (!parse_pseudo_options(list, &pseudo, &why)) return refuse(why);
      options.pseudo = pseudo;
    } else if (arg == "-h" || arg == "--help" || arg == "-V" ||
               arg == "--version") {
      return refuse(std::string(arg) + " must be given alone");
    } else {
      return refuse("unknown option " + quoted(arg));
    }
  }
  // These checks need the whole line, so they wait for the loop. Their order picks which problem a
  // call with several faults reports: a missing output before a missing input.
  if (options.output == nullptr) return refuse("no output given (-o OUTPUT)");
  if (options.inputs.empty()) return refuse("no input given");
  if (options.base != nullptr && options.pseudo) {
    return refuse("--base and --pseudo do not go together");
  }
  options.action = ConvOptions::Action::kConvert;
  return options;
}

}  // namespace stblc
