/* The C interface from C11: a table built in memory (the layout written
 * out here byte by byte), a catalog that falls back, the snprintf
 * convention of the conversions, tables read from files that change or
 * never end, and every failure a status.
 * usage: stbl_c_test [DIR]  (DIR: where a missing file is looked for)
 *
 * Run under the allocation-failure shim (tests/faults/failing_alloc.cc),
 * a call may answer STBL_NO_MEMORY: the test then frees everything, checks
 * through the shim that no allocation is left, and exits with status 3. */
#define _GNU_SOURCE /* RTLD_DEFAULT */
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "stbl.h"

static int failures = 0;

/* The exit status of a run that ran out of memory and said so. */
#define OUT_OF_MEMORY_STATUS 3

/* Calls that may allocate: STBL_NO_MEMORY ends the test cleanly, any other
 * status must be the one expected. */
#define TRY(call, expected)                        \
  do {                                             \
    const stbl_status status_ = (call);            \
    if (status_ == STBL_NO_MEMORY) goto no_memory; \
    EXPECT(status_ == (expected));                 \
  } while (0)

#define EXPECT(cond)                                                     \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

/* Writes size bytes to path, replacing what it held in place (the file
 * keeps its inode, as cp over it or an editor saving in place does). */
static void write_in_place(const char* path, const void* bytes, size_t size) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, bytes, size) != (ssize_t)size) {
    fprintf(stderr, "cannot write %s\n", path);
    ++failures;
  }
  if (fd >= 0) close(fd);
}

/* What the shim counts (`stblc_` + name), or -1 without the shim. */
static long shim_count(const char* name) {
  char symbol[64];
  snprintf(symbol, sizeof symbol, "stblc_%s", name);
  void* found = dlsym(RTLD_DEFAULT, symbol);
  long (*count)(void);
  if (!found) return -1;
  memcpy(&count, &found, sizeof count); /* object to function pointer */
  return count();
}

/* Appends a little-endian integer of `bytes` bytes. */
static size_t put(unsigned char* out, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out[at + i] = (unsigned char)(value >> (8 * i));
  return at + (size_t)bytes;
}

/* A version 2 table of the given keys and texts (units given as UTF-16). */
static size_t make_table(unsigned char* out, const char* const* keys,
                         const uint16_t* const* texts, const uint32_t* lengths,
                         uint32_t count) {
  size_t at = 0;
  memcpy(out, "STBL", 4);
  at = 4;
  out[at++] = 2;               /* version */
  at = put(out, at, 0, 2);     /* reserved */
  at = put(out, at, count, 4); /* entry count */
  at = put(out, at, 0, 6);     /* reserved */
  for (uint32_t i = 0; i < count; ++i) {
    at = put(out, at, stbl_hash_key(keys[i], strlen(keys[i])), 8);
    at = put(out, at, lengths[i], 4);
    for (uint32_t k = 0; k < lengths[i]; ++k) at = put(out, at, texts[i][k], 2);
  }
  return at;
}

/* A text converted at capacities of exactly the size it needs (with the
 * terminator) and one less: the second cuts the last code point whole.
 * The byte or unit after the buffer is a guard that must stay as it was. */
struct conversion_case {
  const char* name;
  uint16_t units[6];
  uint32_t length;
  const char* utf8;     /* whole */
  const char* cut_utf8; /* at capacity one less */
  uint32_t cut_units;   /* UTF-16 units kept at capacity one less */
};

static const struct conversion_case conversion_cases[] = {
    {"ASCII", {'a', 'b'}, 2, "ab", "a", 1},
    {"the ends of two and three bytes",
     {0x80, 0x7FF, 0x800, 0xFFFF},
     4,
     "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
     "\xC2\x80\xDF\xBF\xE0\xA0\x80",
     3},
    {"U+10000", {'x', 0xD800, 0xDC00}, 3, "x\xF0\x90\x80\x80", "x", 1},
    {"U+10FFFF", {0xDBFF, 0xDFFF}, 2, "\xF4\x8F\xBF\xBF", "", 0},
    {"a high surrogate last", {'x', 0xD800}, 2, "x\xEF\xBF\xBD", "x", 1},
    {"a low surrogate first",
     {0xDC00, 'y'},
     2,
     "\xEF\xBF\xBDy",
     "\xEF\xBF\xBD",
     1},
    {"a high surrogate before a letter",
     {0xDBFF, 'z'},
     2,
     "\xEF\xBF\xBDz",
     "\xEF\xBF\xBD",
     1},
    {"empty", {0}, 0, "", "", 0},
};

