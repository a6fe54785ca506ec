/* stbl.h: reading STBL string tables from C (C99) and any language that
 * calls C (C#, Rust, Python, ...). Link with -lstbl (libstbl.so.1, or the
 * static libstbl.a with a C++ runtime).
 *
 * A table is opened from a path or from a caller's buffer, validated whole
 * once, and indexed; lookups by key or key hash then take constant time on
 * average. Texts are given without copying, as the table's own UTF-16
 * units, or converted into a caller's buffer as UTF-8 or UTF-16, or
 * formatted there as messages with arguments and plurals (at the end).
 *
 * Every function that can fail returns a stbl_status; a failure to open a
 * table fills a stbl_error with the byte offset and the reason. Nothing
 * here keeps global state: tables and catalogs may be used from several
 * threads at once as long as none is being opened or freed meanwhile.
 */
#ifndef STBL_H_
#define STBL_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this interface: raised when a function or type changes
 * incompatibly. The build takes the library's soname and the first number
 * of stbl_version() from this line. */
#define STBL_API_VERSION 1

/* What the library exports; it is built with everything else hidden. */
#if defined(__GNUC__) || defined(__clang__)
#define STBL_API __attribute__((visibility("default")))
#else
#define STBL_API
#endif

typedef enum stbl_status {
  STBL_OK = 0,
  STBL_NOT_FOUND = 1, /* no such key, or no such entry */
  STBL_INVALID = 2,   /* the file or buffer is not a sound STBL table */
  STBL_IO_ERROR = 3,  /* the file cannot be opened or read */
  STBL_BAD_ARGUMENT = 4,
  STBL_NO_MEMORY = 5,
  /* Added with the message formatting at the end of this file: */
  STBL_BAD_MESSAGE = 6,      /* the text is no sound message (its syntax) */
  STBL_MISSING_ARGUMENT = 7, /* the text uses an argument not given */
  STBL_WRONG_ARGUMENT = 8,   /* an argument of the wrong kind, or a decimal
                                that is no number */
  STBL_TOO_LARGE = 9         /* over STBL_FORMAT_MAX_UNITS or _MAX_ARGS */
} stbl_status;

/* Why a table could not be opened: the byte offset (0 when the file could
 * not be read at all) and the reason, as one line of text. */
typedef struct stbl_error {
  size_t offset;
  char message[256];
} stbl_error;

/* A text as the table holds it: `length` UTF-16 code units, little-endian,
 * at `units` (2 * length bytes, inside the table's memory, valid until the
 * table is closed). The pointer may be unaligned: read unit i portably as
 *   (uint16_t)(units[2 * i] | units[2 * i + 1] << 8)
 * never through a uint16_t pointer. */
typedef struct stbl_text {
  const unsigned char* units;
  uint32_t length;
} stbl_text;

typedef struct stbl_table stbl_table;
typedef struct stbl_catalog stbl_catalog;

/* The library's version, "X.Y.Z" (X is STBL_API_VERSION, Y counts the
 * functions added since, as its file name libstbl.so.X.Y.Z does), and the
 * STBL_API_VERSION it was built with. */
STBL_API const char* stbl_version(void);
STBL_API int stbl_api_version(void);

/* Opens the table at path (any readable file, pipes and devices too), or
 * the `size` bytes at `bytes`, which the caller keeps alive and unchanged
 * until stbl_table_close(). On failure *table is NULL and *error (when not
 * NULL) says why: STBL_IO_ERROR when the file cannot be opened or read,
 * STBL_INVALID when its bytes are not a sound table (an empty file too),
 * STBL_NO_MEMORY with nothing left allocated.
 *
 * stbl_table_open() reads the file into memory: the table's texts stay as
 * they were when it was opened, whatever happens to the file afterwards
 * (truncated, rewritten in place, removed). To take up a new version,
 * open it as a second table, make lookups use it, then close the old one;
 * whoever writes tables should replace them by renaming a new file over
 * the old (stblc does). A pipe or device is read only as far as the
 * table's header and records describe, and a bounded way past its last
 * record, so an endless input (/dev/zero) fails at once.
 * stbl_table_open_mapped(), at the end of this file, maps instead. */
