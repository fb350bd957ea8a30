// The whole program as a user runs it: snipcase started on a real X server in a private home,
// text copied by another program (xclip), the pad saved to disk.
//
// - BM_CaptureLatency/<pad lines>: from the moment `xclip -selection clipboard`, fed a new
//   80-character line, has exited until that line ends "Main category.txt" on disk. The pad
//   (lines of 80 characters) is loaded at a normal start (the settings and categories of an
//   earlier run in place). Copies are 100 ms apart, as a person copies, and every copy is new, so
//   the duplicate test scans the whole pad. Reported: the median, 90th percentile, least and
//   most of the copies (milliseconds); the time column is their mean. Each copy is also split in
//   two, with the median of each part: xclip_median_ms, until the X server knows xclip as the
//   clipboard's owner (xclip sets it in a child that it forks as it exits), and
//   monitor_median_ms, from then until the line is saved: the program's own share.
//   Also per copy: wchar_per_copy_B, the bytes the program wrote (wchar of /proc/PID/io) divided
//   by the copies, beside line_B, the bytes of one captured line; and the program's VmRSS and
//   VmHWM after the copies. start_to_copy_ms: from spawning the program, with a new text already
//   on the clipboard, until that text is at the end of the file (load, monitoring, first save).
// - BM_BigCopy/<single_line|lines>: one copy of 10 MB (one line, or 125,000 lines of 80
//   characters) into a pad of 100 lines: big_copy_ms until it is on disk; then 10 ordinary
//   copies, with their median.
// - BM_StartUp/<first_start|normal_start>: from spawning the program to its main window being
// mapped on the
//   X server (MapNotify seen on the root window); first start: a fresh home each time; normal
//   start: the home of an earlier run. Median and spread as above.
// - BM_IdleMemory/<first_start|normal_start>: VmRSS (with its anonymous and file-backed parts),
// VmHWM and Pss
//   (smaps_rollup) of the program, in MiB, after it has been idle a few seconds with the default
//   settings (monitoring on).
// Every figure comes with the load average at its end, since the machine may be shared.
//
// Run it through bench/run-program-bench.sh, which builds the release program, starts a private
// Xvfb and a private session bus. Needs DISPLAY and xclip; the program is $SNIPCASE_PROGRAM,
// else the one built with this benchmark. $SNIPCASE_BENCH_IDLE_SECONDS sets the idle time (5).
#include "ChildProcess.h"
#include "ClipboardOwnerWatch.h"
#include "FileTailWatch.h"
#include "PadLines.h"
#include "ProgramSandbox.h"
#include "ProgramUnderTest.h"
#include "WindowMapWatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace SnipcaseBench;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kCopies = 50;
constexpr int kCopiesAfterBigCopy = 10;
constexpr int kStarts = 10;
constexpr milliseconds kCopyPause{100};
// Generous, for a loaded machine: these bound a failure, not a measurement.
constexpr milliseconds kStartTimeout{60000};
constexpr milliseconds kCaptureTimeout{60000};
constexpr milliseconds kCloseTimeout{60000};

std::string Tail(const std::filesystem::path& file, size_t bytes) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

// The program, started in Sandbox; ended by its destructor if the benchmark fails on the way.
std::unique_ptr<ChildProcess> StartProgram(const ProgramSandbox& sandbox) {
    ChildProcess::Options options;
    options.Arguments = {ProgramPath()};
    options.Environment = sandbox.Environment(Display());
    options.OutputFile = sandbox.OutputFile().string();
    return std::make_unique<ChildProcess>(options);
}

Clock::time_point WaitForWindow(WindowMapWatch& watch, ChildProcess& program,
                                const ProgramSandbox& sandbox) {
    const auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        // In slices, to notice a program that ends without a window; no event is lost between.
        if (const auto mapped = watch.WaitForWindowOf(program.Pid(), milliseconds(250)))
            return *mapped;
        if (const auto status = program.Wait(milliseconds(0)))
            throw std::runtime_error(
                "the program ended (status " + std::to_string(*status) +
                ") without a window; it wrote: " + Tail(sandbox.OutputFile(), 2000));
    }
    throw std::runtime_error("no window appeared; the program wrote: " +
                             Tail(sandbox.OutputFile(), 2000));
}