static void check_conversion(const struct conversion_case* c) {
  const int failures_before = failures;
  unsigned char bytes[12];
  for (uint32_t i = 0; i < c->length; ++i) put(bytes, 2 * i, c->units[i], 2);
  const stbl_text text = {bytes, c->length};
  const size_t needed = strlen(c->utf8);
  for (size_t less = 0; less <= 1 && less <= needed; ++less) {
    char utf8[32];
    const size_t capacity = needed + 1 - less;
    memset(utf8, '#', sizeof utf8);
    EXPECT(stbl_text_utf8(text, utf8, capacity) == needed);
    EXPECT(strcmp(utf8, less ? c->cut_utf8 : c->utf8) == 0);
    EXPECT(utf8[capacity] == '#');
  }
  for (size_t less = 0; less <= 1 && less <= c->length; ++less) {
    uint16_t utf16[8];
    const size_t capacity = c->length + 1 - less;
    const uint32_t kept = less ? c->cut_units : c->length;
    for (size_t i = 0; i < 8; ++i) utf16[i] = 0xAAAA;
    EXPECT(stbl_text_utf16(text, utf16, capacity) == c->length);
    EXPECT(memcmp(utf16, c->units, 2 * kept) == 0 && utf16[kept] == 0);
    EXPECT(utf16[capacity] == 0xAAAA);
  }
  if (failures != failures_before) fprintf(stderr, "  in: %s\n", c->name);
}

/* Messages: English, Russian and Arabic tables in a catalog that falls
 * back to English, formatted through the C interface. */
/* The plural of each language and two English-only texts. */
static const uint16_t en_files[] =
    u"{count, plural, one {# file} other {# files}}";
static const uint16_t ru_files[] =
    u"{count, plural, one {# файл} few {# файла} many {# файлов} "
    u"other {# файла}}";
static const uint16_t ar_files[] =
    u"{count, plural, zero {لا ملفات} one {ملف واحد} two {ملفان} "
    u"few {# ملفات} many {# ملفًا} other {# ملف}}";
static const uint16_t en_place[] =
    u"{n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}}";
static const uint16_t en_shared[] =
    u"{who} shared {count, plural, =0 {nothing} one {a file} other {# files}} "
    u"with {gender, select, female {her} male {his} other {their}} team.";

/* A number (an integer, or a decimal when it holds '.') formatted for a
 * key through the catalog of `language` then English. */
struct message_case {
  const char* language;
  const char* key;
  const char* number;
  const char* want;
};

static const struct message_case message_cases[] = {
    {"en", "files", "0", "0 files"},
    {"en", "files", "1", "1 file"},
    {"en", "files", "2", "2 files"},
    {"en", "files", "5", "5 files"},
    {"en", "files", "11", "11 files"},
    {"en", "files", "21", "21 files"},
    {"en", "files", "101", "101 files"},
    {"en", "files", "1.5", "1.5 files"},
    {"en", "files", "1.0", "1.0 files"},
    {"ru", "files", "0", "0 файлов"},
    {"ru", "files", "1", "1 файл"},
    {"ru", "files", "2", "2 файла"},
    {"ru", "files", "5", "5 файлов"},
    {"ru", "files", "11", "11 файлов"},
    {"ru", "files", "21", "21 файл"},
    {"ru", "files", "101", "101 файл"},
    {"ru", "files", "1.5", "1.5 файла"},
    {"ru", "files", "-22", "-22 файла"},
    {"ar", "files", "0", "لا ملفات"},
    {"ar", "files", "1", "ملف واحد"},
    {"ar", "files", "2", "ملفان"},
    {"ar", "files", "5", "5 ملفات"},
    {"ar", "files", "11", "11 ملفًا"},
    {"ar", "files", "21", "21 ملفًا"},
    {"ar", "files", "101", "101 ملف"},
    {"ar", "files", "1.5", "1.5 ملف"},
    {"ar", "files", "103", "103 ملفات"},
    /* English only: the Russian catalog falls back to it, and the text is
     * formatted by the rules of the table it came from. */
    {"ru", "place", "1", "1st"},
    {"ru", "place", "2", "2nd"},
    {"en", "place", "3", "3rd"},
    {"en", "place", "11", "11th"},
    {"en", "place", "23", "23rd"},
    {"ar", "place", "112", "112th"},
};

/* UTF-16 units as a stbl_text's little-endian bytes (room for 64). */
static stbl_text units_as_text(const uint16_t* units, size_t length,
                               unsigned char* bytes) {
  for (size_t i = 0; i < length; ++i) put(bytes, 2 * i, units[i], 2);
  const stbl_text text = {bytes, (uint32_t)length};
  return text;
}