STBL_API stbl_status stbl_table_open(const char* path, stbl_table** table,
                                     stbl_error* error);
STBL_API stbl_status stbl_table_open_buffer(const void* bytes, size_t size,
                                            stbl_table** table,
                                            stbl_error* error);
STBL_API void stbl_table_close(stbl_table* table); /* NULL is fine */

STBL_API uint32_t stbl_table_entry_count(const stbl_table* table);

/* The 64-bit hash of a key's bytes, as the tables store it: ASCII capitals
 * and small letters hash alike. */
STBL_API uint64_t stbl_hash_key(const char* key, size_t key_size);

/* The text of a key (key_size bytes at key, no terminator needed), or of a
 * key hash. */
STBL_API stbl_status stbl_table_find(const stbl_table* table, const char* key,
                                     size_t key_size, stbl_text* text);
STBL_API stbl_status stbl_table_find_hash(const stbl_table* table,
                                          uint64_t key_hash, stbl_text* text);

/* Entry `index` (0 to entry count - 1) in file order: its key hash and
 * text. */
STBL_API stbl_status stbl_table_entry(const stbl_table* table, uint32_t index,
                                      uint64_t* key_hash, stbl_text* text);

/* The text converted into buffer (`capacity` bytes, or UTF-16 units), with
 * a terminating zero, as snprintf does: returns the size the whole text
 * needs without the terminator; when that is not less than capacity, the
 * text is cut at a whole code point and still terminated (capacity 0:
 * nothing is written). An unpaired surrogate becomes U+FFFD in UTF-8; the
 * UTF-16 units are copied as they are, in the machine's byte order. */
STBL_API size_t stbl_text_utf8(stbl_text text, char* buffer, size_t capacity);
STBL_API size_t stbl_text_utf16(stbl_text text, uint16_t* buffer,
                                size_t capacity);

/* A catalog: tables in order of preference (for example de_AT, de, en). A
 * lookup returns the text of the first table that has the key, and that
 * table's position in the catalog, so that texts that fell back can be
 * logged. The catalog borrows its tables: close them after freeing it. */
STBL_API stbl_status stbl_catalog_create(stbl_catalog** catalog);
STBL_API void stbl_catalog_free(stbl_catalog* catalog); /* NULL is fine */
STBL_API stbl_status stbl_catalog_add(stbl_catalog* catalog,
                                      const stbl_table* table);
STBL_API size_t stbl_catalog_size(const stbl_catalog* catalog);
/* STBL_NOT_FOUND when no table has the key; *table_index (when not NULL)
 * is set to the position of the table the text came from. */
STBL_API stbl_status stbl_catalog_find(const stbl_catalog* catalog,
                                       const char* key, size_t key_size,
                                       stbl_text* text, size_t* table_index);
STBL_API stbl_status stbl_catalog_find_hash(const stbl_catalog* catalog,
                                            uint64_t key_hash, stbl_text* text,
                                            size_t* table_index);

/* Later additions, appended: the interface only grows. */

/* As stbl_table_open(), but a regular file is mapped into memory, not
 * copied: less memory and a quicker open for a large table. The rule that
 * comes with it: the file must not be truncated or rewritten in place
 * while the table is open. If it is, reading a text raises SIGBUS, which
 * kills the process (the library installs no signal handlers), or gives
 * the new bytes unvalidated. Use it only for files that are replaced by
 * renaming, never in place. */
STBL_API stbl_status stbl_table_open_mapped(const char* path,
                                            stbl_table** table,
                                            stbl_error* error);

