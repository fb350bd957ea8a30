#include "WrenCore.PadFile.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.HugePages.h"
#include "WrenCore.IO.h"
#include "WrenCore.TextFile.h"

#include <cstdio>

namespace WrenCore {
namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LEBom = "\xFF\xFE";
constexpr std::string_view Utf16BEBom = "\xFE\xFF";

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Every CR is followed by LF and every LF follows a CR.
bool OnlyCrLfBreaks(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return false;
    }
    return true;
}

bool AnyNonAsciiByte(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) > 127)
            return true;
    return false;
}

// The text of a pad's file as DecodeTextBytes gives it, decoded straight into a buffer with room
// for the captures to come (the pad's model keeps it as it is), and whether the bytes are the
// saved form: both from one pass over the bytes for a file in UTF-8, as the program writes them.
std::u16string DecodePadBytes(std::string_view bytes, bool& savedForm) {
    const std::size_t room = bytes.size() / 32 + 256;
    std::u16string text;
    if (bytes.starts_with(Utf8Bom)) {
        const RUtf8Facts facts = Utf8ToUtf16Into(bytes.substr(Utf8Bom.size()), text, room);
        savedForm = facts.WellFormed && facts.NonAscii && facts.OnlyCrLfBreaks;
        return text;
    }
    if (!bytes.starts_with(Utf16LEBom) && !bytes.starts_with(Utf16BEBom)) {
        const RUtf8Facts facts = Utf8ToUtf16Into(bytes, text, room);
        if (facts.WellFormed) {
            savedForm = !facts.NonAscii && facts.OnlyCrLfBreaks;
            return text;
        }
    }
    // UTF-16, or Windows-1252 for bytes that are not UTF-8: never what a save writes.
    savedForm = false;
    text = DecodeTextBytes(bytes);
    ReserveOnHugePages(text, text.size() + room);
    return text;
}

} // namespace

bool IsSavedForm(std::string_view bytes) {
    const bool bom = bytes.starts_with(Utf8Bom);
    const std::string_view body = bom ? bytes.substr(Utf8Bom.size()) : bytes;
    // Well-formed UTF-8 decodes to code units that encode back to the same bytes; a UTF-16 mark
    // is not well-formed UTF-8.
    return IsWellFormedUtf8(body) && bom == AnyNonAsciiByte(body) && OnlyCrLfBreaks(body);
}

std::optional<std::u16string> TPadFile::Load(std::u16string_view fileName) {
    RFileIdentity identity;
    std::string bytes;
    if (FileIdentityOf(fileName).Exists) {
        bytes = ReadFileBytes(fileName, &identity);
    }
    FFileName = fileName;
    FRecord = identity;
    FSavedLength = 0;
    FSavedNonAscii = false;
    FSavedForm = false;
    if (!identity.Exists)
        return std::nullopt;
    bool savedForm = false;
    std::u16string text = DecodePadBytes(bytes, savedForm);
    FSavedForm = savedForm;
    FSavedLength = text.size();
    FSavedNonAscii = bytes.starts_with(Utf8Bom);
    return text;
}

void TPadFile::Retarget(std::u16string_view fileName) {
    FFileName = fileName;
    FRecord = FileIdentityOf(fileName);
    FSavedLength = 0;
    FSavedNonAscii = false;
    FSavedForm = false;
}

TPadFile::TSaveResult TPadFile::Save(std::u16string_view text, bool grownOnly) {
    const RFileIdentity now = FileIdentityOf(FFileName);
    if (now.Exists && now != FRecord)
        return TSaveResult::ChangedOnDisk;
    if (grownOnly && FSavedForm && now.Exists && text.size() >= FSavedLength) {
        const std::u16string_view added = text.substr(FSavedLength);
        if (added.empty())
            return TSaveResult::Appended;
        // The first non-ASCII character needs the mark at the file's start; a surrogate pair cut
        // by the last save would be encoded in two halves.
        const bool addsNonAscii = HasNonAsciiChars(added);
        const bool splitsPair = FSavedLength > 0 && IsHighSurrogate(text[FSavedLength - 1]) &&
                                IsLowSurrogate(added.front());
        if ((FSavedNonAscii || !addsNonAscii) && !splitsPair) {
            RFileIdentity cutBack;
            RFileIdentity after;
            try {
                after = AppendToFileIfUnchanged(FFileName, added, FRecord, &cutBack);
            } catch (...) {
                // Cut back to the recorded length by us: still the file we know.
                if (cutBack.Exists && cutBack.Inode == FRecord.Inode &&
                    cutBack.Device == FRecord.Device && cutBack.Size == FRecord.Size)
                    FRecord = cutBack;
                throw;
            }
            if (!after.Exists)
                return TSaveResult::ChangedOnDisk; // changed between the look and the lock
            FRecord = after;
            FSavedLength = text.size();
            FSavedNonAscii = FSavedNonAscii || addsNonAscii;
            return TSaveResult::Appended;
        }
    }
    FRecord = StringToFile(FFileName, text, true, bomIfNeeded);
    FSavedLength = text.size();
    // UTF-8 is longer than the code units exactly when one is above 127 (and the mark is there).
    FSavedNonAscii = FRecord.Size != text.size();
    FSavedForm = true;
    return TSaveResult::Replaced;
}

std::u16string ConflictFileName(std::u16string_view categoryFile, const std::tm& localTime) {
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, " (conflict %04d-%02d-%02d %02d%02d%02d)",
                  localTime.tm_year + 1900, localTime.tm_mon + 1, localTime.tm_mday,
                  localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
    const std::u16string stem =
        ExtractFolder(categoryFile, true) + FileNameWithoutExt(categoryFile) + Utf8ToUtf16(stamp);
    std::u16string name = stem + u".txt";
    for (int n = 2; FileIdentityOf(name).Exists; ++n)
        name = stem + u" " + Utf8ToUtf16(std::to_string(n)) + u".txt";
    return name;
}

} // namespace WrenCore
