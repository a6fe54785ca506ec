// Component benchmarks: the key hash, the pair finder, the index and the
// UTF-8 decoder, each
// on its own, so that each speed measure they carry (docs/design.md) can
// be measured again. They print figures and fail nothing.
//
//   cmake --build build --target stblc_components
//   build/bench/stblc_components [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "format/hash_index.h"
#include "format/hash_key.h"
#include "format/text_encoding.h"
#include "format/utf8_implementation.h"
#include "format/utf8_plain.h"
#include "reader/utf16_to_utf8.h"
#include "reader/utf16_to_utf8_implementation.h"
#include "scan/pair_finder.h"

namespace stblc {
namespace {

// Dotted mixed-case keys of 20 to 30 bytes, as the benchmark's tables have.
std::vector<std::string> keys(size_t n) {
  std::vector<std::string> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    out.push_back("Menu.Options.Item" + std::to_string(i * 7919) + ".label");
  }
  return out;
}

std::string source(size_t pairs) {
  std::string out;
  for (const std::string& key : keys(pairs)) {
    out += "<KEY>" + key + "</KEY>\n<STR>the text of " + key + "</STR>\n";
  }
  return out;
}

// One of the key hashes over keys in turn.
template <auto kHash>
void BM_Hash(benchmark::State& state) {
  const std::vector<std::string> all = keys(4096);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kHash(all[i++ & 4095]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_Hash, hash_key)->Name("BM_HashKey");
BENCHMARK_TEMPLATE(BM_Hash, hash_key_twice)->Name("BM_HashKeyTwice");

// Every pair of a source of state.range(0) pairs, found in order.
void BM_PairFinder(benchmark::State& state) {
  const std::string text = source(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    PairFinder finder(text);
    Pair pair;
    PairError error;
    size_t found = 0;
    while (finder.next_pair(&pair, &error) == PairSearch::kPair) ++found;
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PairFinder)->Arg(10000)->Arg(100000);

// The pair search alone, without PairFinder's lines and columns: in one walk
// over the '<' bytes, near tags counted (BM_FindPair), or by the rule stated
// tag by tag, which counts none (BM_FindPairByRule).
template <bool kByRule>
void BM_FindPairs(benchmark::State& state) {
  const std::string text = source(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    PairTags tags;
    PairError error;
    NearTags near;
    size_t cursor = 0;
    size_t found = 0;
    while ((kByRule ? find_pair_by_rule(text, cursor, &tags, &error)
                    : find_pair(text, cursor, &tags, &error, &near)) ==
           PairSearch::kPair) {
      cursor = tags.text_end + kStrClose.size();
      ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_TEMPLATE(BM_FindPairs, false)
    ->Name("BM_FindPair")
    ->Arg(10000)
    ->Arg(100000);
BENCHMARK_TEMPLATE(BM_FindPairs, true)
    ->Name("BM_FindPairByRule")
    ->Arg(10000)
    ->Arg(100000);

// The pairs of a source found and their keys hashed in batches of 4,096:
// each key right after its pair, as PairStream::fill() does (Fused), or in
// a loop of their own after the batch is found (Separate), which was meant
// to overlap the hashes' multiplication chains and measured slower.
template <bool kSeparate>
void BM_FindAndHash(benchmark::State& state) {
  const std::string text = source(static_cast<size_t>(state.range(0)));
  std::vector<Pair> pairs(4096);
  std::vector<KeyHashes> hashes(4096);
  for (auto _ : state) {
    PairFinder finder(text);
    PairError error;
    bool more = true;
    while (more) {
      size_t n = 0;
      while (n < pairs.size()) {
        if (finder.next_pair(&pairs[n], &error) != PairSearch::kPair) {
          more = false;
          break;
        }
        if (!kSeparate) hashes[n] = hash_key_twice(pairs[n].key);
        ++n;
      }
      if (kSeparate) {
        for (size_t i = 0; i < n; ++i) hashes[i] = hash_key_twice(pairs[i].key);
      }
      benchmark::DoNotOptimize(hashes.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_TEMPLATE(BM_FindAndHash, true)
    ->Name("BM_FindAndHashSeparate")
    ->Arg(100000);
BENCHMARK_TEMPLATE(BM_FindAndHash, false)
    ->Name("BM_FindAndHashFused")
    ->Arg(100000);

// The hashes at positions 0 to n - 1 (hash_at(position)) inserted into an
// index, then each looked up. kTagged false: an index whose slots hold no
// tag, so that every probe compares the caller's hashes.
template <bool kTagged = true, typename HashAt>
void insert_and_find(benchmark::State& state, size_t n, const HashAt& hash_at) {
  for (auto _ : state) {
    HashIndex<std::allocator<uint64_t>, kTagged> index;
    for (size_t i = 0; i < n; ++i) {
      index.insert(hash_at(i), static_cast<uint32_t>(i), i + 1, hash_at);
    }
    for (size_t i = 0; i < n; ++i) {
      benchmark::DoNotOptimize(index.find(hash_at(i), hash_at));
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void insert_and_find(benchmark::State& state,
                     const std::vector<uint64_t>& hashes) {
  insert_and_find(state, hashes.size(),
                  [&](uint32_t position) { return hashes[position]; });
}

// state.range(0) keys' hashes.
void BM_HashIndex(benchmark::State& state) {
  std::vector<uint64_t> hashes;
  for (const std::string& key : keys(static_cast<size_t>(state.range(0)))) {
    hashes.push_back(hash_key(key));
  }
  insert_and_find(state, hashes);
}
BENCHMARK(BM_HashIndex)->Arg(10000)->Arg(160000)->Arg(1000000);

// As stblc's table uses the index: each hash read from an entry as large as
// a StringEntry, so that a comparison costs what it costs there. With tags
// (BM_HashIndexEntries) and without, every probe comparing the entries'
// hashes (BM_HashIndexFull).
template <bool kTagged>
void BM_HashIndexEntries(benchmark::State& state) {
  struct Entry {
    uint64_t hash;
    unsigned char rest[32];
  };
  std::vector<Entry> entries;
  for (const std::string& key : keys(static_cast<size_t>(state.range(0)))) {
    entries.push_back(Entry{hash_key(key), {}});
  }
  insert_and_find<kTagged>(state, entries.size(), [&](uint32_t position) {
    return entries[position].hash;
  });
}
BENCHMARK_TEMPLATE(BM_HashIndexEntries, true)
    ->Name("BM_HashIndexEntries")
    ->Arg(10000)
    ->Arg(1000000);
BENCHMARK_TEMPLATE(BM_HashIndexEntries, false)
    ->Name("BM_HashIndexFull")
    ->Arg(10000)
    ->Arg(1000000);

// As BM_HashIndex at 160,000 hashes, crafted so that a fixed Fibonacci mix
// (the index's before it took a seed) sends them all to one home slot.
void BM_HashIndexCrafted(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  const uint64_t golden = 0x9E3779B97F4A7C15u;
  uint64_t inverse = golden;
  for (int i = 0; i < 5; ++i) inverse *= 2 - golden * inverse;
  std::vector<uint64_t> hashes;
  for (uint64_t i = 1; i <= n; ++i) hashes.push_back(inverse * i);
  insert_and_find(state, hashes);
}
BENCHMARK(BM_HashIndexCrafted)->Arg(160000);

// Texts of 20 to 80 bytes, half their words in scripts outside ASCII (two-,
// three- and four-byte sequences), as the benchmark's multilingual table.
std::vector<std::string> multilingual_texts(size_t n) {
  const char* const kWords[] = {"Gr\xC3\xBC\xC3\x9F\x65",  // Grüße
                                "\xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5",
                                "\xD0\xBC\xD0\xB8\xD1\x80",
                                "\xE4\xB8\x96\xE7\x95\x8C",
                                "\xF0\x9F\x98\x80",
                                "the",
                                "sword",
                                "castle",
                                "journey",
                                "of"};
  std::vector<std::string> out;
  uint32_t seed = 1;
  for (size_t i = 0; i < n; ++i) {
    std::string text;
    const size_t length = 20 + i % 61;
    while (text.size() < length) {
      seed = seed * 1103515245 + 12345;
      text += kWords[(seed >> 16) % std::size(kWords)];
      text += ' ';
    }
    out.push_back(text);
  }
  return out;
}

// By the implementation kUtf8 gives: the best the processor runs (what
// stblc uses), or the plain one.
template <const Utf8Implementation& (*kUtf8)()>
void BM_Utf8Count(benchmark::State& state) {
  const Utf8Implementation& utf8 = kUtf8();
  const std::vector<std::string> texts = multilingual_texts(4096);
  int64_t bytes = 0;
  for (const std::string& text : texts) bytes += text.size();
  for (auto _ : state) {
    for (const std::string& text : texts) {
      benchmark::DoNotOptimize(utf8.count_units(text).units);
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK_TEMPLATE(BM_Utf8Count, best_utf8)->Name("BM_Utf8Count");
BENCHMARK_TEMPLATE(BM_Utf8Count, plain_utf8)->Name("BM_Utf8CountPlain");

template <const Utf8Implementation& (*kUtf8)()>
void BM_Utf8Decode(benchmark::State& state) {
  const Utf8Implementation& utf8 = kUtf8();
  const std::vector<std::string> texts = multilingual_texts(4096);
  int64_t bytes = 0;
  for (const std::string& text : texts) bytes += text.size();
  std::vector<uint8_t> out(2 * 128);
  for (auto _ : state) {
    for (const std::string& text : texts) {
      size_t units;
      benchmark::DoNotOptimize(utf8.decode(text, out.data(), 128, &units));
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK_TEMPLATE(BM_Utf8Decode, best_utf8)->Name("BM_Utf8Decode");
BENCHMARK_TEMPLATE(BM_Utf8Decode, plain_utf8)->Name("BM_Utf8DecodePlain");

// Texts of 20 to 120 units in one script (0 English, 1 German, 2 Russian,
// 3 Japanese), as UTF-16LE bytes, as a table holds them.
std::vector<std::string> utf16_texts(int script, size_t n) {
  const std::vector<std::vector<std::u16string>> kWords = {
      {u"Save", u"changes", u"to", u"the", u"file", u"before", u"closing",
       u"castle", u"journey", u"of", u"sword", u"a"},
      {u"\u00C4nderungen", u"speichern", u"Datei", u"vor", u"dem",
       u"Schlie\u00DFen", u"gr\u00F6\u00DFer", u"\u00FCber", u"die", u"Burg"},
      {u"\u0421\u043E\u0445\u0440\u0430\u043D\u0438\u0442\u044C",
       u"\u0438\u0437\u043C\u0435\u043D\u0435\u043D\u0438\u044F", u"\u0432",
       u"\u0444\u0430\u0439\u043B", u"\u043F\u0435\u0440\u0435\u0434",
       u"\u0437\u0430\u043A\u0440\u044B\u0442\u0438\u0435\u043C",
       u"\u043C\u0438\u0440", u"\u0437\u0430\u043C\u043E\u043A"},
      {u"\u5909\u66F4\u3092", u"\u4FDD\u5B58\u3057\u307E\u3059\u304B",
       u"\u30D5\u30A1\u30A4\u30EB", u"\u3092\u9589\u3058\u308B\u524D\u306B",
       u"\u3001", u"\u57CE\u3078\u306E\u65C5", u"\u3002"}};
  const std::vector<std::u16string>& words = kWords[script];
  const std::u16string space = script == 3 ? u"" : u" ";
  std::vector<std::string> out;
  uint32_t seed = 1;
  for (size_t i = 0; i < n; ++i) {
    std::u16string text;
    const size_t length = 20 + i % 101;
    while (text.size() < length) {
      seed = seed * 1103515245 + 12345;
      text += words[(seed >> 16) % words.size()] + space;
    }
    text.resize(length);
    std::string bytes;
    for (char16_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    out.push_back(bytes);
  }
  return out;
}

// Into a buffer that holds any text (as stbl_text_utf8() is mostly
// called), and as a string (StblReader::utf8()); per text.
template <const Utf16To8Implementation& (*kHow)(), bool kString>
void BM_Utf16ToUtf8(benchmark::State& state) {
  const Utf16To8Implementation& how = kHow();
  const std::vector<std::string> texts = utf16_texts(state.range(0), 4096);
  std::vector<char> buffer(3 * 120 + 1);
  for (auto _ : state) {
    for (const std::string& text : texts) {
      const auto* units = reinterpret_cast<const uint8_t*>(text.data());
      if (kString) {
        benchmark::DoNotOptimize(utf16le_to_utf8(how, units, text.size() / 2));
      } else {
        benchmark::DoNotOptimize(utf16le_to_utf8_into(
            how, units, text.size() / 2, buffer.data(), buffer.size()));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * texts.size());
}
// The code point at a time of utf16_to_utf8.h, for units it has no bytes
// of: what every text took before the block code.
struct IndexedUnits {
  const uint8_t* in;
  char16_t operator[](size_t i) const {
    return static_cast<char16_t>(in[2 * i] | in[2 * i + 1] << 8);
  }
};

void BM_Utf16ToUtf8CodePoints(benchmark::State& state) {
  const std::vector<std::string> texts = utf16_texts(state.range(0), 4096);
  std::vector<char> buffer(3 * 120 + 1);
  for (auto _ : state) {
    for (const std::string& text : texts) {
      const IndexedUnits units{reinterpret_cast<const uint8_t*>(text.data())};
      benchmark::DoNotOptimize(utf16_to_utf8_into(
          units, text.size() / 2, buffer.data(), buffer.size()));
    }
  }
  state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_Utf16ToUtf8CodePoints)->DenseRange(0, 3);

BENCHMARK_TEMPLATE(BM_Utf16ToUtf8, best_utf16_to_utf8, false)
    ->Name("BM_Utf16ToUtf8")
    ->DenseRange(0, 3);
BENCHMARK_TEMPLATE(BM_Utf16ToUtf8, plain_utf16_to_utf8, false)
    ->Name("BM_Utf16ToUtf8Plain")
    ->DenseRange(0, 3);
BENCHMARK_TEMPLATE(BM_Utf16ToUtf8, best_utf16_to_utf8, true)
    ->Name("BM_Utf16ToUtf8String")
    ->DenseRange(0, 3);
BENCHMARK_TEMPLATE(BM_Utf16ToUtf8, plain_utf16_to_utf8, true)
    ->Name("BM_Utf16ToUtf8StringPlain")
    ->DenseRange(0, 3);

}  // namespace
}  // namespace stblc

BENCHMARK_MAIN();