/* A static English text for a status ("not found", ...), for messages;
 * a value that is no stbl_status gives "unknown status". Never NULL. */
STBL_API const char* stbl_status_string(stbl_status status);

/* Messages: texts with arguments, plurals, ordinals and selects, formatted
 * by the plural rules of the Unicode CLDR data:
 *
 *   {name}  {n, number}
 *   {n, plural, =0 {no files} one {# file} other {# files}}
 *   {n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}}
 *   {who, select, female {her} male {his} other {their}}
 *
 * nested as deep as needed; '' is an apostrophe, and an apostrophe before
 * { } (or # in a plural) quotes up to the next lone one. Numbers are
 * written with ASCII digits, '.' before the fraction digits and no
 * grouping; locale-specific digits and grouping are not done. Nothing is
 * allocated: a text and its arguments are read where they lie, and the
 * result is written into the caller's buffer. */

/* A locale's plural rules, found once by name and valid for the whole
 * process (never freed). */
typedef struct stbl_locale stbl_locale;

/* The locale of a name: a BCP 47 tag or a POSIX name ("pt-BR",
 * "pt_BR.UTF-8", "zh-Hant-TW", "sr-Latn", "de@euro"), matched without
 * regard to case, falling back by CLDR's parent locales and then to the
 * language; the root rules (only `other`) when the language is not in the
 * data or name is NULL. Never NULL. *known (when known is not NULL) is 1
 * when the name gave a locale the data has, 0 for the root rules. Cheap,
 * but meant to be called once per locale, not per message. */
STBL_API const stbl_locale* stbl_locale_find(const char* name, int* known);

/* The CLDR release the plural rules come from ("41"). Never NULL. */
STBL_API const char* stbl_cldr_version(void);

typedef enum stbl_arg_kind {
  STBL_ARG_STRING = 0,  /* `text`: UTF-8, NUL-terminated */
  STBL_ARG_INTEGER = 1, /* `integer` */
  STBL_ARG_DECIMAL = 2  /* `text`: a number as "1.50" or "-3": ASCII digits,
                           an optional '-', an optional '.' and fraction
                           digits (they count for the plural rules: "1.0"
                           is not "1"), at most 18 digits on each side */
} stbl_arg_kind;

/* An argument by name (UTF-8, NUL-terminated, as the text writes it: the
 * first of a name is taken). The strings are read during the call only.
 * Made with the helpers below, or with designated initialisers:
 *   stbl_arg args[] = {{.name = "count", .kind = STBL_ARG_INTEGER,
 *                       .integer = 5},
 *                      {.name = "who", .text = "Ana"}};  (a string) */
typedef struct stbl_arg {
  const char* name;
  stbl_arg_kind kind;
  const char* text;
  int64_t integer;
} stbl_arg;

static inline stbl_arg stbl_arg_string(const char* name, const char* text) {
  stbl_arg arg = {name, STBL_ARG_STRING, text, 0};
  return arg;
}
static inline stbl_arg stbl_arg_integer(const char* name, int64_t value) {
  stbl_arg arg = {name, STBL_ARG_INTEGER, NULL, value};
  return arg;
}
static inline stbl_arg stbl_arg_decimal(const char* name, const char* text) {
  stbl_arg arg = {name, STBL_ARG_DECIMAL, text, 0};
  return arg;
}

/* The limits that keep a call free of allocation: a text of more UTF-16
 * units, or more arguments, is STBL_TOO_LARGE. */
#define STBL_FORMAT_MAX_UNITS 4096
#define STBL_FORMAT_MAX_ARGS 32

