// Where the memory and the time of a big pad go: a category file of N lines of 80 characters read
// and loaded into the memo as the program loads a category, then shown, resized, scrolled and
// captured into as a user does. Each step reports the heap in use after it (mallinfo2, MiB: what
// our code and Qt hold, free of the allocator's caching) and its time (ms); the last counters are
// the resident memory. BM_BigCopy: one copy of 10 MB added to a small pad, as one big copy is
// captured.
#include "WrenCore.Encoding.h"
#include "WrenCore.PadFile.h"
#include "WrenVcl.Visual.Memo.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double HeapMiB() {
    return static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd) / (1 << 20);
}

double StatusMiB(const std::string& name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::strtod(line.c_str() + name.size() + 1, nullptr) / 1024;
    return -1;
}

std::u16string Line80(int i) {
    std::u16string line(80, u'a' + static_cast<char16_t>(i % 26));
    const std::string number = std::to_string(i);
    std::copy(number.begin(), number.end(), line.begin());
    return line;
}

// Runs Step, and reports the heap it leaves (Name_MiB) and its time (Name_ms).
template <class Step> void Measure(benchmark::State& state, const std::string& name, Step step) {
    const auto started = Clock::now();
    step();
    QApplication::processEvents();
    state.counters[name + "_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    state.counters[name + "_MiB"] = HeapMiB();
}

void BM_BigPad(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.counters["empty_MiB"] = HeapMiB();
        auto memo = std::make_unique<WrenVcl::TTesselMemo>();
        memo->resize(800, 600);
        memo->show();
        QApplication::processEvents();
        // The category file, written as the program writes it (UTF-8 without a mark, CR LF).
        const std::string fileName =
            (std::filesystem::temp_directory_path() / "bench_qt_bigpad.txt").string();
        {
            std::string bytes;
            bytes.reserve(static_cast<std::size_t>(lines) * 82);
            for (int i = 0; i < lines; ++i) {
                const std::u16string line = Line80(i);
                bytes.append(line.begin(), line.end()).append("\r\n");
            }
            std::ofstream(fileName, std::ios::binary) << bytes;
        }
        WrenCore::TPadFile padFile;
        std::optional<std::u16string> text;
        Measure(state, "read", [&] { text = padFile.Load(WrenCore::Utf8ToUtf16(fileName)); });
        Measure(state, "load", [&] {
            memo->SetText(std::move(*text));
            text.reset();
            memo->ScrollAtEnd();
        });
        std::filesystem::remove(fileName);
        Measure(state, "resize", [&] { memo->resize(1000, 700); });
        Measure(state, "scroll", [&] {
            // Page through a stretch of the pad, as a user looks back.
            QScrollBar* bar = memo->verticalScrollBar();
            for (int page = 0; page < 50; ++page) {
                bar->setValue(bar->value() - bar->pageStep());
                memo->viewport()->repaint();
            }
            memo->ScrollAtEnd();
        });
        Measure(state, "capture", [&] { memo->Lines().Add(Line80(lines)); });
        state.counters["VmRSS_MiB"] = StatusMiB("VmRSS");
        state.counters["VmHWM_MiB"] = StatusMiB("VmHWM");
    }
}
BENCHMARK(BM_BigPad)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One copy of 10 MB added to a pad of 100 lines, as one line or as lines of 80 characters, and
// the ordinary capture after it.
void BM_BigCopy(benchmark::State& state, bool singleLine) {
    const std::size_t length = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        auto memo = std::make_unique<WrenVcl::TTesselMemo>();
        memo->resize(800, 600);
        memo->show();
        std::u16string text;
        for (int i = 0; i < 100; ++i)
            text.append(Line80(i)).append(u"\r\n");
        memo->SetText(text);
        memo->ScrollAtEnd();
        QApplication::processEvents();
        std::u16string big;
        for (int i = 0; big.size() < length; ++i)
            big.append(Line80(i)).append(singleLine ? u"" : u"\r\n");
        big.resize(length);
        Measure(state, "add", [&] {
            memo->Lines().Add(big);
            memo->ScrollAtEnd();
        });
        Measure(state, "next", [&] {
            memo->Lines().Add(u"after");
            memo->ScrollAtEnd();
        });
    }
}
BENCHMARK_CAPTURE(BM_BigCopy, single_line, true)
    ->Arg(10 << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigCopy, lines, false)
    ->Arg(10 << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
