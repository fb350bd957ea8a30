// Encoding throughput: every pad save and load goes through these conversions.
#include "WrenCore.Encoding.h"

#include <benchmark/benchmark.h>

namespace {

std::u16string MakePad(size_t lines) {
    std::u16string text;
    for (size_t i = 0; i < lines; ++i) {
        text.append(78, u'a' + static_cast<char16_t>(i % 26));
        text.append(u"\r\n");
    }
    return text;
}

void BM_Utf16ToUtf8(benchmark::State& state) {
    const auto pad = MakePad(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(WrenCore::Utf16ToUtf8(pad));
    // Throughput counts the UTF-16 input at two bytes per unit: 1,000 lines are 80,000 units, or
    // 160,000 bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pad.size() * 2));
}
BENCHMARK(BM_Utf16ToUtf8)->Arg(1000)->Arg(100000);

void BM_Utf8ToUtf16(benchmark::State& state) {
    const auto bytes = WrenCore::Utf16ToUtf8(MakePad(static_cast<size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(WrenCore::Utf8ToUtf16(bytes));
    // Here the input is UTF-8 bytes: 80,000 for the same 1,000 lines.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Utf8ToUtf16)->Arg(1000)->Arg(100000);

} // namespace
