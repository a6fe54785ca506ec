// Lookups through the C interface against the C++ reader, and through a
// catalog of three tables whose texts mostly come from the last one (a
// sparse regional table, a partial language, the complete base), plus the
// time to open (validate and index) a table of a million entries. Figures
// only; nothing fails on a time.
//
//   cmake --build build --target stblc_lookups && build/bench/stblc_lookups
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hash_key.h"
#include "stbl.h"
#include "stbl_catalog.h"
#include "stbl_reader.h"
#include "string_table.h"

namespace stblc {
namespace {

std::string key(size_t i) {
  return "Menu.Options.Item" + std::to_string(i * 7919) + ".label";
}

// A table of every `step`-th of n keys, as its bytes.
std::vector<uint8_t> table_bytes(size_t n, size_t step, const char* text) {
  StringTable table;
  for (size_t i = 0; i < n; i += step) table.add(key(i), text);
  StringSink sink;
  table.write(sink);
  return {sink.bytes.begin(), sink.bytes.end()};
}

constexpr size_t kKeys = 100000;

struct Tables {
  std::vector<uint8_t> regional = table_bytes(kKeys, 50, "Sackerl");
  std::vector<uint8_t> language = table_bytes(kKeys, 5, "Tasche");
  std::vector<uint8_t> base = table_bytes(kKeys, 1, "Bag of holding");
  std::vector<uint64_t> hashes;
  Tables() {
    for (size_t i = 0; i < kKeys; ++i) hashes.push_back(hash_key(key(i)));
  }
};
const Tables& tables() {
  static const Tables t;
  return t;
}

void BM_FindCpp(benchmark::State& state) {
  StblReader reader;
  reader.parse(tables().base);
  const auto& hashes = tables().hashes;
  size_t i = 0;
  for (auto _ : state) {
    const StblRecord* record = reader.find(hashes[i++ % kKeys]);
    benchmark::DoNotOptimize(reader.units(*record).bytes);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindCpp);

void BM_FindC(benchmark::State& state) {
  stbl_table* table;
  stbl_table_open_buffer(tables().base.data(), tables().base.size(), &table,
                         nullptr);
  const auto& hashes = tables().hashes;
  size_t i = 0;
  stbl_text text;
  for (auto _ : state) {
    stbl_table_find_hash(table, hashes[i++ % kKeys], &text);
    benchmark::DoNotOptimize(text.units);
  }
  stbl_table_close(table);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindC);

void BM_CatalogCpp(benchmark::State& state) {
  StblReader regional, language, base;
  regional.parse(tables().regional);
  language.parse(tables().language);
  base.parse(tables().base);
  StblCatalog catalog;
  catalog.add(regional);
  catalog.add(language);
  catalog.add(base);
  const auto& hashes = tables().hashes;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(catalog.find(hashes[i++ % kKeys]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatalogCpp);

void BM_CatalogC(benchmark::State& state) {
  stbl_table* t[3];
  const std::vector<uint8_t>* bytes[] = {&tables().regional, &tables().language,
                                         &tables().base};
  stbl_catalog* catalog;
  stbl_catalog_create(&catalog);
  for (int k = 0; k < 3; ++k) {
    stbl_table_open_buffer(bytes[k]->data(), bytes[k]->size(), &t[k], nullptr);
    stbl_catalog_add(catalog, t[k]);
  }
  const auto& hashes = tables().hashes;
  size_t i = 0, from;
  stbl_text text;
  for (auto _ : state) {
    stbl_catalog_find_hash(catalog, hashes[i++ % kKeys], &text, &from);
    benchmark::DoNotOptimize(text.units);
  }
  stbl_catalog_free(catalog);
  for (stbl_table* table : t) stbl_table_close(table);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatalogC);

// Opening a table of state.range(0) entries from memory: validation and
// the index, in bytes per second of the file.
void BM_Open(benchmark::State& state) {
  const std::vector<uint8_t> bytes =
      table_bytes(static_cast<size_t>(state.range(0)), 1, "a text of a menu");
  for (auto _ : state) {
    stbl_table* table;
    stbl_table_open_buffer(bytes.data(), bytes.size(), &table, nullptr);
    stbl_table_close(table);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(bytes.size()));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_Open)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(
    benchmark::kMillisecond);

}  // namespace
}  // namespace stblc

BENCHMARK_MAIN();
