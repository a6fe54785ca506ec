/* messages TABLE...: the message texts of examples/messages formatted
 * through the C interface, for each table's language (its file name:
 * lang/ru.stbl is Russian) with the first table as the fallback: a text
 * missing from a translation is taken from the first table and formatted
 * by that table's language, and marked with it. Built with CMake
 * (stblc::stbl) or with pkg-config:
 *   cc messages.c $(pkg-config --cflags --libs stbl) -o messages */
#include <stbl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_TABLES 8

/* A table's language: its file name without the folder and ".stbl". */
static void language_of(const char* path, char* language, size_t size) {
  const char* name = strrchr(path, '/');
  name = name ? name + 1 : path;
  size_t length = strcspn(name, ".");
  if (length >= size) length = size - 1;
  memcpy(language, name, length);
  language[length] = '\0';
}

/* Formats the text of key for one language and prints it: a stack buffer
 * first, a larger one when the result needs it. */
static int show(const stbl_catalog* catalog, char languages[][16],
                const char* language, const char* key, const char* shown,
                const stbl_arg* args, size_t arg_count) {
  stbl_text text;
  size_t from = 0;
  if (stbl_catalog_find(catalog, key, strlen(key), &text, &from) != STBL_OK) {
    fprintf(stderr, "no key '%s'\n", key);
    return 1;
  }
  /* A text that fell back is in the first table's language. */
  const char* text_language = from == 0 ? language : languages[0];
  const stbl_locale* locale = stbl_locale_find(text_language, NULL);
  char small[64];
  char* result = small;
  stbl_format_info info;
  stbl_status status = stbl_format_utf8(locale, text, args, arg_count, small,
                                        sizeof small, &info);
  if (status == STBL_OK && info.length >= sizeof small) {
    result = malloc(info.length + 1);
    if (!result) return 1;
    status = stbl_format_utf8(locale, text, args, arg_count, result,
                              info.length + 1, &info);
  }
  if (status != STBL_OK) {
    fprintf(stderr, "%s: %s at byte %zu%s%s\n", key, stbl_status_string(status),
            info.offset, info.argument[0] ? ": " : "", info.argument);
  } else if (from == 0) {
    printf("%s %s %s: %s\n", language, key, shown, result);
  } else {
    printf("%s %s %s (%s): %s\n", language, key, shown, text_language, result);
  }
  if (result != small) free(result);
  return status != STBL_OK;
}

int main(int argc, char** argv) {
  if (argc < 2 || argc - 1 > MAX_TABLES) {
    fprintf(stderr, "usage: %s TABLE... (at most %d)\n", argv[0], MAX_TABLES);
    return 2;
  }
  const int count = argc - 1;
  stbl_table* tables[MAX_TABLES] = {NULL};
  char languages[MAX_TABLES][16];
  int status = 0;
  for (int i = 0; i < count && status == 0; ++i) {
    stbl_error error;
    language_of(argv[i + 1], languages[i], sizeof languages[i]);
    if (stbl_table_open(argv[i + 1], &tables[i], &error) != STBL_OK) {
      fprintf(stderr, "%s: offset %zu: %s\n", argv[i + 1], error.offset,
              error.message);
      status = 1;
    }
  }
  static const char* const numbers[] = {"0",  "1",  "2",   "5",
                                        "11", "21", "101", "1.5"};
  static const int places[] = {1, 2, 3, 11, 21, 22, 23};
  static const struct {
    const char* name;
    const char* gender;
    int count;
  } sharers[] = {{"Ana", "female", 1}, {"Ben", "male", 2}, {"Sam", "", 5}};
  for (int i = 0; i < count && status == 0; ++i) {
    /* The language's table, then the first one. */
    stbl_catalog* catalog = NULL;
    if (stbl_catalog_create(&catalog) != STBL_OK) return 1;
    stbl_catalog_add(catalog, tables[i]);
    if (i > 0) stbl_catalog_add(catalog, tables[0]);
    for (size_t n = 0; n < sizeof numbers / sizeof *numbers; ++n) {
      /* A number with a fraction is given as its decimal text, whose
       * digits count for the plural rules. */
      const stbl_arg count_arg =
          strchr(numbers[n], '.')
              ? stbl_arg_decimal("count", numbers[n])
              : stbl_arg_integer("count", strtoll(numbers[n], NULL, 10));
      status |= show(catalog, languages, languages[i], "files.count",
                     numbers[n], &count_arg, 1);
    }
    for (size_t p = 0; p < sizeof places / sizeof *places; ++p) {
      const stbl_arg place = stbl_arg_integer("place", places[p]);
      char shown[16];
      snprintf(shown, sizeof shown, "%d", places[p]);
      status |= show(catalog, languages, languages[i], "race.place", shown,
                     &place, 1);
    }
    for (size_t s = 0; s < sizeof sharers / sizeof *sharers; ++s) {
      const stbl_arg args[] = {
          {.name = "name", .text = sharers[s].name},
          {.name = "gender", .text = sharers[s].gender},
          {.name = "count",
           .kind = STBL_ARG_INTEGER,
           .integer = sharers[s].count},
      };
      status |= show(catalog, languages, languages[i], "files.shared",
                     sharers[s].name, args, 3);
    }
    stbl_catalog_free(catalog);
  }
  for (int i = 0; i < count; ++i) stbl_table_close(tables[i]);
  return status;
}