static void check_message_case(const struct message_case* c,
                               const stbl_catalog* catalog,
                               const char* const* languages) {
  const int failures_before = failures;
  stbl_text text;
  size_t from = 99;
  EXPECT(stbl_catalog_find(catalog, c->key, strlen(c->key), &text, &from) ==
         STBL_OK);
  /* The rules of the language the text is in. */
  const stbl_locale* locale = stbl_locale_find(languages[from], NULL);
  const stbl_arg arg = strchr(c->number, '.') || c->number[0] == '-'
                           ? stbl_arg_decimal("count", c->number)
                           : stbl_arg_integer("count", atoi(c->number));
  const stbl_arg args[] = {arg, stbl_arg_decimal("n", c->number)};
  char utf8[64];
  stbl_format_info info;
  memset(utf8, '#', sizeof utf8);
  EXPECT(stbl_format_utf8(locale, text, args, 2, utf8, sizeof utf8, &info) ==
         STBL_OK);
  EXPECT(strcmp(utf8, c->want) == 0 && info.length == strlen(c->want));
  /* Measured, then written into exactly the room it needs. */
  EXPECT(stbl_format_utf8(locale, text, args, 2, NULL, 0, &info) == STBL_OK &&
         info.length == strlen(c->want));
  memset(utf8, '#', sizeof utf8);
  EXPECT(stbl_format_utf8(locale, text, args, 2, utf8, info.length + 1, NULL) ==
             STBL_OK &&
         strcmp(utf8, c->want) == 0 && utf8[info.length + 1] == '#');
  /* UTF-16: the same text once converted back. */
  uint16_t utf16[64];
  unsigned char bytes[128];
  EXPECT(stbl_format_utf16(locale, text, args, 2, utf16, 64, &info) == STBL_OK);
  const stbl_text back = units_as_text(utf16, info.length, bytes);
  EXPECT(utf16[info.length] == 0 &&
         stbl_text_utf8(back, utf8, sizeof utf8) == strlen(c->want) &&
         strcmp(utf8, c->want) == 0);
  if (failures != failures_before) {
    fprintf(stderr, "  in: %s %s %s: got '%s'\n", c->language, c->key,
            c->number, utf8);
  }
}

/* The same case through a message compiled once: the same bytes in both
 * forms, and no allocation per format. STBL_NO_MEMORY from compiling is
 * returned (the allocation-failure run). */
static stbl_status check_compiled_case(const struct message_case* c,
                                       const stbl_catalog* catalog,
                                       const char* const* languages) {
  const int failures_before = failures;
  stbl_text text;
  size_t from = 99;
  EXPECT(stbl_catalog_find(catalog, c->key, strlen(c->key), &text, &from) ==
         STBL_OK);
  const stbl_locale* locale = stbl_locale_find(languages[from], NULL);
  const stbl_arg arg = strchr(c->number, '.') || c->number[0] == '-'
                           ? stbl_arg_decimal("count", c->number)
                           : stbl_arg_integer("count", atoi(c->number));
  const stbl_arg args[] = {arg, stbl_arg_decimal("n", c->number)};
  stbl_message* message = NULL;
  const stbl_status compiled = stbl_message_compile(text, &message, NULL);
  if (compiled == STBL_NO_MEMORY) {
    EXPECT(message == NULL);
    return compiled;
  }
  EXPECT(compiled == STBL_OK && message != NULL);
  const long allocations_before = shim_count("allocations_made");
  char utf8[64];
  stbl_format_info info;
  memset(utf8, '#', sizeof utf8);
  EXPECT(stbl_message_format_utf8(message, locale, args, 2, utf8, sizeof utf8,
                                  &info) == STBL_OK &&
         strcmp(utf8, c->want) == 0 && info.length == strlen(c->want));
  memset(utf8, '#', sizeof utf8);
  EXPECT(stbl_message_format_utf8(message, locale, args, 2, utf8, info.length,
                                  NULL) == STBL_OK &&
         strlen(utf8) < info.length && utf8[info.length] == '#');
  uint16_t utf16[64];
  unsigned char bytes[128];
  EXPECT(stbl_message_format_utf16(message, locale, args, 2, utf16, 64,
                                   &info) == STBL_OK);
  EXPECT(shim_count("allocations_made") == allocations_before);
  stbl_message_free(message);
  const stbl_text back = units_as_text(utf16, info.length, bytes);
  EXPECT(utf16[info.length] == 0 &&
         stbl_text_utf8(back, utf8, sizeof utf8) == strlen(c->want) &&
         strcmp(utf8, c->want) == 0);
  if (failures != failures_before) {
    fprintf(stderr, "  in (compiled): %s %s %s: got '%s'\n", c->language,
            c->key, c->number, utf8);
  }
  return STBL_OK;
}

/* A text with an error: the status, where (UTF-16 units and UTF-8 bytes
 * of the text) and the argument named. */
struct message_error_case {
  const char* name;
  uint16_t units[32];
  stbl_arg arg;
  stbl_status want;
  size_t offset_utf16;
  size_t offset;
  const char* argument;
};

