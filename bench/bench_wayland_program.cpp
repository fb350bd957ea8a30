// The whole program on a Wayland compositor, monitoring natively through data-control: snipcase
// started in a private home on the compositor named by $WAYLAND_DISPLAY (no X11), text copied by
// another program (wl-copy), the pad saved to disk.
//
// - BM_WaylandCaptureLatency/lines:<pad lines>: from the moment `wl-copy`, fed a new 80-character
//   line, has exited (it leaves a child that serves the clipboard) until that line ends
//   "Main category.txt" on disk. The pad is loaded at a normal start; copies are 100 ms apart
//   and every copy is new. Reported: the median, 90th percentile, least and most of the copies
//   (milliseconds) and the load average; the time column is their mean.
//
// Run it through bench/run-wayland-bench.sh, which builds the release program and starts a
// private headless sway. The program is $SNIPCASE_PROGRAM, else the one built with this benchmark.
#include "ChildProcess.h"
#include "FileTailWatch.h"
#include "PadLines.h"
#include "ProgramSandbox.h"
#include "ProgramUnderTest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace SnipcaseBench;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kCopyPause{100};
constexpr milliseconds kTimeout{60000};

std::string WaylandDisplay() {
    return DisplayNamedBy("WAYLAND_DISPLAY");
}

// The sandbox's environment on the compositor instead of an X server, Qt's platform left to
// the program's own choice.
std::vector<std::string> WaylandEnvironment(const ProgramSandbox& sandbox) {
    std::vector<std::string> environment;
    for (std::string& entry : sandbox.Environment(""))
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("QT_QPA_PLATFORM="))
            environment.push_back(std::move(entry));
    environment.push_back("WAYLAND_DISPLAY=" + WaylandDisplay());
    return environment;
}

std::unique_ptr<ChildProcess> StartProgram(const ProgramSandbox& sandbox) {
    ChildProcess::Options options;
    options.Arguments = {ProgramPath()};
    options.Environment = WaylandEnvironment(sandbox);
    options.OutputFile = sandbox.OutputFile().string();
    return std::make_unique<ChildProcess>(options);
}

void CloseProgram(std::unique_ptr<ChildProcess>& program) {
    const bool closed = program->Terminate(kTimeout);
    program.reset();
    if (!closed)
        throw std::runtime_error("the program did not close when asked to");
}

std::unique_ptr<ChildProcess> CopyToClipboard(const ProgramSandbox& sandbox,
                                              const std::string& text, Clock::time_point& exited) {
    ChildProcess::Options options;
    options.Arguments = {"wl-copy"};
    options.Environment = WaylandEnvironment(sandbox);
    options.PipeStdin = true;
    auto copier = std::make_unique<ChildProcess>(options);
    copier->WriteStdinAndClose(text);
    const auto status = copier->Wait(milliseconds(10000));
    exited = Clock::now();
    if (status != 0)
        throw std::runtime_error("wl-copy failed; is it installed?");
    return copier;
}

void WaitForPadFile(const ProgramSandbox& sandbox, ChildProcess& program) {
    const auto deadline = Clock::now() + kTimeout;
    while (!std::filesystem::exists(sandbox.MainCategoryFile())) {
        if (Clock::now() > deadline || program.Wait(milliseconds(0)))
            throw std::runtime_error("the program made no category file");
        std::this_thread::sleep_for(milliseconds(5));
    }
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5)];
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const size_t half = samples.size() / 2;
    return samples.size() % 2 ? samples[half] : (samples[half - 1] + samples[half]) / 2;
}

void BM_WaylandCaptureLatency(benchmark::State& state) {
    if (WaylandDisplay().empty()) {
        state.SkipWithError("WAYLAND_DISPLAY is not set; run bench/run-wayland-bench.sh");
        return;
    }
    try {
        const int lines = static_cast<int>(state.range(0));
        ProgramSandbox sandbox;
        {
            // A first start makes the settings and categories.
            auto program = StartProgram(sandbox);
            WaitForPadFile(sandbox, *program);
            CloseProgram(program);
        }
        WritePad(sandbox.MainCategoryFile(), lines);

        auto program = StartProgram(sandbox);
        FileTailWatch watch(sandbox.MainCategoryFile());
        Clock::time_point exited;
        auto previous = CopyToClipboard(sandbox, MakeLine("warm-up", 0), exited);
        if (!watch.WaitForTail(MakeLine("warm-up", 0) + "\r\n", kTimeout))
            throw std::runtime_error("the program did not capture the warm-up copy");
        std::vector<double> samples;
        int serial = 0;
        for (auto _ : state) {
            std::this_thread::sleep_for(kCopyPause);
            const std::string line = MakeLine("capture", ++serial);
            auto copier = CopyToClipboard(sandbox, line, exited);
            const auto saved = watch.WaitForTail(line + "\r\n", kTimeout);
            if (!saved)
                throw std::runtime_error("a copy was not captured");
            samples.push_back(Milliseconds(*saved - exited));
            state.SetIterationTime(samples.back() / 1000);
            previous = std::move(copier);
        }
        state.counters["median_ms"] = Median(samples);
        state.counters["p90_ms"] = Percentile(samples, 0.9);
        state.counters["min_ms"] = Percentile(samples, 0.0);
        state.counters["max_ms"] = Percentile(samples, 1.0);
        double load[3] = {0, 0, 0};
        if (getloadavg(load, 3) == 3)
            state.counters["load1"] = load[0];
        previous.reset();
        CloseProgram(program);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

BENCHMARK(BM_WaylandCaptureLatency)
    ->ArgName("lines")
    ->Arg(100)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
