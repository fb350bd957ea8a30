// Keeping a history in step across machines: merging a sync tool's conflict copy whose tail holds
// 10,000 lines the file lacks into a file of 1,000,000 lines (target: at most 100 ms), and one
// capture's durable append through the pad file's record at 100 and 1,000,000 lines (target: at
// most 10 ms each). Lines are of 30 characters, as clipboard lines mostly are.
//
// Files go to a fresh folder under $TMPDIR (or /tmp): point it at the disk to measure.
#include "WrenCore.Encoding.h"
#include "WrenCore.PadFile.h"
#include "WrenCore.TextFile.h"

#include "BenchPads.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

constexpr int kLineLength = 30;

std::string MakeLine(const char* prefix, int number) {
    char line[64];
    const int head = std::snprintf(line, sizeof line, "%s %08d ", prefix, number);
    std::snprintf(line + head, sizeof line - static_cast<size_t>(head), "%.*s\r\n",
                  kLineLength - head, "abcdefghijklmnopqrstuvwxyz");
    return line;
}

std::string MakeLines(const char* prefix, int from, int count) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * (kLineLength + 2));
    for (int i = from; i < from + count; ++i)
        text += MakeLine(prefix, i);
    return text;
}

using SnipcaseBench::BenchFolder;

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    WrenCore::BytesToFile(WrenCore::U16(path.string()), bytes);
}

// The file holds the shared history and 100 lines of its own machine; the copy the same history
// and 10,000 lines of the other machine. Timed: the merge of the copy into the file whose pad is
// loaded (the selected category), durable, the copy removed.
void BM_MergeConflictCopy(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string shared = "[Main category]\r\n" + MakeLines("shared", 0, lines - 100);
    const std::string file = shared + MakeLines("here", 0, 100);
    const std::string copy = shared + MakeLines("there", 0, 10000);
    const auto path = BenchFolder() / "Main category.txt";
    const auto copyPath = BenchFolder() / "Main category.sync-conflict-20261217-021500-ABCDEFG.txt";
    for (auto _ : state) {
        state.PauseTiming();
        WriteFile(path, file);
        WriteFile(copyPath, copy);
        WrenCore::TPadFile padFile;
        padFile.Load(WrenCore::U16(path.string()));
        state.ResumeTiming();
        const auto merged = padFile.MergeCopy(WrenCore::U16(copyPath.string()));
        if (merged.Lines != 10000) {
            state.SkipWithError("the copy's lines were not all merged");
            break;
        }
    }
}
BENCHMARK(BM_MergeConflictCopy)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same into a file that no pad holds: the file is read as it is now.
void BM_MergeConflictCopyIntoFile(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string shared = "[Main category]\r\n" + MakeLines("shared", 0, lines - 100);
    const std::string file = shared + MakeLines("here", 0, 100);
    const std::string copy = shared + MakeLines("there", 0, 10000);
    const auto path = BenchFolder() / "Category 2.txt";
    const auto copyPath = BenchFolder() / "Category 2.sync-conflict-20261217-021500-ABCDEFG.txt";
    for (auto _ : state) {
        state.PauseTiming();
        WriteFile(path, file);
        WriteFile(copyPath, copy);
        state.ResumeTiming();
        const auto merged = WrenCore::MergeCopyIntoFile(WrenCore::U16(path.string()),
                                                        WrenCore::U16(copyPath.string()));
        if (merged.Lines != 10000) {
            state.SkipWithError("the copy's lines were not all merged");
            break;
        }
    }
}
BENCHMARK(BM_MergeConflictCopyIntoFile)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// One capture's save: the look at the file (one stat), the append under the lock, fsync, and
// the look at the path after it.
void BM_CaptureSave(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const auto path = BenchFolder() / ("pad-" + std::to_string(lines) + ".txt");
    WriteFile(path, "[Main category]\r\n" + MakeLines("line", 0, lines));
    WrenCore::TPadFile padFile;
    std::u16string pad = *padFile.Load(WrenCore::U16(path.string()));
    int serial = lines;
    for (auto _ : state) {
        pad += WrenCore::U16(MakeLine("capture", ++serial));
        if (padFile.Save(pad, true) != WrenCore::TPadFile::TSaveResult::Appended) {
            state.SkipWithError("the capture was not appended");
            break;
        }
    }
}
BENCHMARK(BM_CaptureSave)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
