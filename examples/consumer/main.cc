// show_text TABLE... KEY: prints the text of KEY from the first STBL file
// that has it (for example lang/de.stbl, then lang/strings.stbl), and on
// standard error which table it fell back to, if not the first.
#include <stblc/stbl_catalog.h>
#include <stblc/stbl_reader.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TABLE... KEY\n", argv[0]);
    return 2;
  }
  std::vector<stblc::StblReader> tables(static_cast<size_t>(argc - 2));
  stblc::StblCatalog catalog;
  for (size_t i = 0; i < tables.size(); ++i) {
    if (!tables[i].open(argv[i + 1])) {
      std::fprintf(stderr, "%s: offset %zu: %s\n", argv[i + 1],
                   tables[i].error().offset, tables[i].error().message.c_str());
      return 1;
    }
    catalog.add(tables[i]);
  }
  const char* key = argv[argc - 1];
  const auto found = catalog.find_key(key);
  if (!found) {
    std::fprintf(stderr, "no key '%s' in any table\n", key);
    return 1;
  }
  if (found->table_index > 0) {
    std::fprintf(stderr, "'%s' fell back to %s\n", key,
                 argv[found->table_index + 1]);
  }
  std::printf("%s\n", found->table->utf8(found->record).c_str());
  return 0;
}
