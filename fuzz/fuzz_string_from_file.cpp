// Feeds arbitrary file contents to the decoding behind StringFromFile: encoding detection, every
// byte-order mark and every forced encoding. A decoded text never has more code units than the
// file has bytes, and a file that is well-formed UTF-8 without a mark decodes as UTF-8.
#include "WrenCore.Encoding.h"
#include "WrenCore.TextFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

using namespace WrenCore;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<TTextEncoding> encodings[] = {
        std::nullopt, TTextEncoding::Utf8, TTextEncoding::Utf16LE, TTextEncoding::Utf16BE,
        TTextEncoding::Windows1252};
    for (const auto& encoding : encodings) {
        const std::u16string text = DecodeTextBytes(bytes, encoding);
        Check(text.size() <= bytes.size());
    }
    const std::u16string detected = DecodeTextBytes(bytes);
    const bool marked = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
                        bytes.starts_with("\xFE\xFF");
    if (!marked && IsWellFormedUtf8(bytes))
        Check(Utf16ToUtf8(detected) == bytes);
    if (!marked && !IsWellFormedUtf8(bytes))
        Check(detected.size() == bytes.size()); // Windows-1252: one character per byte
    return 0;
}
