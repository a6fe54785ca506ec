#include "dump/dump.h"

#include <cinttypes>
#include <cstdio>
#include <initializer_list>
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
#include "reader/stbl_reader.h"

namespace stblc {
namespace {

constexpr char kUsage[] =
    "usage: stbldump [--json | --check] FILE [KEY...] [--keys SOURCE...]\n";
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
const StblRecord* find(const StblReader& reader, const char* key) {
  uint64_t key_hash;
  if (parse_hash(key, &key_hash)) {
    if (const StblRecord* record = reader.find(key_hash)) return record;
  }
  return reader.find_key(key);
}

// One key: its text as it is, U+0000 and all. Several: one line each, in
// the order given, the text quoted as in the listing so that line breaks
// stay on it, and an empty line for a key that is missing.
int look_up(const StblReader& reader, const DumpOptions& options,
            CheckedOutput* out) {
  int status = 0;
  const bool several = options.keys.size() > 1;
  std::string json = "{";
  for (const char* key : options.keys) {
    const StblRecord* record = find(reader, key);
    if (!record) {
      std::string message;
      append(&message, {"stbldump: no key ", quoted_key(key), " in ",
                        quoted(options.file), "\n"});
      std::fputs(message.c_str(), stderr);
      status = 1;
    }
    if (options.json) {
      if (json.size() > 1) json += ",";
      append(&json, {"\n  ", json_quoted(key), ": ",
                     record ? json_quoted(reader.utf8(*record)) : "null"});
    } else if (several) {
      out->write((record ? json_quoted(reader.utf8(*record)) : "") + "\n");
    } else if (record) {
      out->write(reader.utf8(*record) + "\n");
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
