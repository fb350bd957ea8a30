// Cost of saving a pad: StringToFile replacing a file, beside the floor of any crash-safe replace
// (write the same bytes to a new file, fsync, rename over the old one). Every capture pays this.
#include "WrenCore.Encoding.h"
#include "WrenCore.TextFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

// Each line is 78 copies of one letter plus CRLF, so exactly 80 units per line and the reserve is
// exact; the letter cycles a to z by line index, so 1000 lines give 80,000 char16_t.
std::u16string MakePad(size_t lines) {
    std::u16string text;
    text.reserve(lines * 80);
    for (size_t i = 0; i < lines; ++i) {
        text.append(78, u'a' + static_cast<char16_t>(i % 26));
        text.append(u"\r\n");
    }
    return text;
}

class BenchFolder {
public:
    BenchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "snipcase-bench-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX inside the string's own buffer, so pattern holds
        // the real folder name afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        // The trailing slash lets callers append a bare file name.
        FPath = pattern + "/";
    }
    ~BenchFolder() {
        // Errors are swallowed so the destructor never throws, even if the benchmark left files
        // behind.
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

void SyncFolderOf(const std::string& target) {
    const std::string folder = std::filesystem::path(target).parent_path().string();
    // A rename is recorded in the folder's entry, so fsync on the folder itself is what makes it
    // durable.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0 || close(fd) != 0)
        throw std::runtime_error("folder sync failed");
}

void BareReplace(const std::string& target, const std::string& bytes) {
    // The temporary is a sibling of the target, so the rename stays within one folder and replaces
    // the old file in one step.
    const std::string temp = target + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // One write call must take every byte; a short write counts as a failure.
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        fsync(fd) != 0 || close(fd) != 0 || rename(temp.c_str(), target.c_str()) != 0)
        throw std::runtime_error("bare replace failed");
}

void BM_StringToFileReplace(benchmark::State& state) {
    const std::u16string pad = MakePad(static_cast<size_t>(state.range(0)));
    BenchFolder folder;
    const std::u16string file = WrenCore::U16(folder.Path() + "pad.txt");
    for (auto _ : state)
        WrenCore::StringToFile(file, pad, true, WrenCore::bomIfNeeded);
    // Counts UTF-16 units of the pad, not bytes written to disk.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pad.size()));
}
// Real time, because most of each iteration waits on the disk rather than using the CPU.
BENCHMARK(BM_StringToFileReplace)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_FloorWriteSyncRename(benchmark::State& state) {
    const std::string bytes = WrenCore::U8(MakePad(static_cast<size_t>(state.range(0))));
    BenchFolder folder;
    const std::string file = folder.Path() + "pad.txt";
    for (auto _ : state)
        BareReplace(file, bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_FloorWriteSyncRename)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The floor plus the folder sync that makes the rename itself durable before the call returns.
void BM_FloorWithFolderSync(benchmark::State& state) {
    const std::string bytes = WrenCore::U8(MakePad(static_cast<size_t>(state.range(0))));
    BenchFolder folder;
    const std::string file = folder.Path() + "pad.txt";
    for (auto _ : state) {
        BareReplace(file, bytes);
        // Runs after the rename in every iteration, so each replace pays for one more fsync.
        SyncFolderOf(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_FloorWithFolderSync)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
