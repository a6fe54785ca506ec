// stblconv's command line:
//
//   stblconv [OPTION]... INPUT... -o OUTPUT
//
// Options may stand anywhere before "--"; "-o" takes the next argument as
// the output, once. Parsing cannot fail: what is wrong with a call comes
// back as a problem worded for people.

#ifndef STBLC_CONV_CONV_OPTIONS_H_
#define STBLC_CONV_CONV_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/pseudo.h"

namespace stblc {

enum class FileFormat { kTagged, kPo, kXliff12, kXliff20 };

// The format a file's name says: .po and .pot are PO, .xlf and .xliff
// XLIFF (1.2 for output; a read file says its version itself), anything
// else tagged; the case of the extension does not count.
FileFormat format_of_name(std::string_view path);

// A format's name for --to: tagged, po, xliff12, xliff20.
std::optional<FileFormat> format_named(std::string_view name);

// The language a file's name gives: its name without the extension when
// that is a language ("de.txt", "pt_BR.po", "qps-ploc.txt"), else the
// last dot-separated part before the extension ("strings.de.xlf"). A
// language is two ASCII letters, or three followed by a subtag, then any
// subtags of 2 to 8 letters or digits after '-' or '_'. Empty when the
// name gives none.
std::string language_of_name(std::string_view path);

struct ConvOptions {
  enum class Action { kConvert, kHelp, kVersion, kUsageError };
  Action action = Action::kUsageError;
  std::string problem;  // for kUsageError: what is wrong, if anything
  const char* program = "stblconv";
  std::vector<const char*> inputs;
  const char* output = nullptr;
  const char* base = nullptr;  // --base=FILE
  std::optional<FileFormat> to;
  std::string source_language;
  std::string target_language;
  std::optional<PseudoOptions> pseudo;
};

ConvOptions parse_conv_options(int argc, const char* const* argv);

}  // namespace stblc

#endif  // STBLC_CONV_CONV_OPTIONS_H_