static const struct message_error_case message_error_cases[] = {
    {"unmatched brace after two-byte letters",
     u"Größe {n",
     {"n", STBL_ARG_INTEGER, NULL, 1},
     STBL_BAD_MESSAGE,
     6,
     8,
     ""},
    {"no other, after a three-byte letter",
     u"€ {n, plural, one {#}}",
     {"n", STBL_ARG_INTEGER, NULL, 1},
     STBL_BAD_MESSAGE,
     2,
     4,
     ""},
    {"missing, after a surrogate pair",
     u"😀 {who}",
     {"n", STBL_ARG_INTEGER, NULL, 1},
     STBL_MISSING_ARGUMENT,
     3,
     5,
     "who"},
    {"a string for a plural",
     u"é {n, plural, other {#}}",
     {"n", STBL_ARG_STRING, "x", 0},
     STBL_WRONG_ARGUMENT,
     2,
     3,
     "n"},
    {"a decimal that is no number",
     u"é {n, plural, other {#}}",
     {"n", STBL_ARG_DECIMAL, "1,5", 0},
     STBL_WRONG_ARGUMENT,
     2,
     3,
     "n"},
    {"a name in Cyrillic",
     u"{имя, select, other {x}}",
     {"n", STBL_ARG_INTEGER, NULL, 1},
     STBL_MISSING_ARGUMENT,
     0,
     0,
     "имя"},
    {"an unpaired surrogate before",
     {0xD800, ' ', '{', 'x'},
     {"n", STBL_ARG_INTEGER, NULL, 1},
     STBL_BAD_MESSAGE,
     2,
     4,
     ""},
};

static void check_message_error(const struct message_error_case* c,
                                const stbl_locale* locale) {
  const int failures_before = failures;
  size_t length = 0;
  while (c->units[length]) ++length;
  unsigned char bytes[64];
  const stbl_text text = units_as_text(c->units, length, bytes);
  char utf8[32];
  uint16_t utf16[32];
  stbl_format_info info;
  memset(&info, 'x', sizeof info);
  EXPECT(stbl_format_utf8(locale, text, &c->arg, 1, utf8, sizeof utf8, &info) ==
         c->want);
  EXPECT(utf8[0] == '\0' && info.length == 0);
  EXPECT(info.offset_utf16 == c->offset_utf16 && info.offset == c->offset);
  EXPECT(strcmp(info.argument, c->argument) == 0);
  memset(&info, 'x', sizeof info);
  utf16[0] = 'x';
  EXPECT(stbl_format_utf16(locale, text, &c->arg, 1, utf16, 32, &info) ==
             c->want &&
         utf16[0] == 0 && info.offset == c->offset &&
         strcmp(info.argument, c->argument) == 0);
  if (failures != failures_before) {
    fprintf(stderr, "  in: %s: %s, offsets %zu and %zu, argument '%s'\n",
            c->name, stbl_status_string(c->want), info.offset_utf16,
            info.offset, info.argument);
  }
}

/* The same error through a compiled message: a syntax error when
 * compiling, an argument's when formatting, with the same places. */
static void check_compiled_error(const struct message_error_case* c,
                                 const stbl_locale* locale) {
  const int failures_before = failures;
  size_t length = 0;
  while (c->units[length]) ++length;
  unsigned char bytes[64];
  const stbl_text text = units_as_text(c->units, length, bytes);
  char utf8[32];
  stbl_format_info info;
  stbl_message* message = NULL;
  memset(&info, 'x', sizeof info);
  const stbl_status compiled = stbl_message_compile(text, &message, &info);
  if (compiled != STBL_NO_MEMORY) {
    if (c->want == STBL_BAD_MESSAGE) {
      EXPECT(compiled == STBL_BAD_MESSAGE && message == NULL);
    } else {
      EXPECT(compiled == STBL_OK && message != NULL);
      memset(&info, 'x', sizeof info);
      EXPECT(stbl_message_format_utf8(message, locale, &c->arg, 1, utf8,
                                      sizeof utf8, &info) == c->want &&
             utf8[0] == '\0');
      stbl_message_free(message);
    }
    EXPECT(info.offset_utf16 == c->offset_utf16 && info.offset == c->offset &&
           strcmp(info.argument, c->argument) == 0);
  }
  if (failures != failures_before) {
    fprintf(stderr, "  in: %s: %s, offsets %zu and %zu, argument '%s'\n",
            c->name, stbl_status_string(c->want), info.offset_utf16,
            info.offset, info.argument);
  }
}

