// One capture into pads of 1,000 to 100,000 lines of 80 characters: the duplicate test (line
// mode and global mode), adding the line, and the save of the whole pad to a real file (UTF-8
// encoding, write, replace). The floor is the least a durable save can cost: the same bytes written
// to a temporary file, fsync, rename. A capture should cost at most 1.5 times the floor.
//
// Files go to a fresh folder under $TMPDIR (or /tmp): point it at the disk to measure.
#include "WrenCore.CapturePipeline.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.PadFile.h"
#include "WrenCore.PadText.h"
#include "WrenCore.TextFile.h"

#include "BenchPads.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using SnipcaseBench::BenchFolder;

std::u16string MakeLine(int number) {
    return SnipcaseBench::MakeLine16(number);
}

std::u16string MakePad(int lines) {
    return SnipcaseBench::MakePad16(lines);
}

// The window as the main window will be: the pad in a TPadText, the save through StringToFile,
// or through the pad's file as the program saves (an append and its sync when the pad only grew).
class BenchWindow : public WrenCore::ICaptureWindow {
public:
    bool WeakDupe = false;
    bool Save = true;
    WrenCore::TPadFile* PadFile = nullptr;
    WrenCore::TPadText Pad;
    std::u16string FileName = WrenCore::U16((BenchFolder() / "Main category.txt").string());

    WrenCore::RCaptureOptions CaptureOptions() const override {
        WrenCore::RCaptureOptions options; // trimmed; duplicates skipped, with a beep
        options.DuplicatesAnywhere = WeakDupe;
        return options;
    }
    const WrenCore::TPadText& PadModel() const override { return Pad; }
    void PadAddLine(std::u16string_view line) override { Pad.AddLine(line); }
    void SetStatusText(std::u16string_view) override {}
    void ErrorBeep() override {}
    void EmptyClipboard() override {}
    void actSaveExecute() override {
        if (PadFile)
            PadFile->Save(Pad.Spans(), true);
        else if (Save)
            WrenCore::StringToFile(FileName, Pad.Text(), true, WrenCore::bomIfNeeded);
    }
    std::chrono::year_month_day CurrentLocalDate() const override {
        return std::chrono::year{2024} / std::chrono::May / 31;
    }
};

// Each iteration captures a new text (no duplicate: the whole pad is scanned). The pad keeps its
// captures, as a real pad does, and is put back (untimed) once it has grown by 1%, so that every
// iteration sees nearly the same pad without the benchmark churning memory between captures.
void RunCapture(benchmark::State& state, bool weakDupe, bool save) {
    const int lines = static_cast<int>(state.range(0));
    const std::u16string original = MakePad(lines);
    BenchWindow window;
    window.WeakDupe = weakDupe;
    window.Save = save;
    window.Pad.SetText(original);
    WrenCore::TCapturePipeline pipeline(window, u"/");
    int serial = lines;
    // The first capture after SetText grows the pad's buffers once; a pad in use has done that.
    pipeline.ColectClipboardData(u"warm-up " + MakeLine(++serial));
    for (auto _ : state) {
        const int before = window.Pad.LineCount();
        pipeline.ColectClipboardData(u"capture " + MakeLine(++serial));
        if (window.Pad.LineCount() != before + 1) {
            state.SkipWithError("the capture was not added");
            break;
        }
        if (window.Pad.LineCount() > lines + lines / 100) {
            state.PauseTiming();
            window.Pad.SetText(original);
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(original.size()));
}

void BM_CaptureLineMode(benchmark::State& state) {
    RunCapture(state, false, true);
}
void BM_CaptureGlobalMode(benchmark::State& state) {
    RunCapture(state, true, true);
}
// The same captures without the save: what the pipeline itself costs (duplicate test, line).
void BM_CaptureLineModeNoSave(benchmark::State& state) {
    RunCapture(state, false, false);
}
void BM_CaptureGlobalModeNoSave(benchmark::State& state) {
    RunCapture(state, true, false);
}

void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0)
            throw std::runtime_error("write failed");
        done += static_cast<size_t>(n);
    }
}

// The floor: the pad's bytes, already encoded, to a temporary file, fsync, rename over the target.
// With FolderSync, also the fsync of the folder that makes the rename itself durable, as
// StringToFile does before it returns.
void RunSaveFloor(benchmark::State& state, bool folderSync) {
    const int lines = static_cast<int>(state.range(0)) + 1; // the pad after one capture
    const std::string bytes = WrenCore::Utf16ToUtf8(MakePad(lines));
    const std::string target = (BenchFolder() / "floor.txt").string();
    const std::string temporary = target + ".tmp";
    for (auto _ : state) {
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            state.SkipWithError("cannot create the temporary file");
            break;
        }
        WriteAll(fd, bytes);
        fsync(fd);
        close(fd);
        if (rename(temporary.c_str(), target.c_str()) != 0) {
            state.SkipWithError("rename failed");
            break;
        }
        if (folderSync) {
            const int folder = open(BenchFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            fsync(folder);
            close(folder);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_SaveFloor(benchmark::State& state) {
    RunSaveFloor(state, false);
}
void BM_SaveFloorWithFolderSync(benchmark::State& state) {
    RunSaveFloor(state, true);
}

// One copy of 10 MB captured into a pad of 100 lines, as one line or as lines of 80 characters,
// until it is on disk (appended and synced): what the pipeline, the model, the conversions and the
// save cost without the clipboard transfer and the window.
void BM_BigCopyCapture(benchmark::State& state, bool singleLine) {
    const std::size_t length = static_cast<std::size_t>(state.range(0));
    std::u16string big;
    for (int i = 0; big.size() < length; ++i)
        big.append(MakeLine(i)).append(singleLine ? u"" : u"\r\n");
    big.resize(length);
    const std::u16string fileName = WrenCore::U16((BenchFolder() / "big copy.txt").string());
    for (auto _ : state) {
        state.PauseTiming();
        WrenCore::StringToFile(fileName, MakePad(100), true, WrenCore::bomIfNeeded);
        BenchWindow window;
        WrenCore::TPadFile file;
        window.PadFile = &file;
        window.Pad.SetText(*file.Load(fileName));
        WrenCore::TCapturePipeline pipeline(window, u"/");
        state.ResumeTiming();
        pipeline.ColectClipboardData(big);
        benchmark::DoNotOptimize(window.Pad.LineCount());
    }
}
BENCHMARK_CAPTURE(BM_BigCopyCapture, single_line, true)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BigCopyCapture, lines, false)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#define PAD_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_SaveFloor) PAD_SIZES;
BENCHMARK(BM_SaveFloorWithFolderSync) PAD_SIZES;
BENCHMARK(BM_CaptureLineMode) PAD_SIZES;
BENCHMARK(BM_CaptureGlobalMode) PAD_SIZES;
BENCHMARK(BM_CaptureLineModeNoSave) PAD_SIZES->Arg(1000000);
BENCHMARK(BM_CaptureGlobalModeNoSave) PAD_SIZES->Arg(1000000);

} // namespace
