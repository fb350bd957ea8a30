// Costs of the platform services that run on the user-interface thread: the lock test that runs
// before a pad is loaded (it looks through every process's open files) and a durable settings
// write.
#include "Platform.FileLockLinux.h"
#include "Platform.SettingsStoreFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

fs::path MakeFolder() {
    char pattern[] = "/tmp/snipcase-bench-XXXXXX";
    return mkdtemp(pattern);
}

void BM_FileLockTestOfAFreeFile(benchmark::State& state) {
    const fs::path folder = MakeFolder();
    std::ofstream(folder / "pad.txt") << "text";
    WrenPlatform::TLinuxFileLockTest test;
    const std::u16string name = (folder / "pad.txt").u16string();
    for (auto _ : state)
        benchmark::DoNotOptimize(test.IsLocked(name));
    fs::remove_all(folder);
}
BENCHMARK(BM_FileLockTestOfAFreeFile)->Unit(benchmark::kMillisecond);

void BM_SettingsStoreWrite(benchmark::State& state) {
    const fs::path folder = MakeFolder();
    WrenPlatform::TFileSettingsStore store((folder / "Registry.ini").string());
    std::u16string value = u"a";
    for (auto _ : state) {
        value[0] = value[0] == u'a' ? u'b' : u'a'; // a change every time, so every write syncs
        store.WriteString(u"HKEY_CURRENT_USER\\Software\\Bench", u"Value", value);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_SettingsStoreWrite)->Unit(benchmark::kMillisecond);

} // namespace
