#include "dump/dump.h"

#include <cinttypes>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "diagnostic/checked_output.h"
#include "diagnostic/diagnostic.h"
#include "diagnostic/mapped_files.h"
#include "diagnostic/opened_table.h"
#include "diagnostic/scan_messages.h"
#include "diagnostic/tool_arguments.h"
#include "dump/dump_options.h"
#include "format/hex.h"
#include "message/message_format.h"
#include "message/plural.h"
#include "reader/stbl_reader.h"
#include "reader/utf16_to_utf8.h"

namespace stblc {
namespace {

constexpr char kUsage[] =
    "usage: stbldump [--json | --check] FILE [KEY...] [--keys SOURCE...]\n"
    "       stbldump [--json] [--locale=NAME] [--arg NAME=VALUE]... FILE "
    "KEY...\n";
constexpr char kHelp[] =
    "\n"
    "Shows the entries of an STBL string table: each key hash, length and\n"
    "text, in file order. With KEYs, prints the text of each key instead\n"
    "(a KEY of 16 hexadecimal digits is taken as a key hash); with several,\n"
    "one line each, the text quoted, an empty line for a missing key.\n"
    "\n"
    "  --json    the same as a JSON document\n"
    "  --check   only validate the file; print nothing when it is sound\n"
    "  --keys    label each hash with its key, found by scanning the tagged\n"
    "            SOURCE files (hashes no source explains show as ?)\n"
    "  --locale=NAME  format each KEY's text as a message with the plural\n"
    "            rules of locale NAME (such as ru, pt-BR, de_AT.UTF-8)\n"
    "  --arg NAME=VALUE  an argument of the message: a number where VALUE\n"
    "            is one (5, -3, 1.50), a string otherwise\n"
    "  -h, --help     print this help\n"
    "  -V, --version  print the version\n"
    "\n"
    "Exit status: 0 on success; 1 for a bad file, a missing key, a bad call\n"
    "or output that could not be written.\n";

// Keys by hash, from the pairs of the sources; false after printing an
// error.
bool learn_keys(const std::vector<const char*>& sources,
                std::unordered_map<uint64_t, std::string>* keys) {
  for (const char* source : sources) {
    record_mapped_file(source);  // scan_keys() maps it
    const SourceScan scan =
        scan_keys(source, [keys](std::string_view key, uint64_t key_hash) {
          keys->try_emplace(key_hash, key);
        });
    if (const std::string problem = scan_problem("stbldump", source, scan);
        !problem.empty()) {
      std::fputs(problem.c_str(), stderr);
      return false;
    }
  }
  return true;
}

// The pieces in order. Lines are built so rather than as "literal" + a
// string: that is an insert at the front, which g++ 12 at -O2 and -O3
// wrongly warns of (-Wrestrict), and it moves the whole string once more.
void append(std::string* out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) out->append(piece);
}

// A 16-digit hexadecimal key hash, as the listing prints it.
bool parse_hash(std::string_view text, uint64_t* key_hash) {
  if (text.size() != 16) return false;
  uint64_t value = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  *key_hash = value;
  return true;
}

// The record of a key, or of a key hash written as 16 hexadecimal digits
// (tried first: a key of that form is rare, a pasted hash is not).
std::optional<StblRecord> find(const StblReader& reader, const char* key) {
  uint64_t key_hash;
  if (parse_hash(key, &key_hash)) {
    if (const auto record = reader.find(key_hash)) return record;
  }
  return reader.find_key(key);
}

// The arguments as given: a number where the value reads as one (an
// integer, or a decimal with its fraction digits as written), a string
// otherwise; and a string after all where the message selects on it
// (`{who, select, ...}` with --arg who=1).
class DumpMessageArgs {
 public:
  explicit DumpMessageArgs(const std::vector<DumpArg>& given) : given_(given) {
    for (const DumpArg& arg : given) args_.push_back(as_number(arg));
  }

  // The text formatted, or nullopt after naming why on standard error.
  std::optional<std::string> format(std::u16string_view text,
                                    const PluralRules* rules,
                                    const char* key) const {
    std::vector<MessageArg> args = args_;
    for (;;) {
      const FormatResult size =
          format_message(text, rules, args, static_cast<char*>(nullptr), 0);
      if (size.ok()) {
        std::string out(size.length + 1, '\0');
        format_message(text, rules, args, out.data(), out.size());
        out.resize(size.length);
        return out;
      }
      if (size.error == MessageError::kWrongKind &&
          retype(size.argument, &args)) {
        continue;
      }
      std::string message;
      append(
          &message,
          {"stbldump: key ", quoted_key(key), ": cannot format at byte ",
           std::to_string(utf16_to_utf8(text.substr(0, size.offset)).size())});
      if (!size.argument.empty()) {
        append(&message,
               {" (argument ", quoted(utf16_to_utf8(size.argument)), ")"});
      }
      append(&message, {": ", message_error_text(size.error)});
      message += "\n";
      std::fputs(message.c_str(), stderr);
      return std::nullopt;
    }
  }

 private:
  static MessageArg as_number(const DumpArg& arg) {
    const std::string_view v = arg.value;
    size_t i = v.starts_with('-') ? 1 : 0;
    const size_t digits_at = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    const size_t whole = i - digits_at;
    size_t fraction = 0;
    if (i < v.size() && v[i] == '.') {
      const size_t at = ++i;
      while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
      fraction = i - at;
      if (fraction == 0) return MessageArg::string(arg.name, v);
    }
    // Up to 18 digits a side, as the formatter reads a decimal.
    if (i != v.size() || whole == 0 || whole > 18 || fraction > 18) {
      return MessageArg::string(arg.name, v);
    }
    if (fraction > 0) return MessageArg::decimal(arg.name, v);
    return MessageArg::integer_value(arg.name, std::stoll(std::string(v)));
  }

