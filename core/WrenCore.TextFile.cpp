/*
 * Writes text and bytes to files and reads files back as text. Every write runs inside
 * ReportingWriteErrors, which turns the lower layer's failures into one EFileError naming the
 * file. A replacing StringToFile builds its bytes with TextFileBytes and gives them to
 * ReplaceFileBytes, while an append sends plain UTF-8 to AppendFileBytes. Reads take the whole
 * file's bytes and pass them to DecodeTextBytes.
 */
#include "WrenCore.TextFile.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.HugePages.h"
#include "WrenCore.IO.h"
#include "WrenCore.SafeFile.h"

#include <algorithm>

namespace WrenCore {
namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LEBom = "\xFF\xFE";
constexpr std::string_view Utf16BEBom = "\xFE\xFF";

// Strips Prefix only when Bytes starts with it, so a decode with a named encoding also accepts a
// file without its mark.
std::string_view WithoutPrefix(std::string_view bytes, std::string_view prefix) {
    return bytes.starts_with(prefix) ? bytes.substr(prefix.size()) : bytes;
}

EFileError WritingError(std::u16string_view fileName, const std::u16string& reason, int code) {
    return EFileError(u"Error writing to file " + std::u16string(fileName) + u": " + reason, code);
}

// Runs a write and reports its failures as "Error writing to file <FileName>: <reason>".
template <class Write>
RFileIdentity ReportingWriteErrors(std::u16string_view fileName, Write write) {
    // The handlers are tried in order: an EInOutError keeps its own code, while any other
    // Exception and any standard exception report code 0, the latter with its what() text read as
    // UTF-8.
    try {
        return write();
    } catch (const EInOutError& e) {
        throw WritingError(fileName, e.Message(), e.Code());
    } catch (const Exception& e) {
        throw WritingError(fileName, e.Message(), 0);
    } catch (const std::exception& e) {
        throw WritingError(fileName, Utf8ToUtf16(e.what()), 0);
    }
}

} // namespace

bool HasNonAsciiChars(std::u16string_view Text) {
    // Blocks of units OR-ed together vectorise; every save of the pad asks this of the whole pad.
    constexpr size_t Block = 64;
    size_t i = 0;
    for (; i + Block <= Text.size(); i += Block) {
        // The OR of a block exceeds 127 exactly when some unit does, since such a unit sets a bit
        // worth 128 or more: 0x41 | 0xE9 is 0xE9, while 0x41 | 0x7A is 0x7B.
        char16_t any = 0;
        for (size_t k = 0; k < Block; ++k)
            any |= Text[i + k];
        if (any > 127)
            return true;
    }
    // The units that do not fill a whole block: for 100 units, 64 go through the blocks and 36
    // through this loop.
    for (; i < Text.size(); ++i)
        if (Text[i] > 127)
            return true;
    return false;
}

RFileIdentity StringToFile(std::u16string_view FileName, std::u16string_view Text, bool Overwrite,
                           TBomMode Bom, unsigned NewFileMode) {
    // The folder comes first and its failures are not the file's: a missing folder part is a
    // programming error that ForceDirectories asserts on.
    ForceDirectories(ExtractFolder(FileName, true));
    return ReportingWriteErrors(FileName, [&] {
        if (!Overwrite)
            return AppendFileBytes(FileName, Utf16ToUtf8(Text), NewFileMode);
        return ReplaceFileBytes(FileName, TextFileBytes(Text, Bom), NewFileMode);
    });
}

std::string TextFileBytes(const RTextSpans& Text, TBomMode Bom) {
    // Asked before encoding, so that the mark is in place before the text and a large pad is not
    // moved in memory once more.
    const bool wantBom =
        Bom == bomAlways ||
        (Bom == bomIfNeeded && (HasNonAsciiChars(Text.First) || HasNonAsciiChars(Text.Second)));
    std::string bytes;
    // One byte per code unit is exact for ASCII and only a lower bound otherwise: "é" is one unit
    // but two bytes, so non-ASCII text may still grow the string.
    ReserveOnHugePages(bytes, Text.size() + (wantBom ? Utf8Bom.size() : 0));
    if (wantBom)
        bytes.assign(Utf8Bom);
    // A surrogate pair cut at the gap comes as one piece, so AppendUtf8 never sees half a pair.
    ForEachWholePiece(Text, [&](std::u16string_view piece) { AppendUtf8(bytes, piece); });
    return bytes;
}

RFileIdentity BytesToFile(std::u16string_view FileName, std::string_view Bytes,
                          unsigned NewFileMode) {
    ForceDirectories(ExtractFolder(FileName, true));
    return ReportingWriteErrors(FileName,
                                [&] { return ReplaceFileBytes(FileName, Bytes, NewFileMode); });
}

RFileIdentity AppendToFileIfUnchanged(std::u16string_view FileName, const RTextSpans& Text,
                                      const RFileIdentity& Expected, RFileIdentity* AfterCutBack) {
    return ReportingWriteErrors(FileName, [&] {
        return AppendFileBytesIfUnchanged(FileName, SpansToUtf8(Text), Expected, AfterCutBack);
    });
}

std::u16string StringFromFile(std::u16string_view FileName, std::optional<TTextEncoding> Encoding,
                              RFileIdentity* Identity) {
    return DecodeTextBytes(ReadFileBytes(FileName, Identity), Encoding);
}

std::u16string DecodeTextBytes(std::string_view Bytes, std::optional<TTextEncoding> Encoding) {
    if (!Encoding) {
        if (Bytes.starts_with(Utf8Bom))
            return Utf8ToUtf16(Bytes.substr(Utf8Bom.size()));
        if (Bytes.starts_with(Utf16LEBom))
            return Utf16LEToUtf16(Bytes.substr(Utf16LEBom.size()));
        if (Bytes.starts_with(Utf16BEBom))
            return Utf16BEToUtf16(Bytes.substr(Utf16BEBom.size()));
        // With no mark, ASCII and other well-formed UTF-8 decode as UTF-8; a lone byte 0xE9 is not
        // well-formed, so such a file is read as Windows-1252.
        return IsWellFormedUtf8(Bytes) ? Utf8ToUtf16(Bytes) : Windows1252ToUtf16(Bytes);
    }
    switch (*Encoding) {
    case TTextEncoding::Utf8:
        // A named encoding strips only its own mark; any other leading bytes stay and are decoded
        // as text.
        return Utf8ToUtf16(WithoutPrefix(Bytes, Utf8Bom));
    case TTextEncoding::Utf16LE:
        return Utf16LEToUtf16(WithoutPrefix(Bytes, Utf16LEBom));
    case TTextEncoding::Utf16BE:
        return Utf16BEToUtf16(WithoutPrefix(Bytes, Utf16BEBom));
    case TTextEncoding::Windows1252:
        break;
    }
    // Windows-1252 has no mark to strip; its case breaks out to this return, which also takes any
    // value outside the enum.
    return Windows1252ToUtf16(Bytes);
}

} // namespace WrenCore