static stbl_status check_messages(void) {
  stbl_status status = STBL_OK;
  static unsigned char en_bytes[1024], ru_bytes[256], ar_bytes[256];
  const char* en_keys[] = {"files", "place", "shared"};
  const uint16_t* en_texts[] = {en_files, en_place, en_shared};
  const uint32_t en_lengths[] = {sizeof en_files / 2 - 1,
                                 sizeof en_place / 2 - 1,
                                 sizeof en_shared / 2 - 1};
  const char* ru_keys[] = {"files"};
  const uint16_t* ru_texts[] = {ru_files};
  const uint32_t ru_lengths[] = {sizeof ru_files / 2 - 1};
  const char* ar_keys[] = {"files"};
  const uint16_t* ar_texts[] = {ar_files};
  const uint32_t ar_lengths[] = {sizeof ar_files / 2 - 1};
  const size_t en_size = make_table(en_bytes, en_keys, en_texts, en_lengths, 3);
  const size_t ru_size = make_table(ru_bytes, ru_keys, ru_texts, ru_lengths, 1);
  const size_t ar_size = make_table(ar_bytes, ar_keys, ar_texts, ar_lengths, 1);
  stbl_table* tables[3] = {NULL, NULL, NULL};
  stbl_catalog* catalogs[3] = {NULL, NULL, NULL};
  const char* languages[3][2] = {{"en", "en"}, {"ru", "en"}, {"ar", "en"}};
  stbl_error error;
  if ((status = stbl_table_open_buffer(en_bytes, en_size, &tables[0],
                                       &error)) != STBL_OK ||
      (status = stbl_table_open_buffer(ru_bytes, ru_size, &tables[1],
                                       &error)) != STBL_OK ||
      (status = stbl_table_open_buffer(ar_bytes, ar_size, &tables[2],
                                       &error)) != STBL_OK) {
    goto done;
  }
  for (int i = 0; i < 3; ++i) {
    if ((status = stbl_catalog_create(&catalogs[i])) != STBL_OK ||
        (status = stbl_catalog_add(catalogs[i], tables[i])) != STBL_OK ||
        (status = stbl_catalog_add(catalogs[i], tables[0])) != STBL_OK) {
      goto done;
    }
  }

  /* Formatting allocates nothing (counted where the shim is loaded). */
  const long allocations_before = shim_count("allocations_made");
  for (size_t i = 0; i < sizeof message_cases / sizeof *message_cases; ++i) {
    const struct message_case* c = &message_cases[i];
    const int l = c->language[0] == 'e' ? 0 : c->language[0] == 'r' ? 1 : 2;
    check_message_case(c, catalogs[l], languages[l]);
  }

  /* Locales: names in either form and any case, parents, the root. */
  int known = -1;
  const stbl_locale* ru = stbl_locale_find("RU_ru.UTF-8", &known);
  EXPECT(known == 1 && ru == stbl_locale_find("ru", NULL));
  EXPECT(stbl_locale_find("sr-Latn", &known) != NULL && known == 1);
  const stbl_locale* root = stbl_locale_find("xx-YY", &known);
  EXPECT(root != NULL && known == 0);
  EXPECT(stbl_locale_find(NULL, &known) == root && known == 0);
  EXPECT(strcmp(stbl_cldr_version(), "41") == 0);
  stbl_text text;
  stbl_catalog_find(catalogs[0], "files", 5, &text, NULL);
  const stbl_arg one = stbl_arg_integer("count", 1);
  char utf8[32];
  stbl_format_info info;
  EXPECT(stbl_format_utf8(root, text, &one, 1, utf8, sizeof utf8, &info) ==
             STBL_OK &&
         strcmp(utf8, "1 files") == 0); /* the root has only other */

  /* Strings, a select and an exact match; designated initialisers. */
  stbl_catalog_find(catalogs[1], "shared", 6, &text, NULL);
  const stbl_locale* en = stbl_locale_find("en", NULL);
  const stbl_arg shared[] = {
      {.name = "who", .text = "Ana"},
      {.name = "count", .kind = STBL_ARG_INTEGER, .integer = 0},
      {.name = "gender", .text = "female"},
  };
  char long_result[64];
  EXPECT(stbl_format_utf8(en, text, shared, 3, long_result, sizeof long_result,
                          &info) == STBL_OK &&
         strcmp(long_result, "Ana shared nothing with her team.") == 0 &&
         info.length == 33);

  /* Too small: cut at a whole code point, terminated, the length needed;
   * nothing written past the capacity. */
  stbl_catalog_find(catalogs[1], "files", 5, &text, NULL);
  const stbl_arg twenty_one = stbl_arg_integer("count", 21);
  memset(utf8, '#', sizeof utf8);
  EXPECT(stbl_format_utf8(ru, text, &twenty_one, 1, utf8, 5, &info) ==
             STBL_OK &&
         info.length == 11 && strcmp(utf8, "21 ") == 0 && utf8[5] == '#');
  uint16_t utf16[8];
  for (size_t i = 0; i < 8; ++i) utf16[i] = 0xAAAA;
  EXPECT(stbl_format_utf16(ru, text, &twenty_one, 1, utf16, 4, &info) ==
             STBL_OK &&
         info.length == 7 && utf16[2] == ' ' && utf16[3] == 0 &&
         utf16[4] == 0xAAAA);

  /* Each error: its status, where, and the argument named. */
  for (size_t i = 0;
       i < sizeof message_error_cases / sizeof *message_error_cases; ++i) {
    check_message_error(&message_error_cases[i], en);
  }
  /* A name longer than info.argument holds: cut at a whole letter. */
  uint16_t long_name[48] = {'{'};
  for (size_t i = 1; i <= 40; ++i) long_name[i] = 0x044F; /* я, 2 bytes */
  long_name[41] = '}';
  unsigned char long_name_bytes[128];
  const stbl_text long_name_text =
      units_as_text(long_name, 42, long_name_bytes);
  EXPECT(stbl_format_utf8(en, long_name_text, NULL, 0, utf8, sizeof utf8,
                          &info) == STBL_MISSING_ARGUMENT &&
         strlen(info.argument) == 62 &&
         strncmp(info.argument, "яяяяяяяяяяяяяяяяяяяяяяяяяяяяяяя", 62) == 0);
  EXPECT(shim_count("allocations_made") == allocations_before);
  for (size_t i = 0; i < sizeof message_cases / sizeof *message_cases; ++i) {
    const struct message_case* c = &message_cases[i];
    const int l = c->language[0] == 'e' ? 0 : c->language[0] == 'r' ? 1 : 2;
    if ((status = check_compiled_case(c, catalogs[l], languages[l])) !=
        STBL_OK) {
      goto done;
    }
  }
  for (size_t i = 0;
       i < sizeof message_error_cases / sizeof *message_error_cases; ++i) {
    check_compiled_error(&message_error_cases[i], en);
  }
  EXPECT(stbl_message_compile(text, NULL, NULL) == STBL_BAD_ARGUMENT);
  EXPECT(stbl_message_format_utf8(NULL, en, NULL, 0, utf8, sizeof utf8,
                                  &info) == STBL_BAD_ARGUMENT &&
         utf8[0] == '\0');
  stbl_message_free(NULL);

  /* NULL pointers and arguments that are none; the limits. */
  const stbl_arg no_name = {.name = NULL, .kind = STBL_ARG_INTEGER};
  const stbl_arg no_text = {.name = "count", .kind = STBL_ARG_STRING};
  const stbl_arg no_decimal = {.name = "count", .kind = STBL_ARG_DECIMAL};
  const stbl_arg bad_kind = {.name = "count", .kind = (stbl_arg_kind)7};
  const stbl_text no_units = {NULL, 3};
  utf8[0] = 'x';
  EXPECT(stbl_format_utf8(NULL, text, &one, 1, utf8, sizeof utf8, &info) ==
             STBL_BAD_ARGUMENT &&
         utf8[0] == '\0');
  EXPECT(stbl_format_utf8(en, text, &one, 1, NULL, 4, &info) ==
         STBL_BAD_ARGUMENT);
  EXPECT(stbl_format_utf8(en, no_units, &one, 1, utf8, 4, &info) ==
         STBL_BAD_ARGUMENT);
  EXPECT(stbl_format_utf8(en, text, NULL, 1, utf8, 4, &info) ==
         STBL_BAD_ARGUMENT);
  EXPECT(stbl_format_utf16(en, text, &no_name, 1, utf16, 8, NULL) ==
         STBL_BAD_ARGUMENT);
  EXPECT(stbl_format_utf8(en, text, &no_text, 1, utf8, 4, NULL) ==
         STBL_BAD_ARGUMENT);
  EXPECT(stbl_format_utf8(en, text, &no_decimal, 1, utf8, 4, NULL) ==
         STBL_BAD_ARGUMENT);
  EXPECT(stbl_format_utf8(en, text, &bad_kind, 1, utf8, 4, NULL) ==
         STBL_BAD_ARGUMENT);
  /* No text and no arguments: the empty result. */
  const stbl_text empty = {NULL, 0};
  EXPECT(stbl_format_utf8(en, empty, NULL, 0, utf8, 4, &info) == STBL_OK &&
         utf8[0] == '\0' && info.length == 0);
  static unsigned char long_text[2 * (STBL_FORMAT_MAX_UNITS + 1)];
  memset(long_text, 'a' /* U+6161 */, sizeof long_text);
  stbl_text longest = {long_text, STBL_FORMAT_MAX_UNITS};
  EXPECT(stbl_format_utf8(en, longest, NULL, 0, NULL, 0, &info) == STBL_OK &&
         info.length == 3 * STBL_FORMAT_MAX_UNITS);
  ++longest.length;
  EXPECT(stbl_format_utf8(en, longest, NULL, 0, NULL, 0, &info) ==
         STBL_TOO_LARGE);
  stbl_arg many[STBL_FORMAT_MAX_ARGS + 1];
  for (size_t i = 0; i <= STBL_FORMAT_MAX_ARGS; ++i) many[i] = one;
  EXPECT(stbl_format_utf8(en, text, many, STBL_FORMAT_MAX_ARGS, utf8,
                          sizeof utf8, &info) == STBL_OK &&
         strcmp(utf8, "1 файл") == 0);
  EXPECT(stbl_format_utf8(en, text, many, STBL_FORMAT_MAX_ARGS + 1, utf8,
                          sizeof utf8, &info) == STBL_TOO_LARGE);

done:
  for (int i = 0; i < 3; ++i) stbl_catalog_free(catalogs[i]);
  for (int i = 0; i < 3; ++i) stbl_table_close(tables[i]);
  return status;
}

