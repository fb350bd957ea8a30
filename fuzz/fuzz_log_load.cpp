// Loads arbitrary bytes as a log file, into a single-threaded and a multi-threaded log. A damaged
// file may only fail with the stream's errors; a file that loads must save and load again to the
// same lines.
#include "WrenCore.Encoding.h"
#include "WrenCore.LogRam.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace WrenCore;

namespace {

// An in-memory file reachable by path, so that the load goes through the real file stream.
class MemoryFile {
public:
    explicit MemoryFile(const char* name) : FHandle(memfd_create(name, MFD_CLOEXEC)) {
        if (FHandle < 0)
            std::abort();
        FPath = U16("/proc/self/fd/" + std::to_string(FHandle));
    }
    void Fill(const uint8_t* data, size_t size) const {
        if (ftruncate(FHandle, 0) != 0)
            std::abort();
        for (size_t done = 0; done < size;) {
            const ssize_t part =
                pwrite(FHandle, data + done, size - done, static_cast<off_t>(done));
            if (part <= 0)
                std::abort();
            done += static_cast<size_t>(part);
        }
    }
    const std::u16string& Path() const { return FPath; }

private:
    int FHandle;
    std::u16string FPath;
};

bool SameLines(const TRamLog& a, const TRamLog& b) {
    if (a.Lines().Count() != b.Lines().Count())
        return false;
    for (int i = 0; i < a.Lines().Count(); ++i) {
        const RLogLine& x = *a.Lines().Items(i);
        const RLogLine& y = *b.Lines().Items(i);
        const bool sameTime = x.Time == y.Time || (x.Time != x.Time && y.Time != y.Time);
        if (x.Msg != y.Msg || x.Level != y.Level || x.Indent != y.Indent || x.Bold != y.Bold ||
            !sameTime)
            return false;
    }
    return true;
}

void LoadInto(bool multiThreaded, const MemoryFile& input, const MemoryFile& copy) {
    TRamLog log(false, nullptr, multiThreaded);
    bool loaded = false;
    try {
        loaded = log.LoadFromFile(input.Path());
    } catch (const Exception&) {
        return; // the errors of a damaged file
    }
    if (!loaded)
        return;
    log.SaveToFile(copy.Path());
    TRamLog again(false, nullptr, false);
    if (!again.LoadFromFile(copy.Path()) || !SameLines(log, again))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const MemoryFile input("fuzz-log-input");
    static const MemoryFile copy("fuzz-log-copy");
    // Header reports go to a log of their own, as the application core's log would take them.
    static TRamLog reports(false, nullptr, false);
    static const bool sinkSet = [] {
        SetStreamErrorSink([](const std::u16string& message) {
            reports.AddError(message);
            if (reports.Lines().Count() > 1000)
                reports.Clear();
        });
        return true;
    }();
    (void)sinkSet;

    input.Fill(data, size);
    LoadInto(false, input, copy);
    LoadInto(true, input, copy);
    return 0;
}
