// Lookups through the C interface against the C++ reader, and through a
// catalog of three tables whose texts mostly come from the last one (a
// sparse regional table, a partial language, the complete base), plus the
// time to open (validate and index) a table of a million entries, a table
// whose key hashes are crafted against a fixed index mix, and a table file
// read into memory against mapped. Figures only; nothing fails on a time.
//
//   cmake --build build --target stblc_lookups && build/bench/stblc_lookups
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capi/stbl.h"
#include "format/hash_key.h"
#include "format/little_endian.h"
#include "reader/stbl_catalog.h"
#include "reader/stbl_reader.h"
#include "table/string_table.h"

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
    const std::optional<StblRecord> record = reader.find(hashes[i++ % kKeys]);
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

// A table of one-unit texts under the given key hashes.
std::vector<uint8_t> table_of_hashes(const std::vector<uint64_t>& hashes) {
  std::vector<uint8_t> bytes = {'S', 'T', 'B', 'L', 2, 0, 0, 0, 0,
                                0,   0,   0,   0,   0, 0, 0, 0};
  put_u32le(bytes.data() + 7, static_cast<uint32_t>(hashes.size()));
  for (uint64_t hash : hashes) {
    uint8_t record[14] = {};
    put_u64le(record, hash);
    put_u32le(record + 8, 1);
    record[12] = 'x';
    bytes.insert(bytes.end(), record, record + sizeof record);
  }
  return bytes;
}

// Key hashes that a fixed Fibonacci mix (hash * 0x9E3779B97F4A7C15, the
// index's before it took a seed) sends all to one home slot: the product
// is 1, 2, 3, ... (the inverse of the multiplier times i).
std::vector<uint64_t> crafted_hashes(size_t n) {
  const uint64_t golden = 0x9E3779B97F4A7C15u;
  uint64_t inverse = golden;
  for (int i = 0; i < 5; ++i) inverse *= 2 - golden * inverse;
  std::vector<uint64_t> hashes;
  for (uint64_t i = 1; i <= n; ++i) hashes.push_back(inverse * i);
  return hashes;
}

std::vector<uint64_t> random_hashes(size_t n) {
  std::vector<uint64_t> hashes;
  uint64_t x = 88172645463325252u;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    hashes.push_back(x);
  }
  return hashes;
}

// Opening a table of 160,000 records whose hashes are crafted (arg 1) or
// random (arg 0): the crafted one must open in about the same time.
void BM_OpenCrafted(benchmark::State& state) {
  const size_t n = 160000;
  const std::vector<uint8_t> bytes =
      table_of_hashes(state.range(0) ? crafted_hashes(n) : random_hashes(n));
  for (auto _ : state) {
    StblReader reader;
    benchmark::DoNotOptimize(reader.parse(bytes));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_OpenCrafted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Heap bytes in use (malloc's own and its mapped blocks).
double heap_bytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// Opening a table file of state.range(0) entries by path, read into memory
// (arg 1 = 0) or mapped (arg 1 = 1); heap_MB is the memory the open table
// holds (records and index, and the copy when read). Mapped pages are the
// page cache's, shared and given back under pressure.
void BM_OpenFile(benchmark::State& state) {
  const std::vector<uint8_t> bytes =
      table_bytes(static_cast<size_t>(state.range(0)), 1, "a text of a menu");
  char path[] = "/tmp/stblc-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) !=
                    static_cast<ssize_t>(bytes.size())) {
    state.SkipWithError("cannot write the table file");
    return;
  }
  close(fd);
  const bool mapped = state.range(1) != 0;
  double held = 0;
  for (auto _ : state) {
    StblReader reader;
    const double before = heap_bytes();
    benchmark::DoNotOptimize(mapped ? reader.open_mapped(path)
                                    : reader.open(path));
    state.PauseTiming();
    held = heap_bytes() - before;
    state.ResumeTiming();
  }
  unlink(path);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(bytes.size()));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["heap_MB"] = held / 1e6;
}
BENCHMARK(BM_OpenFile)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace stblc

BENCHMARK_MAIN();
