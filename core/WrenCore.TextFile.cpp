#include "WrenCore.TextFile.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"
#include "WrenCore.SafeFile.h"

#include <algorithm>

namespace WrenCore {
namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LEBom = "\xFF\xFE";
constexpr std::string_view Utf16BEBom = "\xFE\xFF";

std::string_view WithoutPrefix(std::string_view bytes, std::string_view prefix) {
    return bytes.starts_with(prefix) ? bytes.substr(prefix.size()) : bytes;
}

bool WantsBom(TBomMode bom, std::u16string_view text) {
    return bom == bomAlways || (bom == bomIfNeeded && HasNonAsciiChars(text));
}

EFileError WritingError(std::u16string_view fileName, const std::u16string& reason, int code) {
    return EFileError(u"Error writing to file " + std::u16string(fileName) + u": " + reason, code);
}

} // namespace

bool HasNonAsciiChars(std::u16string_view Text) {
    return std::any_of(Text.begin(), Text.end(), [](char16_t c) { return c > 127; });
}

void StringToFile(std::u16string_view FileName, std::u16string_view Text, bool Overwrite,
                  TBomMode Bom) {
    // The folder comes first and its failures are not the file's: a missing folder part is a
    // programming error that ForceDirectories asserts on.
    ForceDirectories(ExtractFolder(FileName, true));
    try {
        if (Overwrite) {
            std::string bytes = Utf16ToUtf8(Text);
            if (WantsBom(Bom, Text))
                bytes.insert(0, Utf8Bom);
            ReplaceFileBytes(FileName, bytes);
        } else {
            AppendFileBytes(FileName, Utf16ToUtf8(Text));
        }
    } catch (const EInOutError& e) {
        throw WritingError(FileName, e.Message(), e.Code());
    } catch (const Exception& e) {
        throw WritingError(FileName, e.Message(), 0);
    } catch (const std::exception& e) {
        throw WritingError(FileName, Utf8ToUtf16(e.what()), 0);
    }
}

std::u16string StringFromFile(std::u16string_view FileName, std::optional<TTextEncoding> Encoding) {
    return DecodeTextBytes(ReadFileBytes(FileName), Encoding);
}

std::u16string DecodeTextBytes(std::string_view Bytes, std::optional<TTextEncoding> Encoding) {
    if (!Encoding) {
        if (Bytes.starts_with(Utf8Bom))
            return Utf8ToUtf16(Bytes.substr(Utf8Bom.size()));
        if (Bytes.starts_with(Utf16LEBom))
            return Utf16LEToUtf16(Bytes.substr(Utf16LEBom.size()));
        if (Bytes.starts_with(Utf16BEBom))
            return Utf16BEToUtf16(Bytes.substr(Utf16BEBom.size()));
        return IsWellFormedUtf8(Bytes) ? Utf8ToUtf16(Bytes) : Windows1252ToUtf16(Bytes);
    }
    switch (*Encoding) {
    case TTextEncoding::Utf8:
        return Utf8ToUtf16(WithoutPrefix(Bytes, Utf8Bom));
    case TTextEncoding::Utf16LE:
        return Utf16LEToUtf16(WithoutPrefix(Bytes, Utf16LEBom));
    case TTextEncoding::Utf16BE:
        return Utf16BEToUtf16(WithoutPrefix(Bytes, Utf16BEBom));
    case TTextEncoding::Windows1252:
        break;
    }
    return Windows1252ToUtf16(Bytes);
}

} // namespace WrenCore
