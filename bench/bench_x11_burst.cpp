// Copies at machine speed: the whole program on an X server while a script copies 1,000 distinct
// texts back to back with `xclip -selection clipboard`, each xclip started as soon as the one
// before has exited (the earlier one's server hands the clipboard over and ends). A text is on
// the clipboard only until the next copy, whatever the program is doing meanwhile.
//
// - BM_CopyBurst: copies (1,000 lines of 80 characters into a pad of 100 lines), then, once the
//   last one is on disk or 60 s have passed, what "Main category.txt" holds: captured (burst
//   lines found), duplicates (burst lines found more than once), in_order (1 when the captured
//   lines keep the order they were copied in), missed; burst_ms, how long the copying took, and
//   copy_interval_ms, the mean time from one copy to the next; settle_ms, from the last copy to
//   its line on disk.
//
// Run it through bench/run-burst-bench.sh (a release build, a private Xvfb). Needs DISPLAY and
// xclip; the program is $SNIPCASE_PROGRAM, else the one built with this benchmark.
#include "ChildProcess.h"
#include "FileTailWatch.h"
#include "PadLines.h"
#include "ProgramSandbox.h"
#include "ProgramUnderTest.h"
#include "WindowMapWatch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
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

constexpr int kBurstCopies = 1000;
constexpr milliseconds kTimeout{60000};

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::unique_ptr<ChildProcess> StartProgram(const ProgramSandbox& sandbox) {
    ChildProcess::Options options;
    options.Arguments = {ProgramPath()};
    options.Environment = sandbox.Environment(Display());
    options.OutputFile = sandbox.OutputFile().string();
    return std::make_unique<ChildProcess>(options);
}

void WaitForWindow(WindowMapWatch& watch, ChildProcess& program) {
    const auto deadline = Clock::now() + kTimeout;
    while (Clock::now() < deadline) {
        if (watch.WaitForWindowOf(program.Pid(), milliseconds(250)))
            return;
        if (program.Wait(milliseconds(0)))
            throw std::runtime_error("the program ended without a window");
    }
    throw std::runtime_error("no window appeared");
}

// Copies Text with xclip and returns once xclip has exited; its forked server stays in the
// returned process's group until another copy takes the clipboard.
std::unique_ptr<ChildProcess> Copy(const std::string& text) {
    ChildProcess::Options options;
    options.Arguments = {"xclip", "-selection", "clipboard"};
    options.PipeStdin = true;
    auto xclip = std::make_unique<ChildProcess>(options);
    xclip->WriteStdinAndClose(text);
    if (xclip->Wait(milliseconds(10000)) != 0)
        throw std::runtime_error("xclip failed; is it installed?");
    return xclip;
}

void BM_CopyBurst(benchmark::State& state) {
    if (Display().empty()) {
        state.SkipWithError("DISPLAY is not set; run bench/run-burst-bench.sh");
        return;
    }
    try {
        ProgramSandbox sandbox;
        // A first start makes the settings and the categories; the pad then holds 100 lines.
        {
            WindowMapWatch watch(Display());
            auto program = StartProgram(sandbox);
            WaitForWindow(watch, *program);
            const auto deadline = Clock::now() + kTimeout;
            while (!std::filesystem::exists(sandbox.MainCategoryFile()) && Clock::now() < deadline)
                std::this_thread::sleep_for(milliseconds(5));
            if (!program->Terminate(kTimeout))
                throw std::runtime_error("the program did not close when asked to");
        }
        WritePad(sandbox.MainCategoryFile(), 100);
        FileTailWatch pad(sandbox.MainCategoryFile());
        WindowMapWatch watch(Display());
        auto program = StartProgram(sandbox);
        WaitForWindow(watch, *program);
        std::deque<std::unique_ptr<ChildProcess>> servers;
        const std::string warmUp = MakeLine("warm-up", 0);
        servers.push_back(Copy(warmUp));
        if (!pad.WaitForTail(warmUp + "\r\n", kTimeout))
            throw std::runtime_error("the program did not capture the warm-up copy");

        std::vector<std::string> lines;
        for (int i = 0; i < kBurstCopies; ++i)
            lines.push_back(MakeLine("burst", i));
        Clock::time_point begin, end;
        for (auto _ : state) {
            begin = Clock::now();
            for (const std::string& line : lines) {
                servers.push_back(Copy(line));
                // Servers two copies back have handed over and ended; their groups can go.
                while (servers.size() > 2)
                    servers.pop_front();
            }
            end = Clock::now();
        }
        const auto settled = pad.WaitForTail(lines.back() + "\r\n", kTimeout);
        // Anything still on its way after the last line.
        std::this_thread::sleep_for(milliseconds(1000));

        std::map<std::string, int> position;
        for (int i = 0; i < kBurstCopies; ++i)
            position[lines[static_cast<std::size_t>(i)]] = i;
        std::map<int, int> seen;
        bool inOrder = true;
        int last = -1;
        std::istringstream text(ReadAll(sandbox.MainCategoryFile()));
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const auto found = position.find(line);
            if (found == position.end())
                continue;
            ++seen[found->second];
            if (found->second <= last)
                inOrder = false;
            last = found->second;
        }
        int duplicates = 0;
        for (const auto& [index, count] : seen)
            duplicates += count - 1;
        const auto ms = [](Clock::duration d) {
            return std::chrono::duration<double, std::milli>(d).count();
        };
        state.counters["captured"] = static_cast<double>(seen.size());
        state.counters["missed"] = kBurstCopies - static_cast<double>(seen.size());
        state.counters["duplicates"] = duplicates;
        state.counters["in_order"] = inOrder ? 1 : 0;
        state.counters["burst_ms"] = ms(end - begin);
        state.counters["copy_interval_ms"] = ms(end - begin) / kBurstCopies;
        state.counters["settle_ms"] = settled ? ms(*settled - end) : -1;
        double load[3] = {0, 0, 0};
        if (getloadavg(load, 3) == 3)
            state.counters["load1"] = load[0];
        servers.clear();
        if (!program->Terminate(kTimeout))
            throw std::runtime_error("the program did not close when asked to");
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

} // namespace

BENCHMARK(BM_CopyBurst)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
