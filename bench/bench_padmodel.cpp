// The pad's model on its own, at up to 1,000,000 lines of 80 characters: loading the category
// file (read, decode, rows and duplicate index), its time and memory; the duplicate test alone,
// for a line that is there and one that is not; a capture added at the end; a keystroke and a
// line break typed at the first row; a capture after such a keystroke; a keystroke in the first
// of rows 12,000 characters long.
//
// Files go to a fresh folder under $TMPDIR (or /tmp): point it at the disk to measure.
#include "WrenCore.Encoding.h"
#include "WrenCore.PadFile.h"
#include "WrenCore.PadText.h"
#include "WrenCore.TextFile.h"

#include "BenchPads.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using SnipcaseBench::BenchFolder;

std::u16string MakeLine(int number) {
    return SnipcaseBench::MakeLine16(number);
}

std::u16string MakePad(int lines) {
    return SnipcaseBench::MakePad16(lines);
}

// The category file of a pad of Lines lines, written once.
std::u16string PadFileOf(int lines) {
    const std::u16string name =
        WrenCore::U16((BenchFolder() / ("pad" + std::to_string(lines) + ".txt")).string());
    if (!std::filesystem::exists(WrenCore::U8(name)))
        WrenCore::StringToFile(name, MakePad(lines), true, WrenCore::bomIfNeeded);
    return name;
}

// The loaded pad as the window holds it.
WrenCore::TPadText LoadPad(const std::u16string& fileName) {
    WrenCore::TPadFile file;
    return WrenCore::TPadText(WrenCore::ConvertLineBreaksOf(*file.Load(fileName)));
}

// KiB of a field of /proc/self/status (or another file of that form).
long StatusKiB(const char* field, const char* file = "/proc/self/status") {
    std::ifstream status(file);
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

void BM_PadLoad(benchmark::State& state) {
    const std::u16string name = PadFileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        WrenCore::TPadText pad = LoadPad(name);
        benchmark::DoNotOptimize(pad.LineCount());
    }
}

// One load in a fresh child process: its time from a cold heap, the resident memory once it has
// settled (VmRSS) and at its peak (VmHWM), and how much of it the kernel gave as huge pages.
void BM_PadLoadMemory(benchmark::State& state) {
    const std::u16string name = PadFileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int channel[2];
        if (pipe(channel) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        const pid_t child = fork();
        if (child == 0) {
            const auto start = std::chrono::steady_clock::now();
            WrenCore::TPadText pad = LoadPad(name);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            const double figures[4] = {ms, StatusKiB("VmRSS") / 1024.0, StatusKiB("VmHWM") / 1024.0,
                                       StatusKiB("AnonHugePages", "/proc/self/smaps_rollup") /
                                           1024.0};
            (void)!write(channel[1], figures, sizeof figures);
            _exit(pad.LineCount() > 0 ? 0 : 1);
        }
        close(channel[1]);
        double figures[4] = {0, 0, 0, 0};
        const bool read = ::read(channel[0], figures, sizeof figures) == sizeof figures;
        close(channel[0]);
        waitpid(child, nullptr, 0);
        if (!read) {
            state.SkipWithError("the child gave no figures");
            break;
        }
        state.SetIterationTime(figures[0] / 1000);
        state.counters["load_ms"] = figures[0];
        state.counters["rss_MiB"] = figures[1];
        state.counters["hwm_MiB"] = figures[2];
        state.counters["huge_pages_MiB"] = figures[3];
    }
}

// The duplicate test alone: a line in the middle of the pad (found, confirmed against its text),
// and a new line (not found).
void RunDuplicateTest(benchmark::State& state, bool present) {
    const int lines = static_cast<int>(state.range(0));
    const WrenCore::TPadText pad(MakePad(lines));
    const std::u16string probe = present ? MakeLine(lines / 2) : MakeLine(lines + 1);
    for (auto _ : state) {
        if (pad.HasLineFolded(probe) != present) {
            state.SkipWithError("wrong answer");
            break;
        }
    }
}
void BM_DuplicateTestHit(benchmark::State& state) {
    RunDuplicateTest(state, true);
}
void BM_DuplicateTestMiss(benchmark::State& state) {
    RunDuplicateTest(state, false);
}

// A capture's line added at the end (the pad is put back, untimed, after 1% more lines).
void BM_AddLineAtEnd(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::u16string original = MakePad(lines);
    WrenCore::TPadText pad(original);
    int serial = lines;
    for (auto _ : state) {
        pad.AddLine(MakeLine(++serial));
        if (pad.LineCount() > lines + lines / 100) {
            state.PauseTiming();
            pad.SetText(original);
            state.ResumeTiming();
        }
    }
}

// Typing at the first row: a character typed and taken back (the rows keep their numbers), and a
// line break typed and taken back (every later row moves). Each iteration is two edits.
void RunKeystrokeAtTop(benchmark::State& state, std::u16string_view typed) {
    WrenCore::TPadText pad(MakePad(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        pad.Replace(5, 5, typed);
        pad.Replace(5, 5 + typed.size(), u"");
    }
}
void BM_KeystrokeAtTop(benchmark::State& state) {
    RunKeystrokeAtTop(state, u"x");
}
void BM_LineBreakAtTop(benchmark::State& state) {
    RunKeystrokeAtTop(state, u"\r\n");
}

// A character typed in the first row, then a capture's line added at the end, as the window adds
// it (a Replace at the end): the capture must not undo what the keystroke left in place. Each
// iteration is both; the pad is put back (untimed) once it has grown by 1%.
void BM_CaptureAfterEditAtTop(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::u16string original = MakePad(lines);
    WrenCore::TPadText pad(original);
    int serial = lines;
    for (auto _ : state) {
        pad.Replace(5, 5, u"x");
        const std::size_t end = pad.Length();
        pad.Replace(end, end, pad.LineAddition(MakeLine(++serial)));
        if (pad.LineCount() > lines + lines / 100) {
            state.PauseTiming();
            pad.SetText(original);
            state.ResumeTiming();
        }
    }
}

// Rows of 12,000 characters (a screen of them and more): a character typed in the first row and
// taken back.
void BM_KeystrokeInLongRows(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    std::u16string text;
    for (int i = 0; i < rows; ++i)
        text.append(12000, static_cast<char16_t>(u'a' + i % 26)).append(u"\r\n");
    WrenCore::TPadText pad(std::move(text));
    for (auto _ : state) {
        pad.Replace(6000, 6000, u"x");
        pad.Replace(6000, 6001, u"");
    }
}

#define SIZES ->Arg(100)->Arg(100000)->Arg(1000000)
BENCHMARK(BM_PadLoad)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PadLoadMemory)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateTestHit) SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DuplicateTestMiss) SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddLineAtEnd) SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeAtTop) SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineBreakAtTop) SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureAfterEditAtTop) SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeInLongRows)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