  // The argument the message wants as a string made one; false if it is
  // one already.
  bool retype(std::u16string_view name, std::vector<MessageArg>* args) const {
    const std::string wanted = utf16_to_utf8(name);
    for (size_t i = 0; i < args->size(); ++i) {
      MessageArg& arg = (*args)[i];
      if (arg.name != wanted) continue;
      if (arg.kind == MessageArg::Kind::kString) return false;
      arg = MessageArg::string(given_[i].name, given_[i].value);
      return true;
    }
    return false;
  }

  std::vector<DumpArg> given_;
  std::vector<MessageArg> args_;
};

// One key: its text as it is, U+0000 and all. Several: one line each, in
// the order given, the text quoted as in the listing so that line breaks
// stay on it, and an empty line for a key that is missing.
int look_up(const StblReader& reader, const DumpOptions& options,
            CheckedOutput* out) {
  int status = 0;
  const bool several = options.keys.size() > 1;
  const PluralRules* rules = nullptr;
  const DumpMessageArgs args(options.args);
  if (!options.locale.empty()) {
    bool known = false;
    rules = plural_rules_for(options.locale, &known);
    if (!known) {
      std::string message;
      append(&message, {"stbldump: warning: no plural rules for locale ",
                        quoted(options.locale), ": only 'other' applies\n"});
      std::fputs(message.c_str(), stderr);
    }
  }
  std::string json = "{";
  for (const char* key : options.keys) {
    const std::optional<StblRecord> record = find(reader, key);
    if (!record) {
      std::string message;
      append(&message, {"stbldump: no key ", quoted_key(key), " in ",
                        quoted(options.file), "\n"});
      std::fputs(message.c_str(), stderr);
      status = 1;
    }
    std::optional<std::string> text;
    if (record && options.format) {
      text = args.format(reader.utf16(*record), rules, key);
      if (!text) status = 1;
    } else if (record) {
      text = reader.utf8(*record);
    }
    if (options.json) {
      if (json.size() > 1) json += ",";
      append(&json, {"\n  ", json_quoted(key), ": ",
                     text ? json_quoted(*text) : "null"});
    } else if (several) {
      out->write((text ? json_quoted(*text) : "") + "\n");
    } else if (text) {
      out->write(*text + "\n");
    }
  }
  if (options.json) out->write(json + "\n}\n");
  return status;
}

void list(const StblReader& reader, const DumpOptions& options,
          const std::unordered_map<uint64_t, std::string>& keys,
          CheckedOutput* out) {
  auto key_of = [&](uint64_t key_hash) -> std::string {
    const auto it = keys.find(key_hash);
    if (it != keys.end()) return json_quoted(it->second);
    return options.json ? "null" : "?";
  };
  const std::string count = std::to_string(reader.entry_count());
  const std::string size = std::to_string(reader.file_size());
  const std::string version = std::to_string(reader.version());
  if (options.json) {
    out->write("{\n  \"version\": " + version + ",\n  \"entry_count\": " +
               count + ",\n  \"file_size\": " + size + ",\n  \"entries\": [");
    const char* separator = "\n";
    std::string line;  // reused
    for (const StblRecord& r : reader.records()) {
      line.clear();
      append(&line, {separator, "    {\"key_hash\": \"", hex(r.key_hash),
                     "\", \"length\": ", std::to_string(r.length)});
      if (options.keys_given)
        append(&line, {", \"key\": ", key_of(r.key_hash)});
      append(&line, {", \"text\": ", json_quoted(reader.utf8(r)), "}"});
      out->write(line);
      separator = ",\n";
    }
    out->write("\n  ]\n}\n");
    return;
  }
  out->write("STBL version " + version + ", " + count +
             (reader.entry_count() == 1 ? " entry, " : " entries, ") + size +
             " bytes\n");
  std::string line;  // reused
  for (const StblRecord& r : reader.records()) {
    line.clear();
    append(&line, {hex(r.key_hash), " ", std::to_string(r.length)});
    if (options.keys_given) append(&line, {" ", key_of(r.key_hash)});
    append(&line, {" ", json_quoted(reader.utf8(r)), "\n"});
    out->write(line);
  }
}

// What the run does, once the call is known to be sound.
int dump(const DumpOptions& options, CheckedOutput* out) {
  StblReader reader;
  // Mapped: a table that shrinks meanwhile ends the run, named, through
  // the handler run_dump() installs.
  const bool valid = record_mapped_file(options.file)
                         ? reader.open_mapped(options.file)
                         : reader.open(options.file);
  if (!show_opened("stbldump", options.file, reader, valid)) return 1;
  if (options.check) return 0;
  if (!options.keys.empty()) return look_up(reader, options, out);

  std::unordered_map<uint64_t, std::string> keys;
  if (!learn_keys(options.sources, &keys)) return 1;
  list(reader, options, keys, out);
  return 0;
}

}  // namespace

int run_dump(int argc, const char* const* argv) {
  DumpOptions options;
  std::string why;
  CheckedOutput out;
  const Parsed parsed = parse_dump_arguments(argc, argv, &options, &why);
  const ToolWords words{"stbldump", kUsage, kHelp,
                        "stbldump " STBLC_VERSION "\n"};
  return answer_tool_call(parsed, why, words, 1, &out, [&] {
    install_mapped_file_handler("stbldump", 1);
    return dump(options, &out);
  });
}

}  // namespace stblc