// Closes the program as a termination request does (it saves and exits).
void CloseProgram(std::unique_ptr<ChildProcess>& program) {
    const bool closed = program->Terminate(kCloseTimeout);
    program.reset();
    if (!closed)
        throw std::runtime_error("the program did not close when asked to");
}

// Puts Text on the clipboard with xclip; returns once xclip has exited (it leaves a child that
// serves the clipboard until another program takes it over, ended with the returned process).
std::unique_ptr<ChildProcess> CopyToClipboard(const std::string& text, Clock::time_point& exited) {
    ChildProcess::Options options;
    options.Arguments = {"xclip", "-selection", "clipboard"};
    options.PipeStdin = true;
    auto xclip = std::make_unique<ChildProcess>(options);
    xclip->WriteStdinAndClose(text);
    const auto status = xclip->Wait(milliseconds(10000));
    exited = Clock::now();
    if (status != 0)
        throw std::runtime_error("xclip failed; is it installed?");
    return xclip;
}

// A copy that the running program must capture before the run goes on.
std::unique_ptr<ChildProcess> CopyAndWaitForCapture(FileTailWatch& pad, const std::string& line) {
    Clock::time_point exited;
    auto xclip = CopyToClipboard(line, exited);
    if (!pad.WaitForTail(line + "\r\n", kCaptureTimeout))
        throw std::runtime_error("the program did not capture the copied text");
    return xclip;
}

// The window is shown before the categories are loaded: waits for the first category's file.
void WaitForPadFile(const ProgramSandbox& sandbox) {
    const auto deadline = Clock::now() + kStartTimeout;
    while (!std::filesystem::exists(sandbox.MainCategoryFile())) {
        if (Clock::now() > deadline)
            throw std::runtime_error("the program made no category file");
        std::this_thread::sleep_for(milliseconds(5));
    }
}

// A first start and close in Sandbox: the settings and the categories exist afterwards.
void RunFirstStart(const ProgramSandbox& sandbox) {
    WindowMapWatch watch(Display());
    auto program = StartProgram(sandbox);
    WaitForWindow(watch, *program, sandbox);
    WaitForPadFile(sandbox);
    FileTailWatch pad(sandbox.MainCategoryFile());
    auto xclip = CopyAndWaitForCapture(pad, MakeLine("first", 0));
    CloseProgram(program);
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The sample at Fraction of the sorted samples (nearest rank).
double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    const size_t index =
        static_cast<size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[index];
}

double Median(std::vector<double> samples) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t half = samples.size() / 2;
    return samples.size() % 2 ? samples[half] : (samples[half - 1] + samples[half]) / 2;
}

void ReportLoad(benchmark::State& state) {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) {
        state.counters["load1"] = load[0];
        state.counters["load5"] = load[1];
    }
}

void ReportSamples(benchmark::State& state, const std::vector<double>& samples) {
    if (samples.empty())
        return;
    state.counters["median_ms"] = Median(samples);
    state.counters["p90_ms"] = Percentile(samples, 0.9);
    state.counters["min_ms"] = Percentile(samples, 0.0);
    state.counters["max_ms"] = Percentile(samples, 1.0);
    ReportLoad(state);
}

