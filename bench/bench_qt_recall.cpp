// The recall popup over a large history: a selected category of 1,000,000 lines in the pad and
// nine other categories of 100,000 lines each in their files (in the page cache after the first
// run). Lines as captures look, about 40 characters. Measured in wall time on the offscreen
// platform:
// - Open: the popup shown with its first screen of lines, from the key (target 50 ms);
// - TypeChar: one more character typed, until its first matches are listed (target 16 ms);
// - NoMatchAll: a text no line holds, searched over every category to the end (target 150 ms);
//   its counter extra_MiB is the peak memory above the figure before the popup opened (target
//   20 MiB).
// Each also counts process_cpu_ms: the CPU time of every thread of the process per iteration,
// which tells the work apart from the wait on a machine that other work keeps busy.
#include "BenchPads.h"
#include "RecallPopup.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.PadText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int PadLines = 1000000;
constexpr int OtherCategories = 9;
constexpr int OtherLines = 100000;

std::string CaptureLine(int category, int i) {
    static const char* const words[] = {"https://example.org/articles/", "Meeting notes for ",
                                        "SELECT name FROM customers WHERE id = ",
                                        "Invoice total: EUR ", "git commit -m 'Fix issue #"};
    return "2026/12/" + std::to_string(10 + category) + " " + words[(i + category) % 5] +
           std::to_string(i);
}

class TBenchHost : public Snipcase::IRecallHost {
public:
    TBenchHost() {
        std::string pad;
        for (int i = 0; i < PadLines; ++i)
            pad += CaptureLine(0, i) + "\r\n";
        FPad.SetText(WrenCore::Utf8ToUtf16(pad));
        for (int c = 1; c <= OtherCategories; ++c) {
            const auto file = SnipcaseBench::BenchFolder() / ("category " + std::to_string(c));
            std::string text = "\xEF\xBB\xBF";
            for (int i = 0; i < OtherLines; ++i)
                text += CaptureLine(c, i) + "\r\n";
            std::ofstream(file, std::ios::binary) << text;
            FOthers.push_back(
                {u"category " + WrenCore::U16(std::to_string(c)), WrenCore::U16(file.string())});
        }
    }
    const WrenCore::TPadText& RecallPad() const override { return FPad; }
    std::u16string RecallPadCategory() const override { return u"Main category"; }
    std::vector<RCategory> RecallOtherCategories() const override { return FOthers; }
    std::u16string RecallSeparator() const override { return u""; }
    bool RecallCopy(const std::u16string&) override { return true; }

private:
    WrenCore::TPadText FPad;
    std::vector<RCategory> FOthers;
};

Snipcase::TRecallPopup& Popup() {
    static Snipcase::TRecallPopup* popup = nullptr;
    if (!popup) {
        popup = new Snipcase::TRecallPopup(std::make_unique<TBenchHost>());
        qAddPostRoutine([] {
            delete popup;
            popup = nullptr;
        });
    }
    return *popup;
}

// Lets the list fill until Done holds; waits for the next event rather than spinning, so that the
// process's CPU time is the search's.
template <class TDone> void RunUntil(TDone Done) {
    while (!Done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return 0;
}

void Open(benchmark::State& state) {
    Snipcase::TRecallPopup& popup = Popup();
    double cpu = 0;
    for (auto _ : state) {
        popup.close();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = ProcessCpuMs();
        popup.Open();
        QApplication::processEvents(); // painted
        cpu += ProcessCpuMs() - cpuStart;
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (popup.Model().rowCount() < 20)
            state.SkipWithError("no first screen");
    }
    state.counters["process_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    popup.close();
}
BENCHMARK(Open)->UseManualTime()->Unit(benchmark::kMillisecond);

// Types "notes for 9999" one character after the other, each over the one before.
void TypeChar(benchmark::State& state) {
    Snipcase::TRecallPopup& popup = Popup();
    const QString typed = QStringLiteral("notes for 9999");
    int next = 0;
    double cpu = 0;
    popup.Open();
    for (auto _ : state) {
        if (next == typed.size()) {
            state.PauseTiming();
            popup.edtRecall->clear();
            next = 0;
            state.ResumeTiming();
        }
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = ProcessCpuMs();
        popup.edtRecall->insert(typed.mid(next++, 1));
        RunUntil([&] { return popup.Model().rowCount() > 0 || !popup.Searching(); });
        cpu += ProcessCpuMs() - cpuStart;
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["process_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    popup.close();
}
BENCHMARK(TypeChar)->UseManualTime()->Unit(benchmark::kMillisecond);

void NoMatchAll(benchmark::State& state) {
    Snipcase::TRecallPopup& popup = Popup();
    popup.close();
    QApplication::processEvents();
    const long before = StatusKiB("VmRSS:");
    // The peak is counted from here (the kernel resets VmHWM to the current figure).
    std::ofstream("/proc/self/clear_refs") << "5";
    popup.Open();
    popup.SetAllCategories(true);
    RunUntil([&] { return !popup.Searching(); });
    double cpu = 0;
    for (auto _ : state) {
        popup.edtRecall->setText(QString());
        RunUntil([&] { return popup.Model().rowCount() > 0; });
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = ProcessCpuMs();
        popup.edtRecall->setText(QStringLiteral("no line holds this"));
        RunUntil([&] { return !popup.Searching(); });
        cpu += ProcessCpuMs() - cpuStart;
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (popup.Model().rowCount() != 0)
            state.SkipWithError("found a line");
    }
    state.counters["process_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["extra_MiB"] = static_cast<double>(StatusKiB("VmHWM:") - before) / 1024.0;
    popup.close();
}
BENCHMARK(NoMatchAll)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
