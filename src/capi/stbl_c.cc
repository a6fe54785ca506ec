// The C interface over StblReader and StblCatalog. No exception crosses
// it: allocation failures become STBL_NO_MEMORY, with everything allocated
// so far freed.

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "capi/stbl.h"
#include "format/hash_key.h"
#include "message/compiled_message.h"
#include "message/message_format.h"
#include "message/plural.h"
#include "reader/stbl_catalog.h"
#include "reader/stbl_message.h"
#include "reader/stbl_reader.h"
#include "reader/utf16_to_utf8.h"

// The opaque C handle for a table: stbl_table_open, stbl_table_open_mapped and
// stbl_table_open_buffer create it through open_table, and stbl_table_close deletes it.
struct stbl_table {
  stblc::StblReader reader;
};

// The handle stbl_message_compile creates and stbl_message_free deletes; format_compiled formats
// from its CompiledMessage without compiling again.
struct stbl_message {
  stblc::CompiledMessage compiled;
};

// Created with nothrow new by stbl_catalog_create and deleted by stbl_catalog_free;
// stbl_catalog_add fills it with tables.
struct stbl_catalog {
  stblc::StblCatalog catalog;
};

namespace {

// With no error struct, nothing is written. Otherwise the message is cut to the room left after
// the terminator, so a message of N bytes into a buffer of M keeps min(N, M-1) bytes, and it is
// always terminated.
void set_error(stbl_error* error, size_t offset, const std::string& message) {
  if (!error) return;
  error->offset = offset;
  const size_t n = std::min(message.size(), sizeof error->message - 1);
  std::memcpy(error->message, message.data(), n);
  error->message[n] = '\0';
}

// Passes on the byte pointer and unit count that reader.units() returns, unchanged; nothing is
// copied here, so the text stays valid only as long as what that pointer refers to.
stbl_text text_of(const stblc::StblReader& reader,
                  const stblc::StblRecord& record) {
  const stblc::StblUnits units = reader.units(record);
  return {units.bytes, units.length};
}

// The units are little-endian whatever the host: byte 2i is the low half and byte 2i+1 the high
// half, so the bytes 0x3D 0xD8 give 0xD83D. The shift binds tighter than the OR, so only the high
// byte is shifted.
uint16_t unit_at(stbl_text text, size_t i) {
  return static_cast<uint16_t>(text.units[2 * i] | text.units[2 * i + 1] << 8);
}

// Opens through `open`, which validates; a reader that fails, or whose
// opening runs out of memory, is freed.
template <typename Open>
stbl_status open_table(Open open, stbl_table** table, stbl_error* error) {
  // A null out-pointer is rejected before anything is written; otherwise *table is nulled first,
  // so every failure below leaves it null.
  if (!table) return STBL_BAD_ARGUMENT;
  *table = nullptr;
  try {
    // The unique_ptr deletes the half-opened table on every early return and when bad_alloc
    // propagates to the handler below.
    auto opened = std::make_unique<stbl_table>();
    if (!open(opened->reader)) {
      const stblc::StblIssue& issue = opened->reader.error();
      set_error(error, issue.offset, issue.message);
      // Only a reader that could not read its source gives STBL_IO_ERROR; every other error kind,
      // such as bad magic or a short record, is STBL_INVALID.
      return opened->reader.error_kind() ==
                     stblc::StblReader::ErrorKind::kCannotRead
                 ? STBL_IO_ERROR
                 : STBL_INVALID;
    }
    *table = opened.release();
    return STBL_OK;
  } catch (const std::bad_alloc&) {
    // No place in the input applies to an allocation failure, so the offset is 0.
    set_error(error, 0, "out of memory");
    return STBL_NO_MEMORY;
  }
}

// A stbl_locale is a locale's plural rules, which live as long as the
// process: the pointer given out is theirs, never dereferenced as another
// type.
const stbl_locale* locale_of(const stblc::PluralRules* rules) {
  return reinterpret_cast<const stbl_locale*>(rules);
}
// The inverse of locale_of, so the formatter receives the same PluralRules pointer that
// stbl_locale_find handed out.
const stblc::PluralRules* rules_of(const stbl_locale* locale) {
  return reinterpret_cast<const stblc::PluralRules*>(locale);
}

// What is read of a C caller's enum: the bytes as int, as C++ may not
// load an enum outside its enumerators' range.
template <typename Enum>
int enum_value(const Enum* value) {
  int result;
  // This guarantees the memcpy covers every byte of the enum and no more.
  static_assert(sizeof result == sizeof *value);
  std::memcpy(&result, value, sizeof result);
  return result;
}

// Groups the formatter's errors into the C statuses: syntax and structure errors become
// STBL_BAD_MESSAGE, an absent argument STBL_MISSING_ARGUMENT, and an argument of the wrong kind or
// an unparsable number STBL_WRONG_ARGUMENT.
stbl_status status_of(stblc::MessageError error) {
  using stblc::MessageError;
  switch (error) {
    case MessageError::kNone:
      return STBL_OK;
    case MessageError::kUnmatchedBrace:
    case MessageError::kBadArgument:
    case MessageError::kUnknownType:
    case MessageError::kBadOffset:
    case MessageError::kBadSelector:
    case MessageError::kMissingVariant:
    case MessageError::kMissingOther:
    case MessageError::kTooDeep:
      return STBL_BAD_MESSAGE;
    case MessageError::kMissingArgument:
      return STBL_MISSING_ARGUMENT;
    case MessageError::kWrongKind:
    case MessageError::kBadNumber:
      return STBL_WRONG_ARGUMENT;
  }
  // Reached only by a value that is none of the listed enumerators; it also gives the function a
  // return on every path.
  return STBL_BAD_MESSAGE;
}

// Because format_text rejects any text longer than STBL_FORMAT_MAX_UNITS, tying the two constants
// together keeps every text it accepts within the message's local storage.
static_assert(STBL_FORMAT_MAX_UNITS == stblc::StblMessage::kLocalUnits,
              "a text the C interface takes is copied without allocating");

// The arguments as the formatter takes them; false for one that is no
// argument (a null pointer, a kind out of range).
bool convert_args(const stbl_arg* args, size_t count,
                  stblc::MessageArg* converted) {
  // The loop stops at the first bad argument, leaving later slots unconverted; callers then return
  // STBL_BAD_ARGUMENT without using any of them. A count of 0 reads nothing, so args may then be
  // null.
  for (size_t i = 0; i < count; ++i) {
    const stbl_arg& arg = args[i];
    if (!arg.name) return false;
    switch (enum_value(&arg.kind)) {
      case STBL_ARG_STRING:
        if (!arg.text) return false;
        converted[i] = stblc::MessageArg::string(arg.name, arg.text);
        break;
      // An integer needs no text pointer, so arg.text is not checked or read here.
      case STBL_ARG_INTEGER:
        converted[i] = stblc::MessageArg::integer_value(arg.name, arg.integer);
        break;
      case STBL_ARG_DECIMAL:
        if (!arg.text) return false;
        converted[i] = stblc::MessageArg::decimal(arg.name, arg.text);
        break;
      // Any other int, such as a caller's (stbl_arg_kind)7, is no argument.
      default:
        return false;
    }
  }
  return true;
}

// Resets every field, so an early return leaves no stale length, offsets or name from an earlier
// call.
void clear(stbl_format_info* info) {
  if (info) {
    info->length = 0;
    info->offset = 0;
    info->offset_utf16 = 0;
    info->argument[0] = '\0';
  }
}

// A formatter's result as a status, and in *info the length, or the
// error's place in the text as UTF-8 and UTF-16 and the argument named.
stbl_status report(std::u16string_view text, const stblc::FormatResult& result,
                   stbl_format_info* info) {
  // The length is copied even when formatting fails. The offsets are only set on an error;
  // otherwise they keep the zeros that clear() wrote.
  if (info) {
    info->length = result.length;
    if (!result.ok()) {
      info->offset_utf16 = result.offset;
      // With a null buffer and capacity 0, this only measures the UTF-8 size of the first
      // result.offset units. For "Größe {n" the error sits at unit 6, and ö and ß take two bytes
      // each, so the offset is 8.
      info->offset = stblc::utf16_to_utf8_into(text, result.offset, nullptr, 0);
      // Written with the field's own size, so a long name is cut at a whole code point and
      // terminated rather than overflowing.
      stblc::utf16_to_utf8_into(result.argument, result.argument.size(),
                                info->argument, sizeof info->argument);
    }
  }
  return status_of(result.error);
}

// Both formats: the checks, the copy of the text to the stack, the
// formatter, and its error as a status and a place in the UTF-8 text.
template <typename Unit>
stbl_status format_text(const stbl_locale* locale, stbl_text text,
                        const stbl_arg* args, size_t arg_count, Unit* buffer,
                        size_t capacity, stbl_format_info* info) {
  // info is cleared and the buffer emptied before any check, so even a bad-argument return leaves
  // an empty string and zeroed info. A capacity of 0 only measures, and the buffer may then be
  // null.
  clear(info);
  if (buffer && capacity) buffer[0] = 0;
  if (!locale || (!buffer && capacity) || (!text.units && text.length) ||
      (!args && arg_count)) {
    return STBL_BAD_ARGUMENT;
  }
  // The limits are checked before conversion because the converted array below holds exactly
  // STBL_FORMAT_MAX_ARGS entries.
  if (text.length > STBL_FORMAT_MAX_UNITS || arg_count > STBL_FORMAT_MAX_ARGS) {
    return STBL_TOO_LARGE;
  }
  // A fixed stack array, so converting the arguments allocates nothing.
  std::array<stblc::MessageArg, STBL_FORMAT_MAX_ARGS> converted;
  if (!convert_args(args, arg_count, converted.data())) {
    return STBL_BAD_ARGUMENT;
  }
  const stblc::StblMessage message(stblc::StblUnits{text.units, text.length});
  const std::span<const stblc::MessageArg> arg_span(converted.data(),
                                                    arg_count);
  stblc::FormatResult result;
  // The output encoding is chosen at compile time from the buffer type: char gives UTF-8 and
  // uint16_t gives UTF-16.
  if constexpr (sizeof(Unit) == 1) {
    result = stblc::format_message(message.text(), rules_of(locale), arg_span,
                                   buffer, capacity);
  } else {
    // The caller's uint16_t units are written as char16_t, the same
    // representation; C has no other type for them.
    static_assert(sizeof(Unit) == sizeof(char16_t));
    result =
        stblc::format_message(message.text(), rules_of(locale), arg_span,
                              reinterpret_cast<char16_t*>(buffer), capacity);
  }
  // The offsets are measured over message.text(), the same units that result.offset counts.
  return report(message.text(), result, info);
}

// What a compiled message's format checks before formatting; the same
// checks as format_text()'s.
template <typename Unit>
stbl_status format_compiled(const stbl_message* message,
                            const stbl_locale* locale, const stbl_arg* args,
                            size_t arg_count, Unit* buffer, size_t capacity,
                            stbl_format_info* info) {
  clear(info);
  if (buffer && capacity) buffer[0] = 0;
  // Unlike format_text, there is no text-length limit here, since the compiled message holds its
  // own text.
  if (!message || !locale || (!buffer && capacity) || (!args && arg_count)) {
    return STBL_BAD_ARGUMENT;
  }
  if (arg_count > STBL_FORMAT_MAX_ARGS) return STBL_TOO_LARGE;
  std::array<stblc::MessageArg, STBL_FORMAT_MAX_ARGS> converted;
  if (!convert_args(args, arg_count, converted.data())) {
    return STBL_BAD_ARGUMENT;
  }
  const std::span<const stblc::MessageArg> arg_span(converted.data(),
                                                    arg_count);
  stblc::FormatResult result;
  if constexpr (sizeof(Unit) == 1) {
    result =
        message->compiled.format(rules_of(locale), arg_span, buffer, capacity);
  } else {
    static_assert(sizeof(Unit) == sizeof(char16_t));
    result =
        message->compiled.format(rules_of(locale), arg_span,
                                 reinterpret_cast<char16_t*>(buffer), capacity);
  }
  // The offsets are converted over the compiled message's stored text, the text its error
  // positions refer to.
  return report(message->compiled.text(), result, info);
}

}  // namespace

