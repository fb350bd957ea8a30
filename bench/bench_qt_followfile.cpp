// How long a pad of N lines takes to show what another machine added to its category file, once
// the sync engine has put the new file in place: the folder watch's event, the wait for the burst
// to settle (the window's own delay), then the look at the file and the lines added to the pad,
// or a whole reload when the file changed otherwise. The sync engine's own delay (its watcher
// delay, 1 s in the tests, 10 s by default) comes before this and is reported by the end-to-end
// test of two machines.
//
// Counters: arrive_ms (from the rename to the pad holding the new line, through the real watch
// and the window's settle delay), settle_ms (that delay), grown_ms (CheckDisk and the lines
// added), reload_ms (a whole reload after a change in the middle).
#include "FormMain.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.PadFile.h"
#include "WrenVcl.Visual.Memo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::string Line80(int i) {
    std::string line(80, static_cast<char>('a' + i % 26));
    const std::string number = std::to_string(i);
    line.replace(0, number.size(), number);
    return line;
}

// What a sync engine does: the new content in a temporary file renamed over the old one.
void ReplaceByRename(const std::filesystem::path& file, const std::string& bytes) {
    const std::filesystem::path temporary = file.parent_path() / ".syncthing.pad.txt.tmp";
    std::ofstream(temporary, std::ios::binary) << bytes;
    std::filesystem::rename(temporary, file);
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_FollowFile(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "bench_qt_followfile";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "pad.txt";
    const std::u16string fileName = WrenCore::Utf8ToUtf16(file.string());
    for (auto _ : state) {
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(lines) * 82 + 100);
        for (int i = 0; i < lines; ++i)
            bytes.append(Line80(i)).append("\r\n");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

        auto memo = std::make_unique<WrenVcl::TTesselMemo>();
        memo->resize(800, 600);
        memo->show();
        WrenCore::TPadFile padFile;
        memo->SetText(std::move(*padFile.Load(fileName)));
        memo->ScrollAtEnd();
        QApplication::processEvents();

        // The window's way: a watch on the folder, the settle delay, then the look at the file.
        QFileSystemWatcher watcher;
        watcher.addPath(QString::fromStdString(folder.string()));
        QTimer settle;
        settle.setSingleShot(true);
        settle.setInterval(Snipcase::TMainForm::CategoryFolderSettleMs);
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &settle,
                         qOverload<>(&QTimer::start));
        double grownMs = 0;
        bool arrived = false;
        QObject::connect(&settle, &QTimer::timeout, [&] {
            const auto started = Clock::now();
            const WrenCore::TPadFile::RDiskCheck check = padFile.CheckDisk();
            if (check.State == WrenCore::TPadFile::TDiskState::Grown) {
                memo->Lines().Add(
                    std::u16string_view(check.Added).substr(0, check.Added.size() - 2));
                memo->ScrollAtEnd();
            }
            grownMs = MsSince(started);
            arrived = true;
        });

        bytes.append("from the other machine\r\n");
        const auto renamed = Clock::now();
        ReplaceByRename(file, bytes);
        QElapsedTimer limit;
        limit.start();
        while (!arrived && limit.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        state.counters["arrive_ms"] = MsSince(renamed);
        state.counters["settle_ms"] = Snipcase::TMainForm::CategoryFolderSettleMs;
        state.counters["grown_ms"] = grownMs;
        if (!arrived || memo->LineCount() != lines + 1)
            state.SkipWithError("the added line did not reach the pad");

        // A change in the middle: the whole file is read and shown again.
        bytes.replace(0, 5, "XXXXX");
        ReplaceByRename(file, bytes);
        const auto reloadStarted = Clock::now();
        if (padFile.CheckDisk().State == WrenCore::TPadFile::TDiskState::Changed) {
            memo->SetText(std::move(*padFile.Load(fileName)));
            memo->ScrollAtEnd();
        }
        QApplication::processEvents();
        state.counters["reload_ms"] = MsSince(reloadStarted);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FollowFile)->Arg(100)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
