/*
 * Picks the catalog entries stblc compiles and counts those dropped as not ready.
 */
#include "convert/catalog.h"

#include <string_view>

namespace stblc {
namespace {

bool not_ready(std::string_view state) {
  return state == "initial" || state == "new" || state.starts_with("needs-");
}

}  // namespace

std::vector<const CatalogEntry*> entries_to_compile(const Catalog& catalog,
                                                    size_t* skipped) {
  std::vector<const CatalogEntry*> entries;
  entries.reserve(catalog.entries.size());
  *skipped = 0;
  for (const CatalogEntry& entry : catalog.entries) {
    // Untranslated and obsolete entries are dropped silently; only fuzzy or not-ready ones add to
    // skipped. The pointers stay valid while catalog.entries is unchanged.
    if (!entry.has_text || entry.obsolete) continue;
    if (entry.fuzzy() || not_ready(entry.state)) {
      ++*skipped;
      continue;
    }
    entries.push_back(&entry);
  }
  return entries;
}

}  // namespace stblc
