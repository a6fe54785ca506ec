/* fallback TABLE... KEY: the text of KEY from the first table that has it,
 * through the C interface (stbl.h), built with pkg-config:
 *   cc fallback.c $(pkg-config --cflags --libs stbl) -o fallback */
#include <stbl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s TABLE... KEY\n", argv[0]);
    return 2;
  }
  const int count = argc - 2;
  stbl_table** tables = calloc((size_t)count, sizeof *tables);
  stbl_catalog* catalog = NULL;
  if (!tables || stbl_catalog_create(&catalog) != STBL_OK) return 1;
  int status = 0;
  for (int i = 0; i < count && status == 0; ++i) {
    stbl_error error;
    if (stbl_table_open(argv[i + 1], &tables[i], &error) != STBL_OK) {
      fprintf(stderr, "%s: offset %zu: %s\n", argv[i + 1], error.offset,
              error.message);
      status = 1;
    } else {
      stbl_catalog_add(catalog, tables[i]);
    }
  }
  if (status == 0) {
    const char* key = argv[argc - 1];
    stbl_text text;
    size_t from = 0;
    if (stbl_catalog_find(catalog, key, strlen(key), &text, &from) != STBL_OK) {
      fprintf(stderr, "no key '%s' in any table\n", key);
      status = 1;
    } else {
      const size_t size = stbl_text_utf8(text, NULL, 0) + 1;
      char* utf8 = malloc(size);
      if (!utf8) return 1;
      stbl_text_utf8(text, utf8, size);
      if (from > 0) fprintf(stderr, "'%s' fell back to %s\n", key, argv[from + 1]);
      printf("%s\n", utf8);
      free(utf8);
    }
  }
  stbl_catalog_free(catalog);
  for (int i = 0; i < count; ++i) stbl_table_close(tables[i]);
  free(tables);
  return status;
}
