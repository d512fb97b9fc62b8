// Interning and conversion costs: settings names are interned once each and
// compared by pointer afterwards, so Intern must stay cheap on hits.
#include <benchmark/benchmark.h>

#include "core/StringConversion.h"
#include "core/StringId.h"

static void BM_InternHit(benchmark::State& state)
{
    const std::wstring name = L"Resources";
    const CStringId interned(name);  // the loop then measures hits only
    benchmark::DoNotOptimize(interned);
    for (auto _ : state) benchmark::DoNotOptimize(CStringId(name));
}
BENCHMARK(BM_InternHit);

static void BM_Utf8ToWide(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(vorn::misc::FromUtf8(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Utf8ToWide)->Arg(64)->Arg(65536);
