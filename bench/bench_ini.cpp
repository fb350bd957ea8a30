// The INI engine's costs: saving a form's worth of keys (one crash-safe file replace), reading one
// key (a look at the file, then a lookup), and parsing a typical settings file.
#include "WrenCore.Encoding.h"
#include "WrenCore.INIFile.h"
#include "WrenCore.IniDocument.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace WrenCore;

namespace {

struct ScratchIni {
    std::string folder;
    std::u16string file;
    ScratchIni() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench_ini-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        file = Utf8ToUtf16(folder + "/Bench.ini");
    }
    ~ScratchIni() { std::filesystem::remove_all(folder); }
};

std::u16string Key(int i) {
    return u"Control" + Utf8ToUtf16(std::to_string(i));
}

void FillSettings(const std::u16string& file, int keys) {
    TIniFileEx ini(u"MainForm", file);
    for (int i = 0; i < keys; ++i)
        ini.Write(Key(i), i);
    ini.WriteString(u"AppData Settings", u"Opacity", u"250");
}

// A main window saved with asFull writes about 60 keys, then frees the INI object.
void BM_IniSaveForm(benchmark::State& state) {
    ScratchIni scratch;
    FillSettings(scratch.file, 60);
    int round = 0;
    for (auto _ : state) {
        TIniFileEx ini(u"MainForm", scratch.file);
        for (int i = 0; i < 60; ++i)
            ini.Write(Key(i), i + round);
        ++round;
    }
}
BENCHMARK(BM_IniSaveForm)->Unit(benchmark::kMillisecond);

void BM_IniReadKey(benchmark::State& state) {
    ScratchIni scratch;
    FillSettings(scratch.file, 200);
    TIniFileEx ini(u"MainForm", scratch.file);
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.Read(u"control150", 0));
}
BENCHMARK(BM_IniReadKey);

void BM_IniParse(benchmark::State& state) {
    std::string text = "[MainForm]\r\n";
    for (int i = 0; i < 120; ++i)
        text += "Control" + std::to_string(i) + "=" + std::to_string(i * 37) + "\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(TIniDocument::Parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IniParse);

} // namespace
