// Arbitrary bytes as a category file, loaded as a pad, then more arbitrary bytes added at its end
// by another program: the load and the look at the disk that follows fail only with their own
// errors, and a file that only grew gives as its added text what a reload shows after the text
// loaded before.
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.PadFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace WrenCore;

namespace {

const std::string& ScratchFile() {
    static const std::string file = [] {
        char pattern[] = "/tmp/fuzz_pad_load-XXXXXX";
        if (!mkdtemp(pattern))
            abort();
        return std::string(pattern) + "/Main category.txt";
    }();
    return file;
}

void WriteFile(const std::string& path, std::string_view bytes, const char* mode) {
    FILE* file = fopen(path.c_str(), mode);
    if (!file)
        abort();
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        abort();
    fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte says where the bytes the pad loads end and the added ones begin.
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = bytes.size() * data[0] / 255;
    const std::string& path = ScratchFile();
    WriteFile(path, bytes.substr(0, split), "wb");
    TPadFile pad;
    std::optional<std::u16string> loaded;
    try {
        loaded = pad.Load(U16(path));
    } catch (const Exception&) {
        return 0;
    }
    if (!loaded)
        abort(); // the file is there
    WriteFile(path, bytes.substr(split), "ab");
    TPadFile::RDiskCheck check;
    try {
        check = pad.CheckDisk();
    } catch (const Exception&) {
        return 0;
    }
    if (split == bytes.size() && check.State != TPadFile::TDiskState::Same)
        abort(); // nothing was added
    if (check.State != TPadFile::TDiskState::Grown)
        return 0;
    TPadFile again;
    std::optional<std::u16string> reloaded;
    try {
        reloaded = again.Load(U16(path));
    } catch (const Exception&) {
        abort(); // it was just read whole
    }
    if (!reloaded || *reloaded != *loaded + check.Added)
        abort();
    return 0;
}
