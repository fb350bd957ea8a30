// Arbitrary bytes as the settings store (Registry.ini): reading any value fails never, writing a
// value then reading it back from the written bytes gives the value exactly (any UTF-16 text, also
// unpaired surrogates and line breaks), and writing what was written changes nothing.
#include "Platform.SettingsDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace WrenPlatform;

namespace {

// Up to 32 UTF-16 units taken from the bytes from First on, two at a time.
std::u16string UnitsOf(std::string_view bytes, std::size_t first, std::size_t count) {
    bytes = bytes.substr(std::min(first, bytes.size()), count);
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size() && units.size() < 32; i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return units;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TSettingsDocument document(bytes);
    const std::u16string fixedKey = u"HKEY_CURRENT_USER\\Software\\Wren\\Snipcase";
    document.Read(fixedKey, u"Install path");
    document.Read(fixedKey, u"");

    // The key, the name and the value come from the end of the input, where the document's
    // own lines are least likely to be.
    const std::string_view tail = bytes.substr(size > 96 ? size - 96 : 0);
    const std::u16string key = u"HKEY_CURRENT_USER\\" + UnitsOf(tail, 0, 16);
    const std::u16string name = UnitsOf(tail, 16, 16);
    const std::u16string value = UnitsOf(tail, 32, std::string_view::npos);
    for (const std::u16string& path : {fixedKey, key}) {
        if (!IsUsableKeyPath(path))
            continue;
        TSettingsDocument edited(bytes);
        edited.Write(path, name, value);
        const std::string written = edited.Bytes();
        TSettingsDocument reread(written);
        const auto back = reread.Read(path, name);
        if (!back || *back != value)
            abort();
        if (reread.Write(path, name, value) || reread.Bytes() != written)
            abort();
    }
    return 0;
}