template <class Body> void Guard(benchmark::State& state, Body body) {
    if (Display().empty()) {
        state.SkipWithError("DISPLAY is not set; run bench/run-program-bench.sh");
        return;
    }
    try {
        body();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// A "name: value" field of /proc/PID/io; negative when missing.
double ProcIo(int pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::strtod(line.c_str() + name.size() + 1, nullptr);
    return -1;
}

double ProcField(const std::string& file, const std::string& name);

void BM_CaptureLatency(benchmark::State& state) {
    Guard(state, [&] {
        const int lines = static_cast<int>(state.range(0));
        ProgramSandbox sandbox;
        RunFirstStart(sandbox);
        WritePad(sandbox.MainCategoryFile(), lines);

        FileTailWatch pad(sandbox.MainCategoryFile());
        // The first copy waits on the clipboard: monitoring captures it as it starts. Its arrival
        // also proves that the pad is loaded and monitoring is on.
        const std::string warmUp = MakeLine("warm-up", 0);
        Clock::time_point copied;
        auto previous = CopyToClipboard(warmUp, copied);
        WindowMapWatch watch(Display());
        const auto started = Clock::now();
        auto program = StartProgram(sandbox);
        WaitForWindow(watch, *program, sandbox);
        const auto firstSaved = pad.WaitForTail(warmUp + "\r\n", kStartTimeout);
        if (!firstSaved)
            throw std::runtime_error("the program did not capture the clipboard at its start");
        state.counters["start_to_copy_ms"] = Milliseconds(*firstSaved - started);

        ClipboardOwnerWatch owners(Display());
        const double wcharBefore = ProcIo(program->Pid(), "wchar");
        std::vector<double> samples, copierPart, monitorPart;
        int serial = 0;
        for (auto _ : state) {
            std::this_thread::sleep_for(kCopyPause);
            const std::string line = MakeLine("capture", ++serial);
            const unsigned previousOwner = owners.Owner();
            Clock::time_point exited;
            auto xclip = CopyToClipboard(line, exited);
            const auto owned = owners.WaitForOwnerOtherThan(previousOwner, kCaptureTimeout);
            const auto saved = pad.WaitForTail(line + "\r\n", kCaptureTimeout);
            if (!owned || !saved)
                throw std::runtime_error("a copy was not captured");
            samples.push_back(Milliseconds(*saved - exited));
            copierPart.push_back(Milliseconds(*owned - exited));
            monitorPart.push_back(Milliseconds(*saved - *owned));
            state.SetIterationTime(samples.back() / 1000);
            // The previous copy's server has already handed the clipboard over to this one.
            previous = std::move(xclip);
        }
        state.counters["xclip_median_ms"] = Median(copierPart);
        state.counters["monitor_median_ms"] = Median(monitorPart);
        state.counters["wchar_per_copy_B"] =
            (ProcIo(program->Pid(), "wchar") - wcharBefore) / static_cast<double>(serial);
        state.counters["line_B"] = kLineLength + 2;
        const std::string proc = "/proc/" + std::to_string(program->Pid());
        state.counters["VmRSS_MiB"] = ProcField(proc + "/status", "VmRSS");
        state.counters["VmHWM_MiB"] = ProcField(proc + "/status", "VmHWM");
        ReportSamples(state, samples);
        CloseProgram(program);
    });
}

void BM_BigCopy(benchmark::State& state, bool singleLine) {
    Guard(state, [&] {
        ProgramSandbox sandbox;
        RunFirstStart(sandbox);
        WritePad(sandbox.MainCategoryFile(), 100);
        WindowMapWatch watch(Display());
        auto program = StartProgram(sandbox);
        WaitForWindow(watch, *program, sandbox);
        FileTailWatch pad(sandbox.MainCategoryFile());
        auto previous = CopyAndWaitForCapture(pad, MakeLine("warm-up", 0));
        // 10 MB: one line of a repeated pattern, or 125,000 lines of 80 characters.
        std::string big;
        big.reserve(10u << 20);
        for (int i = 0; big.size() < (10u << 20); ++i)
            big += singleLine ? MakeLine("big", i) : MakeLine("big", i) + "\n";
        big.resize(10u << 20);
        big += " end of the big copy";
        std::vector<double> after;
        for (auto _ : state) {
            Clock::time_point exited;
            previous = CopyToClipboard(big, exited);
            const auto saved =
                pad.WaitForTail(big.substr(big.size() - 40) + "\r\n", kCaptureTimeout);
            if (!saved)
                throw std::runtime_error("the big copy was not captured");
            state.counters["big_copy_ms"] = Milliseconds(*saved - exited);
            state.SetIterationTime(Milliseconds(*saved - exited) / 1000);
            for (int copy = 0; copy < kCopiesAfterBigCopy; ++copy) {
                std::this_thread::sleep_for(kCopyPause);
                const std::string line = MakeLine("after", copy);
                Clock::time_point lineExited;
                previous = CopyToClipboard(line, lineExited);
                const auto lineSaved = pad.WaitForTail(line + "\r\n", kCaptureTimeout);
                if (!lineSaved)
                    throw std::runtime_error("a copy after the big one was not captured");
                after.push_back(Milliseconds(*lineSaved - lineExited));
            }
        }
        state.counters["after_median_ms"] = Median(after);
        const std::string proc = "/proc/" + std::to_string(program->Pid());
        state.counters["VmRSS_MiB"] = ProcField(proc + "/status", "VmRSS");
        ReportLoad(state);
        CloseProgram(program);
    });
}

void BM_StartUp(benchmark::State& state, bool firstStart) {
    Guard(state, [&] {
        auto sandbox = std::make_unique<ProgramSandbox>();
        // Untimed: a normal start needs an earlier run, and the first start of the benchmark
        // fills the shared caches.
        RunFirstStart(*sandbox);
        std::vector<double> samples;
        for (auto _ : state) {
            if (firstStart)
                sandbox = std::make_unique<ProgramSandbox>();
            WindowMapWatch watch(Display());
            const auto started = Clock::now();
            auto program = StartProgram(*sandbox);
            const auto mapped = WaitForWindow(watch, *program, *sandbox);
            samples.push_back(Milliseconds(mapped - started));
            state.SetIterationTime(samples.back() / 1000);
            CloseProgram(program);
        }
        ReportSamples(state, samples);
    });
}

// A "Name:   1234 kB" field of a /proc file, in MiB; negative when missing.
double ProcField(const std::string& file, const std::string& name) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + ":", 0) == 0)
            return std::strtod(line.c_str() + name.size() + 1, nullptr) / 1024;
    }
    return -1;
}

