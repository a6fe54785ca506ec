// The message formatter against ICU's MessageFormat: one plural message
// with a number and a string argument, in English, formatted again and
// again (ICU's MessageFormat made once and reused; ours from the text at
// every call, and from a CompiledMessage made once), with our heap
// allocations per call counted by this program's operator new (ICU
// allocates with malloc, which this does not count).
//
//   cmake --build build --target stblc_message_bench
//   build/bench/stblc_message_bench
#include "message/message_format.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>

#include "message/compiled_message.h"

#ifdef STBLC_BENCH_ICU
#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>
#endif

// g++ 12 takes the free() below, inlined where a new was, for a mismatch;
// replacing operator new with malloc and delete with free is the pairing
// the standard allows.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<uint64_t> allocations{0};
}  // namespace

// Every allocation of the program counted; sized and aligned forms end in
// these.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }

namespace stblc {
namespace {

// A view, so that no call counts its length; ICU's string is made once.
constexpr std::u16string_view kMessage =
    u"{n, plural, =0 {{name} has no files} one {{name} has # file} other "
    u"{{name} has # files}}";

// The numbers in turn: 0, 1 and many, so that every variant is taken.
int64_t number(uint64_t i) { return static_cast<int64_t>(i % 128); }

template <typename Unit>
void BM_FormatMessage(benchmark::State& state) {
  const PluralRules* en = plural_rules_for("en");
  Unit out[128];
  uint64_t i = 0;
  const uint64_t before = allocations.load();
  for (auto _ : state) {
    const MessageArg args[] = {MessageArg::integer_value("n", number(i++)),
                               MessageArg::string("name", "Alexandra")};
    const FormatResult r =
        format_message(kMessage, en, args, out, std::size(out));
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out);
  }
  state.counters["allocs_per_call"] =
      static_cast<double>(allocations.load() - before) /
      static_cast<double>(state.iterations());
}
BENCHMARK_TEMPLATE(BM_FormatMessage, char16_t)->Name("BM_FormatMessageUtf16");
BENCHMARK_TEMPLATE(BM_FormatMessage, char)->Name("BM_FormatMessageUtf8");

// The same message compiled once, as ICU's MessageFormat is made once.
template <typename Unit>
void BM_FormatCompiled(benchmark::State& state) {
  const PluralRules* en = plural_rules_for("en");
  CompiledMessage message;
  if (!message.compile(kMessage).ok()) state.SkipWithError("compile");
  Unit out[128];
  uint64_t i = 0;
  const uint64_t before = allocations.load();
  for (auto _ : state) {
    const MessageArg args[] = {MessageArg::integer_value("n", number(i++)),
                               MessageArg::string("name", "Alexandra")};
    const FormatResult r = message.format(en, args, out, std::size(out));
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out);
  }
  state.counters["allocs_per_call"] =
      static_cast<double>(allocations.load() - before) /
      static_cast<double>(state.iterations());
}
BENCHMARK_TEMPLATE(BM_FormatCompiled, char16_t)->Name("BM_FormatCompiledUtf16");
BENCHMARK_TEMPLATE(BM_FormatCompiled, char)->Name("BM_FormatCompiledUtf8");

#ifdef STBLC_BENCH_ICU
void BM_IcuMessageFormat(benchmark::State& state) {
  UErrorCode status = U_ZERO_ERROR;
  icu::MessageFormat format(
      icu::UnicodeString(kMessage.data(),
                         static_cast<int32_t>(kMessage.size())),
      icu::Locale("en"), status);
  const icu::UnicodeString names[] = {u"n", u"name"};
  const icu::UnicodeString name(u"Alexandra");
  uint64_t i = 0;
  for (auto _ : state) {
    const icu::Formattable args[] = {icu::Formattable(number(i++)),
                                     icu::Formattable(name)};
    icu::UnicodeString result;
    format.format(names, args, 2, result, status);
    benchmark::DoNotOptimize(result);
  }
  if (U_FAILURE(status)) state.SkipWithError(u_errorName(status));
}
BENCHMARK(BM_IcuMessageFormat);
#endif

}  // namespace
}  // namespace stblc

BENCHMARK_MAIN();
