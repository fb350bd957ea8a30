// The in-memory log: adding lines, and saving and loading a log of a million short lines (the
// size at which the log writes itself out).
#include "WrenCore.Encoding.h"
#include "WrenCore.LogRam.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace WrenCore;

namespace {

// All three benchmarks and their item counts use this line count.
constexpr int Lines = 1000000;

// The process id in the name keeps concurrent runs from sharing a file.
std::u16string BenchFile(const char* name) {
    return U16((std::filesystem::temp_directory_path() /
                (std::string(name) + "-" + std::to_string(getpid()) + ".logbin"))
                   .string());
}

// Builds a million identical lines, used as the source log to save and load.
std::unique_ptr<TRamLog> FilledLog(bool multiThreaded) {
    auto log = std::make_unique<TRamLog>(false, nullptr, multiThreaded);
    for (int i = 0; i < Lines; ++i)
        log->AddInfo(u"Clipboard text captured");
    return log;
}

void BM_AddLine(benchmark::State& state) {
    // Arg 0 passes false as the constructor's third argument and Arg 1 passes true.
    const bool multiThreaded = state.range(0) != 0;
    for (auto _ : state) {
        auto log = std::make_unique<TRamLog>(false, nullptr, multiThreaded);
        for (int i = 0; i < Lines; ++i)
            log->AddInfo(u"Clipboard text captured");
        // Each iteration starts from an empty log, and its freeing is paused so only the adds are
        // timed.
        state.PauseTiming();
        log.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}
BENCHMARK(BM_AddLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaveToFile(benchmark::State& state) {
    // The log is filled once, untimed, and the same file is written over on every iteration.
    const auto log = FilledLog(false);
    const auto file = BenchFile("bench-log-save");
    for (auto _ : state)
        log->SaveToFile(file);
    state.SetItemsProcessed(state.iterations() * Lines);
    std::filesystem::remove(U8(file));
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);

void BM_LoadFromFile(benchmark::State& state) {
    const auto file = BenchFile("bench-log-load");
    // The file is written once before timing, so each iteration measures a load into the same log
    // object.
    FilledLog(false)->SaveToFile(file);
    TRamLog log(false, nullptr, false);
    for (auto _ : state) {
        if (!log.LoadFromFile(file))
            state.SkipWithError("load failed");
        // The line count is used so the load's result cannot be optimized away.
        benchmark::DoNotOptimize(log.Lines().Count());
    }
    state.SetItemsProcessed(state.iterations() * Lines);
    std::filesystem::remove(U8(file));
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);

} // namespace