extern "C" {

const char* stbl_version(void) { return STBL_LIBRARY_VERSION; }
int stbl_api_version(void) { return STBL_API_VERSION; }

stbl_status stbl_table_open(const char* path, stbl_table** table,
                            stbl_error* error) {
  // A null path is rejected before open_table runs, so *table is left untouched in that case.
  if (!path) return STBL_BAD_ARGUMENT;
  return open_table(
      [path](stblc::StblReader& reader) { return reader.open(path); }, table,
      error);
}

stbl_status stbl_table_open_mapped(const char* path, stbl_table** table,
                                   stbl_error* error) {
  if (!path) return STBL_BAD_ARGUMENT;
  return open_table(
      [path](stblc::StblReader& reader) { return reader.open_mapped(path); },
      table, error);
}

stbl_status stbl_table_open_buffer(const void* bytes, size_t size,
                                   stbl_table** table, stbl_error* error) {
  // A null pointer with size 0 is allowed as an empty span; parsing then reports it as
  // STBL_INVALID, as the test's (NULL, 0) call expects.
  if (!bytes && size) return STBL_BAD_ARGUMENT;
  const std::span<const uint8_t> span(static_cast<const uint8_t*>(bytes), size);
  return open_table(
      [span](stblc::StblReader& reader) { return reader.parse(span); }, table,
      error);
}

// Deleting null does nothing, so closing a null table is allowed.
void stbl_table_close(stbl_table* table) { delete table; }

uint32_t stbl_table_entry_count(const stbl_table* table) {
  return table ? table->reader.entry_count() : 0;
}

// A null key is hashed as the empty key whatever key_size says.
uint64_t stbl_hash_key(const char* key, size_t key_size) {
  return stblc::hash_key(std::string_view(key ? key : "", key ? key_size : 0));
}

stbl_status stbl_table_find_hash(const stbl_table* table, uint64_t key_hash,
                                 stbl_text* text) {
  if (!table || !text) return STBL_BAD_ARGUMENT;
  const std::optional<stblc::StblRecord> record = table->reader.find(key_hash);
  if (!record) return STBL_NOT_FOUND;
  *text = text_of(table->reader, *record);
  return STBL_OK;
}

stbl_status stbl_table_find(const stbl_table* table, const char* key,
                            size_t key_size, stbl_text* text) {
  // A null key is only allowed with size 0; a null table is caught inside stbl_table_find_hash.
  if (!key && key_size) return STBL_BAD_ARGUMENT;
  return stbl_table_find_hash(table, stbl_hash_key(key, key_size), text);
}

stbl_status stbl_table_entry(const stbl_table* table, uint32_t index,
                             uint64_t* key_hash, stbl_text* text) {
  if (!table) return STBL_BAD_ARGUMENT;
  // An index past the end is STBL_NOT_FOUND, not a bad argument, so a caller can walk the entries
  // until that status. Both outputs are optional.
  if (index >= table->reader.entry_count()) return STBL_NOT_FOUND;
  const stblc::StblRecord record = table->reader.record(index);
  if (key_hash) *key_hash = record.key_hash;
  if (text) *text = text_of(table->reader, record);
  return STBL_OK;
}

size_t stbl_text_utf8(stbl_text text, char* buffer, size_t capacity) {
  // A null buffer forces capacity 0, so the call only measures. The full UTF-8 length is returned
  // either way: "a😀b" returns 6, and at capacity 4 only "a" is written, because the four-byte
  // emoji plus the terminator would not fit.
  if (!buffer) capacity = 0;
  return stblc::utf16_to_utf8_into(stblc::StblUnits{text.units, text.length},
                                   text.length, buffer, capacity);
}

size_t stbl_text_utf16(stbl_text text, uint16_t* buffer, size_t capacity) {
  size_t written = 0;
  // With capacity 0, the loop does not run and nothing is written, including no terminator.
  for (size_t i = 0; i < text.length && capacity; ++i) {
    const uint16_t unit = unit_at(text, i);
    // A surrogate pair goes whole or not at all.
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.length &&
                      unit_at(text, i + 1) >= 0xDC00 &&
                      unit_at(text, i + 1) <= 0xDFFF;
    // The >= keeps one slot for the terminator. For "a😀b" at capacity 3, 'a' fits (0+1<3), then
    // the pair needs 1+2=3>=3, so the copy stops and the buffer holds "a".
    if (written + (pair ? 2 : 1) >= capacity) break;
    buffer[written++] = unit;
    // The ++i skips the low surrogate already written. A lone surrogate is copied as a single
    // unit.
    if (pair) buffer[written++] = unit_at(text, ++i);
  }
  if (capacity) buffer[written] = 0;
  // Like snprintf, this returns the length needed without the terminator, so a return value of
  // capacity or more means the result was cut.
  return text.length;
}

stbl_status stbl_catalog_create(stbl_catalog** catalog) {
  if (!catalog) return STBL_BAD_ARGUMENT;
  *catalog = new (std::nothrow) stbl_catalog;
  return *catalog ? STBL_OK : STBL_NO_MEMORY;
}

void stbl_catalog_free(stbl_catalog* catalog) { delete catalog; }

stbl_status stbl_catalog_add(stbl_catalog* catalog, const stbl_table* table) {
  if (!catalog || !table) return STBL_BAD_ARGUMENT;
  try {
    // The order of the add calls sets the order of lookup: the test's German-then-English catalog
    // finds "greeting" in table 0.
    catalog->catalog.add(table->reader);
  } catch (const std::bad_alloc&) {
    return STBL_NO_MEMORY;
  }
  return STBL_OK;
}

size_t stbl_catalog_size(const stbl_catalog* catalog) {
  return catalog ? catalog->catalog.size() : 0;
}

stbl_status stbl_catalog_find_hash(const stbl_catalog* catalog,
                                   uint64_t key_hash, stbl_text* text,
                                   size_t* table_index) {
  if (!catalog || !text) return STBL_BAD_ARGUMENT;
  const auto found = catalog->catalog.find(key_hash);
  if (!found) return STBL_NOT_FOUND;
  *text = text_of(*found->table, found->record);
  if (table_index) *table_index = found->table_index;
  return STBL_OK;
}

stbl_status stbl_catalog_find(const stbl_catalog* catalog, const char* key,
                              size_t key_size, stbl_text* text,
                              size_t* table_index) {
  if (!key && key_size) return STBL_BAD_ARGUMENT;
  return stbl_catalog_find_hash(catalog, stbl_hash_key(key, key_size), text,
                                table_index);
}

const char* stbl_status_string(stbl_status status) {
  // A caller may pass any int cast to stbl_status; C++ may not even load
  // an enum outside its enumerators' range, so the bytes are read as int.
  int value;
  static_assert(sizeof value == sizeof status);
  std::memcpy(&value, &status, sizeof value);
  // The cases compare the enumerators converted to int, so any int value is handled without
  // loading an out-of-range enum.
  switch (value) {
    case STBL_OK:
      return "success";
    case STBL_NOT_FOUND:
      return "not found";
    case STBL_INVALID:
      return "not a sound STBL table";
    case STBL_IO_ERROR:
      return "the file cannot be opened or read";
    case STBL_BAD_ARGUMENT:
      return "bad argument";
    case STBL_NO_MEMORY:
      return "out of memory";
    case STBL_BAD_MESSAGE:
      return "bad message";
    case STBL_MISSING_ARGUMENT:
      return "missing argument";
    case STBL_WRONG_ARGUMENT:
      return "wrong argument";
    case STBL_TOO_LARGE:
      return "too large";
  }
  // A value a caller cast from elsewhere: no stbl_status.
  return "unknown status";
}

const stbl_locale* stbl_locale_find(const char* name, int* known) {
  bool found = false;
  // A null name is looked up as the empty name. known receives 1 or 0 from the bool.
  const stblc::PluralRules* rules =
      stblc::plural_rules_for(name ? name : "", &found);
  if (known) *known = found;
  return locale_of(rules);
}

const char* stbl_cldr_version(void) {
  // The data's version as a C string, made once (no allocation).
  static const auto version = [] {
    // Zero-filled and copied into at most 15 bytes, so the string is always terminated; a longer
    // version is cut.
    std::array<char, 16> text{};
    const std::string_view from = stblc::plural_cldr_version();
    std::memcpy(text.data(), from.data(),
                std::min(from.size(), text.size() - 1));
    return text;
  }();
  return version.data();
}

stbl_status stbl_format_utf8(const stbl_locale* locale, stbl_text text,
                             const stbl_arg* args, size_t arg_count,
                             char* buffer, size_t capacity,
                             stbl_format_info* info) {
  // Unit is deduced from the buffer type, char here and uint16_t in the UTF-16 variant below.
  return format_text(locale, text, args, arg_count, buffer, capacity, info);
}

stbl_status stbl_format_utf16(const stbl_locale* locale, stbl_text text,
                              const stbl_arg* args, size_t arg_count,
                              uint16_t* buffer, size_t capacity,
                              stbl_format_info* info) {
  return format_text(locale, text, args, arg_count, buffer, capacity, info);
}

stbl_status stbl_message_compile(stbl_text text, stbl_message** message,
                                 stbl_format_info* info) {
  // info is cleared before any check, and *message is nulled before the text is checked, so every
  // failure returns a null message.
  clear(info);
  if (!message) return STBL_BAD_ARGUMENT;
  *message = nullptr;
  if (!text.units && text.length) return STBL_BAD_ARGUMENT;
  try {
    // The bytes are decoded into host char16_t through unit_at, so the compiler reads
    // little-endian units on any host; this copy allocates and may throw bad_alloc.
    std::u16string units(text.length, u'\0');
    for (size_t i = 0; i < text.length; ++i) units[i] = unit_at(text, i);
    auto compiled = std::make_unique<stbl_message>();
    const stblc::FormatResult result = compiled->compiled.compile(units);
    // On a syntax error the unique_ptr frees the message, and the offsets are measured over units,
    // the copy that was compiled.
    if (!result.ok()) return report(units, result, info);
    *message = compiled.release();
    return STBL_OK;
  } catch (const std::bad_alloc&) {
    // *message is still null and info still cleared here, as set at the top.
    return STBL_NO_MEMORY;
  }
}

void stbl_message_free(stbl_message* message) { delete message; }

stbl_status stbl_message_format_utf8(const stbl_message* message,
                                     const stbl_locale* locale,
                                     const stbl_arg* args, size_t arg_count,
                                     char* buffer, size_t capacity,
                                     stbl_format_info* info) {
  return format_compiled(message, locale, args, arg_count, buffer, capacity,
                         info);
}

stbl_status stbl_message_format_utf16(const stbl_message* message,
                                      const stbl_locale* locale,
                                      const stbl_arg* args, size_t arg_count,
                                      uint16_t* buffer, size_t capacity,
                                      stbl_format_info* info) {
  return format_compiled(message, locale, args, arg_count, buffer, capacity,
                         info);
}

}  // extern "C"