void BM_IdleMemory(benchmark::State& state, bool firstStart) {
    Guard(state, [&] {
        const char* idle = std::getenv("SNIPCASE_BENCH_IDLE_SECONDS");
        const int idleSeconds = idle ? std::atoi(idle) : 5;
        ProgramSandbox sandbox;
        if (!firstStart)
            RunFirstStart(sandbox);
        WindowMapWatch watch(Display());
        auto program = StartProgram(sandbox);
        WaitForWindow(watch, *program, sandbox);
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        const std::string proc = "/proc/" + std::to_string(program->Pid());
        for (auto _ : state) {
            state.counters["VmRSS_MiB"] = ProcField(proc + "/status", "VmRSS");
            state.counters["VmHWM_MiB"] = ProcField(proc + "/status", "VmHWM");
            state.counters["RssAnon_MiB"] = ProcField(proc + "/status", "RssAnon");
            state.counters["RssFile_MiB"] = ProcField(proc + "/status", "RssFile");
            state.counters["Pss_MiB"] = ProcField(proc + "/smaps_rollup", "Pss");
            state.counters["Pss_Anon_MiB"] = ProcField(proc + "/smaps_rollup", "Pss_Anon");
        }
        ReportLoad(state);
        CloseProgram(program);
    });
}

BENCHMARK(BM_CaptureLatency)
    ->ArgName("lines")
    ->Arg(100)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(kCopies)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigCopy, single_line, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigCopy, lines, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, first_start, true)
    ->Iterations(kStarts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, normal_start, false)
    ->Iterations(kStarts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleMemory, first_start, true)->Iterations(1);
BENCHMARK_CAPTURE(BM_IdleMemory, normal_start, false)->Iterations(1);

} // namespace