int main(int argc, char** argv) {
  /* Allocations made before main (the C++ runtime's) are not the test's. */
  const long first_allocation = shim_count("allocations_made") + 1;
  const long live_at_start = shim_count("live_allocations");
  int out_of_memory = 0;
  stbl_table* en = NULL;
  stbl_table* de = NULL;
  stbl_table* bad = NULL;
  stbl_table* from_file = NULL;
  stbl_catalog* catalog = NULL;
  char dir[] = "/tmp/stbl-c-test-XXXXXX";
  char table_path[64] = "";
  char empty_path[64] = "";
  if (!mkdtemp(dir)) {
    fprintf(stderr, "cannot make a directory\n");
    return 1;
  }
  snprintf(table_path, sizeof table_path, "%s/t.stbl", dir);
  snprintf(empty_path, sizeof empty_path, "%s/empty.stbl", dir);

  const uint16_t hi[] = {'H', 'i'};
  const uint16_t gruss[] = {'G', 'r', 0xFC, 0xDF, 'e'}; /* Grüße */
  const uint16_t smile[] = {'a', 0xD83D, 0xDE00, 'b'};  /* a😀b */
  const char* en_keys[] = {"greeting", "menu.quit", "emoji"};
  const uint16_t* en_texts[] = {hi, hi, smile};
  const uint32_t en_lengths[] = {2, 2, 4};
  const char* de_keys[] = {"greeting"};
  const uint16_t* de_texts[] = {gruss};
  const uint32_t de_lengths[] = {5};
  static unsigned char en_bytes[256], de_bytes[256];
  const size_t en_size = make_table(en_bytes, en_keys, en_texts, en_lengths, 3);
  const size_t de_size = make_table(de_bytes, de_keys, de_texts, de_lengths, 1);

  EXPECT(stbl_api_version() == STBL_API_VERSION);
  EXPECT(strlen(stbl_version()) >= 5);
  EXPECT(atoi(stbl_version()) == STBL_API_VERSION);
  const struct {
    int status;
    const char* says;
  } status_strings[] = {
      {STBL_OK, "success"},
      {STBL_NOT_FOUND, "not found"},
      {STBL_INVALID, "not a sound STBL table"},
      {STBL_IO_ERROR, "the file cannot be opened or read"},
      {STBL_BAD_ARGUMENT, "bad argument"},
      {STBL_NO_MEMORY, "out of memory"},
      {STBL_BAD_MESSAGE, "bad message"},
      {STBL_MISSING_ARGUMENT, "missing argument"},
      {STBL_WRONG_ARGUMENT, "wrong argument"},
      {STBL_TOO_LARGE, "too large"},
      {STBL_TOO_LARGE + 1, "unknown status"},
      {-1, "unknown status"},
  };
  for (size_t i = 0; i < sizeof status_strings / sizeof *status_strings; ++i) {
    EXPECT(strcmp(stbl_status_string((stbl_status)status_strings[i].status),
                  status_strings[i].says) == 0);
  }
  for (size_t i = 0; i < sizeof conversion_cases / sizeof *conversion_cases;
       ++i) {
    check_conversion(&conversion_cases[i]);
  }

  stbl_error error;
  TRY(stbl_table_open_buffer(en_bytes, en_size, &en, &error), STBL_OK);
  TRY(stbl_table_open_buffer(de_bytes, de_size, &de, &error), STBL_OK);
  EXPECT(stbl_table_entry_count(en) == 3);

  /* Lookup by key (any case of ASCII letters) and by hash; no copy. */
  stbl_text text;
  EXPECT(stbl_table_find(en, "MENU.QUIT", 9, &text) == STBL_OK);
  EXPECT(text.length == 2 && text.units[0] == 'H' && text.units[1] == 0);
  EXPECT(stbl_table_find_hash(en, stbl_hash_key("emoji", 5), &text) == STBL_OK);
  EXPECT(text.length == 4);
  EXPECT(stbl_table_find(en, "nope", 4, &text) == STBL_NOT_FOUND);

  /* UTF-8 with the snprintf convention: cut at a whole code point. */
  char utf8[16];
  EXPECT(stbl_text_utf8(text, utf8, sizeof utf8) == 6);
  EXPECT(strcmp(utf8,
                "a\xF0\x9F\x98\x80"
                "b") == 0);
  EXPECT(stbl_text_utf8(text, utf8, 4) == 6 && strcmp(utf8, "a") == 0);
  EXPECT(stbl_text_utf8(text, NULL, 0) == 6);
  uint16_t utf16[8];
  EXPECT(stbl_text_utf16(text, utf16, 8) == 4);
  EXPECT(utf16[1] == 0xD83D && utf16[2] == 0xDE00 && utf16[4] == 0);
  EXPECT(stbl_text_utf16(text, utf16, 3) == 4 && utf16[0] == 'a' &&
         utf16[1] == 0); /* the pair does not fit: left out whole */

  /* Walking the entries in file order. */
  uint64_t key_hash = 0;
  EXPECT(stbl_table_entry(en, 1, &key_hash, &text) == STBL_OK);
  EXPECT(key_hash == stbl_hash_key("menu.quit", 9));
  EXPECT(stbl_table_entry(en, 3, &key_hash, &text) == STBL_NOT_FOUND);

  /* A catalog: German first, English as the fallback. */
  TRY(stbl_catalog_create(&catalog), STBL_OK);
  TRY(stbl_catalog_add(catalog, de), STBL_OK);
  TRY(stbl_catalog_add(catalog, en), STBL_OK);
  EXPECT(stbl_catalog_size(catalog) == 2);
  size_t from = 99;
  EXPECT(stbl_catalog_find(catalog, "greeting", 8, &text, &from) == STBL_OK);
  EXPECT(from == 0 && stbl_text_utf8(text, utf8, sizeof utf8) == 7 &&
         strcmp(utf8,
                "Gr\xC3\xBC\xC3\x9F"
                "e") == 0);
  EXPECT(stbl_catalog_find(catalog, "menu.quit", 9, &text, &from) == STBL_OK);
  EXPECT(from == 1);
  EXPECT(stbl_catalog_find(catalog, "nope", 4, &text, &from) == STBL_NOT_FOUND);
  stbl_catalog_free(catalog);
  catalog = NULL;

  /* Failures are statuses with the offset and the reason. */
  bad = en;
  TRY(stbl_table_open_buffer(en_bytes, en_size - 1, &bad, &error),
      STBL_INVALID);
  EXPECT(bad == NULL && error.offset > 0 && strstr(error.message, "record"));
  TRY(stbl_table_open_buffer(NULL, 0, &bad, &error), STBL_INVALID);
  EXPECT(bad == NULL && error.offset == 0 &&
         strstr(error.message, "not an STBL file"));
  TRY(stbl_table_open_buffer("STBX", 4, &bad, &error), STBL_INVALID);
  EXPECT(error.offset == 0 && strstr(error.message, "STBL"));
  char missing[512];
  snprintf(missing, sizeof missing, "%s/no-such-table.stbl",
           argc > 1 ? argv[1] : ".");
  TRY(stbl_table_open(missing, &bad, &error), STBL_IO_ERROR);
  EXPECT(strstr(error.message, "cannot open"));
  EXPECT(stbl_table_open(NULL, &bad, NULL) == STBL_BAD_ARGUMENT);
  EXPECT(stbl_table_find(NULL, "a", 1, &text) == STBL_BAD_ARGUMENT);
  /* An empty file is no table, not a file that cannot be read; an endless
   * device ends at its magic. */
  write_in_place(empty_path, "", 0);
  TRY(stbl_table_open(empty_path, &bad, &error), STBL_INVALID);
  EXPECT(error.offset == 0 && strstr(error.message, "not an STBL file"));
  TRY(stbl_table_open("/dev/zero", &bad, &error), STBL_INVALID);
  EXPECT(error.offset == 0 && strstr(error.message, "not an STBL file"));

  /* A table opened by path keeps its texts when its file is truncated and
   * then rewritten in place. */
  write_in_place(table_path, en_bytes, en_size);
  TRY(stbl_table_open(table_path, &from_file, &error), STBL_OK);
  write_in_place(table_path, "", 0);
  EXPECT(stbl_table_find(from_file, "menu.quit", 9, &text) == STBL_OK &&
         stbl_text_utf8(text, utf8, sizeof utf8) == 2 &&
         strcmp(utf8, "Hi") == 0);
  write_in_place(table_path, de_bytes, de_size);
  EXPECT(stbl_table_find(from_file, "greeting", 8, &text) == STBL_OK &&
         stbl_text_utf8(text, utf8, sizeof utf8) == 2 &&
         strcmp(utf8, "Hi") == 0);
  EXPECT(stbl_table_entry_count(from_file) == 3);
  stbl_table_close(from_file);
  from_file = NULL;
  /* Mapped on request; read alike while the file stays as it is. */
  TRY(stbl_table_open_mapped(table_path, &from_file, &error), STBL_OK);
  EXPECT(stbl_table_entry_count(from_file) == 1);

  /* Messages, with tables and catalogs of their own. */
  TRY(check_messages(), STBL_OK);

  goto done;
no_memory:
  out_of_memory = 1;
done:
  stbl_catalog_free(catalog);
  stbl_table_close(from_file);
  stbl_table_close(de);
  stbl_table_close(en);
  stbl_table_close(NULL);
  unlink(table_path);
  unlink(empty_path);
  rmdir(dir);
  const long live_at_end = shim_count("live_allocations");
  if (live_at_end != live_at_start) {
    fprintf(stderr, "%ld allocations not freed\n", live_at_end - live_at_start);
    ++failures;
  }
  if (failures) return 1;
  if (out_of_memory) {
    fprintf(stderr, "stbl_c_test: out of memory, reported and cleaned up\n");
    return OUT_OF_MEMORY_STATUS;
  }
  if (first_allocation > 0) {
    fprintf(stderr, "stbl_c_test: allocations from %ld on were the test's\n",
            first_allocation);
  }
  printf("stbl_c_test: all passed\n");
  return 0;
}