/* What a format call found, besides its status. */
typedef struct stbl_format_info {
  /* The size the whole result needs without the terminator, in bytes
   * (stbl_format_utf8) or UTF-16 units (stbl_format_utf16); 0 on error. */
  size_t length;
  /* Where the error lies in the text: a byte offset into the text as
   * UTF-8 (as stbl_text_utf8 converts it), and the same place in UTF-16
   * units of the stbl_text. For STBL_MISSING_ARGUMENT and
   * STBL_WRONG_ARGUMENT the argument's '{'. 0 otherwise. */
  size_t offset;
  size_t offset_utf16;
  /* For STBL_MISSING_ARGUMENT and STBL_WRONG_ARGUMENT the argument's name
   * as the text writes it, UTF-8, NUL-terminated (cut at a whole code
   * point past 63 bytes); empty otherwise. */
  char argument[64];
} stbl_format_info;

/* Formats `text` (as stbl_table_find() or stbl_catalog_find() give it)
 * with `arg_count` arguments by the plural rules of `locale` into buffer,
 * as stbl_text_utf8() and stbl_text_utf16() write: at most capacity - 1
 * bytes (or units) and a terminating zero when capacity > 0, a code point
 * never cut, the units in the machine's byte order. The result did not
 * fit when info->length >= capacity: call again with length + 1 (buffer
 * NULL with capacity 0 only measures). Returns STBL_OK, or
 * STBL_BAD_MESSAGE, STBL_MISSING_ARGUMENT, STBL_WRONG_ARGUMENT (info says
 * where), STBL_TOO_LARGE, or STBL_BAD_ARGUMENT for a NULL locale, a NULL
 * buffer with capacity > 0, a NULL text or args with a length, an
 * argument whose name (or string or decimal) is NULL, or a kind that is
 * none of stbl_arg_kind; on any error the buffer holds the empty text.
 * info may be NULL. An unpaired surrogate in the text and invalid UTF-8 in
 * a string argument are written as U+FFFD. Thread-safe. */
STBL_API stbl_status stbl_format_utf8(const stbl_locale* locale, stbl_text text,
                                      const stbl_arg* args, size_t arg_count,
                                      char* buffer, size_t capacity,
                                      stbl_format_info* info);
STBL_API stbl_status stbl_format_utf16(const stbl_locale* locale,
                                       stbl_text text, const stbl_arg* args,
                                       size_t arg_count, uint16_t* buffer,
                                       size_t capacity, stbl_format_info* info);

/* A message compiled once and formatted many times: for a text formatted
 * often (every frame, in a loop), the syntax is read once here rather
 * than at every call; a format then only picks variants and copies, about
 * four times faster than stbl_format_utf8() on a short plural. The text is
 * copied, so the table may be closed afterwards; there is no limit on its
 * length. Compiling allocates, formatting does not.
 *
 * stbl_message_compile() returns STBL_OK with *message set, or
 * STBL_BAD_MESSAGE (info says where, as for a format), STBL_NO_MEMORY, or
 * STBL_BAD_ARGUMENT for a NULL message or a NULL text with a length; on
 * failure *message is NULL. stbl_message_format_utf8() and _utf16() are
 * stbl_format_utf8() and _utf16() for the text compiled, with the same
 * results, statuses and offsets (STBL_BAD_ARGUMENT for a NULL message
 * too); info may be NULL. A compiled message may be formatted from many
 * threads at once. */
typedef struct stbl_message stbl_message;
STBL_API stbl_status stbl_message_compile(stbl_text text,
                                          stbl_message** message,
                                          stbl_format_info* info);
STBL_API void stbl_message_free(stbl_message* message); /* NULL is fine */
STBL_API stbl_status stbl_message_format_utf8(const stbl_message* message,
                                              const stbl_locale* locale,
                                              const stbl_arg* args,
                                              size_t arg_count, char* buffer,
                                              size_t capacity,
                                              stbl_format_info* info);
STBL_API stbl_status stbl_message_format_utf16(
    const stbl_message* message, const stbl_locale* locale,
    const stbl_arg* args, size_t arg_count, uint16_t* buffer, size_t capacity,
    stbl_format_info* info);

#ifdef __cplusplus
}
#endif

#endif /* STBL_H_ */
