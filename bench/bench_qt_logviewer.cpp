// The log viewer on a full log: a new line arriving (the log's observer call, Populate) plus one
// paint, and a full re-index (another log or another verbosity) plus one paint, on logs of 100
// and of 1,000,000 lines. The paint renders the whole viewer into an image.
#include "WrenVcl.Common.LogViewer.h"

#include "WrenCore.LogRam.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

// A log of Lines lines over every level, kept for all the benchmarks that ask for its size.
WrenCore::TRamLog& FilledLog(int Lines) {
    static std::map<int, std::unique_ptr<WrenCore::TRamLog>> logs;
    auto& log = logs[Lines];
    if (!log) {
        log = std::make_unique<WrenCore::TRamLog>(false, nullptr, false);
        for (int i = 0; i < Lines; ++i)
            log->Lines().AddNewLine(u"A log line of an ordinary length, number " +
                                        std::u16string(1, u'0' + static_cast<char16_t>(i % 10)),
                                    static_cast<WrenCore::TLogVerbLvl>(i % 7), i % 11 == 0);
    }
    return *log;
}

struct TViewerOnLog {
    explicit TViewerOnLog(WrenCore::TRamLog& Log) : FLog(Log) {
        Viewer.resize(800, 600);
        Viewer.SetShowTime(true);
        Viewer.show();
        Viewer.AssignExternalRamLog(&FLog);
    }
    ~TViewerOnLog() { FLog.UnregisterLogObserver(); }
    void Paint() { Viewer.render(&Image); }

    WrenCore::TRamLog& FLog;
    WrenVcl::TLogViewer Viewer;
    QImage Image{800, 600, QImage::Format_RGB32};
};

void BM_NewLinePopulateAndPaint(benchmark::State& state) {
    WrenCore::TRamLog& log = FilledLog(static_cast<int>(state.range(0)));
    TViewerOnLog fixture(log);
    for (auto _ : state) {
        log.AddInfo(u"A new line"); // the log calls the viewer's Populate
        fixture.Paint();
    }
}
BENCHMARK(BM_NewLinePopulateAndPaint)
    ->Arg(100)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);

void BM_ReindexPopulateAndPaint(benchmark::State& state) {
    WrenCore::TRamLog& log = FilledLog(static_cast<int>(state.range(0)));
    TViewerOnLog fixture(log);
    for (auto _ : state) {
        fixture.Viewer.AssignExternalRamLog(&log); // rebuilds the filtered index, then Populate
        fixture.Paint();
    }
}
BENCHMARK(BM_ReindexPopulateAndPaint)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_PaintOnly(benchmark::State& state) {
    TViewerOnLog fixture(FilledLog(static_cast<int>(state.range(0))));
    for (auto _ : state)
        fixture.Paint();
}
BENCHMARK(BM_PaintOnly)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
