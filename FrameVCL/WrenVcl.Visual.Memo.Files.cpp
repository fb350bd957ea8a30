// Loading files into the memo and saving its lines.
#include "WrenVcl.Visual.Memo.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"
#include "WrenCore.SafeFile.h"
#include "WrenCore.TextFile.h"
#include "WrenVcl.Common.IO.h"

#include <filesystem>
#include <system_error>

namespace WrenVcl {

namespace {

bool IsExistingFile(const std::u16string& fileName) {
    const auto path = WrenCore::ToSystemPath(fileName);
    std::error_code error;
    return path && !path->empty() && std::filesystem::is_regular_file(*path, error);
}

// The encoding a file's bytes are in, as the line list reads them: a byte-order mark decides;
// without one, text that is well-formed UTF-8 and not plain ASCII is UTF-8, the rest ANSI.
TMemoFileEncoding DetectEncoding(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return TMemoFileEncoding::Utf8Bom;
    if (bytes.starts_with("\xFF\xFE"))
        return TMemoFileEncoding::Utf16LE;
    if (bytes.starts_with("\xFE\xFF"))
        return TMemoFileEncoding::Utf16BE;
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    return !ascii && WrenCore::IsWellFormedUtf8(bytes) ? TMemoFileEncoding::Utf8
                                                       : TMemoFileEncoding::Ansi;
}

WrenCore::TTextEncoding DecoderOf(TMemoFileEncoding encoding) {
    switch (encoding) {
    case TMemoFileEncoding::Utf8:
    case TMemoFileEncoding::Utf8Bom:
        return WrenCore::TTextEncoding::Utf8;
    case TMemoFileEncoding::Utf16LE:
        return WrenCore::TTextEncoding::Utf16LE;
    case TMemoFileEncoding::Utf16BE:
        return WrenCore::TTextEncoding::Utf16BE;
    case TMemoFileEncoding::Ansi:
        break;
    }
    return WrenCore::TTextEncoding::Windows1252;
}

std::string Encode(std::u16string_view text, TMemoFileEncoding encoding) {
    switch (encoding) {
    case TMemoFileEncoding::Utf8:
        return WrenCore::Utf16ToUtf8(text);
    case TMemoFileEncoding::Utf8Bom:
        return "\xEF\xBB\xBF" + WrenCore::Utf16ToUtf8(text);
    case TMemoFileEncoding::Utf16LE:
        return "\xFF\xFE" + WrenCore::Utf16ToUtf16LE(text);
    case TMemoFileEncoding::Utf16BE:
        return "\xFE\xFF" + WrenCore::Utf16ToUtf16BE(text);
    case TMemoFileEncoding::Ansi:
        break;
    }
    std::string ansi = WrenCore::Utf16ToWindows1252(text);
    // A character the code page lacks would be lost: such a text is written as marked UTF-8,
    // which reads back the same.
    if (WrenCore::Windows1252ToUtf16(ansi) != text)
        return Encode(text, TMemoFileEncoding::Utf8Bom);
    return ansi;
}

} // namespace

bool TTesselMemo::LoadFromFile(const std::u16string& fileName) {
    if (!IsExistingFile(fileName))
        return false;
    try {
        if (FileIsLockedR(fileName))
            return false;
    } catch (const WrenCore::EFileError&) {
        return false; // gone since it was looked at
    }
    SetText(WrenCore::StringFromFile(fileName));
    return true;
}

void TMemoLines::LoadFromFile(const std::u16string& fileName) {
    const std::string bytes = WrenCore::ReadFileBytes(fileName);
    const TMemoFileEncoding encoding = DetectEncoding(bytes);
    FMemo.SetText(WrenCore::DecodeTextBytes(bytes, DecoderOf(encoding)));
    FEncoding = encoding;
}

void TMemoLines::SaveToFile(const std::u16string& fileName, unsigned newFileMode) const {
    std::u16string text;
    text.reserve(FMemo.Model().Length() + 2);
    for (int i = 0; i < Count(); ++i)
        text.append((*this)[i]).append(u"\r\n");
    const std::string bytes = Encode(text, FEncoding);
    try {
        WrenCore::ReplaceFileBytes(fileName, bytes, newFileMode);
    } catch (const WrenCore::EInOutError& error) {
        throw WrenCore::EFileError(u"Cannot create file \"" + fileName + u"\". " + error.Message(),
                                   error.Code());
    }
}

} // namespace WrenVcl
