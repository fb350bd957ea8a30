#include "WrenCore.PadFile.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.HugePages.h"
#include "WrenCore.IO.h"
#include "WrenCore.PrivateFile.h"
#include "WrenCore.TextFile.h"

#include "WrenCore.Errors.h"
#include "WrenCore.SyncConflicts.h"
#include "WrenCore.UnionMerge.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
template <class Char> bool OnlyCrLfBreaks(std::basic_string_view<Char> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return false;
    }
    return true;
}

// Eight bytes at a time: a long pad is mostly ASCII.
bool AnyNonAsciiByte(std::string_view bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ULL)
            return true;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) > 127)
            return true;
    return false;
}

// File systems that keep whole seconds (FAT keeps two) show a time without nanoseconds; there a
// write of the same size in place later in the same tick leaves the identity as it was.
constexpr std::int64_t CoarseGranularitySeconds = 2;

bool TimeMayHideChange(const RFileIdentity& identity) {
    if (identity.MTimeNsec != 0)
        return false;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) < identity.MTimeSec + CoarseGranularitySeconds;
}

bool EndsWithLineBreak(std::u16string_view fileName) {
    const auto path = ToSystemPath(fileName);
    if (!path)
        return true;
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return true;
    struct stat info {};
    char last = '\n';
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        ::pread(fd, &last, 1, info.st_size - 1) != 1)
        last = '\n';
    ::close(fd);
    return last == '\n' || last == '\r' || info.st_size == 0;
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
    FNewFileMode = 0;
    FRecord = identity;
    FSavedLength = 0;
    FSavedNonAscii = false;
    FSavedForm = false;
    FDigestKnown = false;
    FMayChangeUnseen = false;
    if (!identity.Exists)
        return std::nullopt;
    bool savedForm = false;
    std::u16string text = DecodePadBytes(bytes, savedForm);
    FSavedForm = savedForm;
    FSavedLength = text.size();
    FSavedNonAscii = bytes.starts_with(Utf8Bom);
    RecordBytes(identity, bytes);
    return text;
}

void TPadFile::Retarget(std::u16string_view fileName, unsigned newFileMode) {
    FFileName = fileName;
    FNewFileMode = newFileMode;
    FRecord = FileIdentityOf(fileName);
    FSavedLength = 0;
    FSavedNonAscii = false;
    FSavedForm = false;
    FDigestKnown = false;
    FMayChangeUnseen = false;
}

TPadFile::TBytesKind TPadFile::KindOf(std::string_view bytes) {
    if (bytes.starts_with(Utf8Bom))
        return TBytesKind::Utf8Bom;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return TBytesKind::Other;
    if (!AnyNonAsciiByte(bytes))
        return TBytesKind::Ascii;
    return IsWellFormedUtf8(bytes) ? TBytesKind::Utf8 : TBytesKind::Ansi;
}

void TPadFile::RecordBytes(const RFileIdentity& identity, std::string_view bytes) {
    FDigest = TContentDigest::Of(bytes);
    FDigestKnown = identity.Exists && identity.Size == bytes.size();
    FKind = KindOf(bytes);
    AdoptIdentity(identity);
}

void TPadFile::AdoptIdentity(const RFileIdentity& identity) {
    FRecord = identity;
    FMayChangeUnseen = identity.Exists && TimeMayHideChange(identity);
}

bool TPadFile::StillAsRecorded(const RFileIdentity& now) {
    if (now == FRecord && (!FMayChangeUnseen || !FDigestKnown))
        return true;
    if (!now.Exists || !FRecord.Exists || now.Size != FRecord.Size || !FDigestKnown)
        return false;
    // Same size, but another time or inode, or a time that cannot tell: the bytes decide.
    RFileIdentity read;
    std::string bytes;
    try {
        bytes = ReadFileBytes(FFileName, &read);
    } catch (const Exception&) {
        return false; // the save or reload that follows reports why
    }
    if (read.Size != bytes.size() || TContentDigest::Of(bytes) != FDigest)
        return false;
    AdoptIdentity(read);
    return true;
}

TPadFile::TAppendResult TPadFile::AppendDurably(const RTextSpans& text) {
    RFileIdentity cutBack;
    RFileIdentity after;
    try {
        after = AppendToFileIfUnchanged(FFileName, text, FRecord, &cutBack);
    } catch (...) {
        // Cut back to the recorded length by us: still the file we know.
        if (cutBack.Exists && cutBack.Inode == FRecord.Inode && cutBack.Device == FRecord.Device &&
            cutBack.Size == FRecord.Size)
            AdoptIdentity(cutBack);
        throw;
    }
    if (!after.Exists)
        return TAppendResult::NotAsRecorded; // changed between the look and the lock
    const std::string bytes = SpansToUtf8(text);
    FDigest.Add(bytes);
    if (FKind == TBytesKind::Ascii && AnyNonAsciiByte(bytes))
        FKind = TBytesKind::Utf8;
    AdoptIdentity(after);
    if (FAfterAppend)
        FAfterAppend();
    const RFileIdentity atPath = FileIdentityOf(FFileName);
    if (atPath.Exists && atPath.Device == after.Device && atPath.Inode == after.Inode)
        return TAppendResult::Written;
    // Another program put a new file at the path (a sync tool renames without our lock) or
    // removed it while we wrote: the text went with the old file. It goes into the file now at
    // the path, and the record matches no file, so that the next save or check reloads; a file
    // that has gone is written anew by the caller.
    FRecord.MTimeNsec = -1;
    FDigestKnown = false;
    FMayChangeUnseen = false;
    if (!atPath.Exists)
        return TAppendResult::Gone;
    std::u16string again = text.Joined();
    if (!EndsWithLineBreak(FFileName) && !again.starts_with(u"\r\n"))
        again.insert(0, u"\r\n");
    // Made private should it vanish too in the meantime.
    StringToFile(FFileName, again, false, bomNever, NewPrivateFileMode(FFileName));
    return TAppendResult::WrittenAgain;
}

void TPadFile::ReplaceWhole(const RTextSpans& text, bool padForm) {
    const std::string bytes = TextFileBytes(text, bomIfNeeded);
    const RFileIdentity written = BytesToFile(
        FFileName, bytes, FNewFileMode != 0 ? FNewFileMode : NewPrivateFileMode(FFileName));
    FSavedLength = text.size();
    // UTF-8 is longer than the code units exactly when one is above 127 (and the mark is there).
    FSavedNonAscii = bytes.size() != text.size();
    FSavedForm = padForm;
    RecordBytes(written, bytes);
}

TPadFile::TSaveResult TPadFile::Save(const RTextSpans& text, bool grownOnly) {
    const RFileIdentity now = FileIdentityOf(FFileName);
    if (now.Exists && !StillAsRecorded(now))
        return TSaveResult::ChangedOnDisk;
    if (grownOnly && FSavedForm && now.Exists && text.size() >= FSavedLength) {
        const RTextSpans added = text.substr(FSavedLength);
        if (added.empty())
            return TSaveResult::Appended;
        // The first non-ASCII character needs the mark at the file's start; a surrogate pair cut
        // by the last save would be encoded in two halves.
        const bool addsNonAscii = HasNonAsciiChars(added.First) || HasNonAsciiChars(added.Second);
        const bool splitsPair = FSavedLength > 0 && IsHighSurrogate(text[FSavedLength - 1]) &&
                                IsLowSurrogate(added.front());
        if ((FSavedNonAscii || !addsNonAscii) && !splitsPair) {
            const TAppendResult appended = AppendDurably(added);
            if (appended == TAppendResult::NotAsRecorded)
                return TSaveResult::ChangedOnDisk;
            if (appended == TAppendResult::Gone) {
                ReplaceWhole(text, true);
                return TSaveResult::Replaced;
            }
            FSavedLength = text.size();
            FSavedNonAscii = FSavedNonAscii || addsNonAscii;
            return TSaveResult::Appended;
        }
    }
    ReplaceWhole(text, true);
    return TSaveResult::Replaced;
}

TPadFile::RDiskCheck TPadFile::CheckDisk() {
    const RFileIdentity now = FileIdentityOf(FFileName);
    if (!now.Exists)
        return {FRecord.Exists ? TDiskState::Gone : TDiskState::Same, {}};
    if (!FRecord.Exists)
        return {TDiskState::Changed, {}};
    if (StillAsRecorded(now))
        return {TDiskState::Same, {}};
    if (!FDigestKnown || now.Size <= FRecord.Size || FKind == TBytesKind::Other)
        return {TDiskState::Changed, {}};
    RFileIdentity read;
    const std::string bytes = ReadFileBytes(FFileName, &read);
    const std::size_t oldSize = static_cast<std::size_t>(FRecord.Size);
    if (read.Size != bytes.size() || bytes.size() <= oldSize ||
        TContentDigest::Of(std::string_view(bytes).substr(0, oldSize)) != FDigest)
        return {TDiskState::Changed, {}};
    const std::string_view tail = std::string_view(bytes).substr(oldSize);
    // A line break cut in two would be two breaks in a pad that was given the first alone.
    if (oldSize > 0 && bytes[oldSize - 1] == '\r' && tail.front() == '\n')
        return {TDiskState::Changed, {}};
    // Decoded as a reload would decode the whole file; where the tail would change how the
    // recorded part decodes, only a reload is right.
    // Bytes taken for ANSI may have been the start of a UTF-8 character or of a mark that the
    // tail completes (another program's text written in two pieces): the whole decodes otherwise.
    if (FKind == TBytesKind::Ansi && KindOf(bytes) != TBytesKind::Ansi)
        return {TDiskState::Changed, {}};
    // After a mark the bytes are UTF-8 whatever they hold: a tail that begins inside a character
    // ends one the recorded part began.
    if (FKind == TBytesKind::Utf8Bom && (static_cast<unsigned char>(tail.front()) & 0xC0) == 0x80)
        return {TDiskState::Changed, {}};
    const bool tailAscii = !AnyNonAsciiByte(tail);
    const bool tailUtf8 = tailAscii || IsWellFormedUtf8(tail);
    TBytesKind kind = FKind;
    std::u16string added;
    if (oldSize == 0) {
        added = DecodeTextBytes(tail);
        kind = KindOf(tail);
    } else if (FKind == TBytesKind::Utf8Bom || (FKind != TBytesKind::Ansi && tailUtf8)) {
        added = Utf8ToUtf16(tail);
        if (FKind == TBytesKind::Ascii && !tailAscii)
            kind = TBytesKind::Utf8;
    } else if (FKind == TBytesKind::Ansi || FKind == TBytesKind::Ascii) {
        added = Windows1252ToUtf16(tail);
        kind = TBytesKind::Ansi;
    } else {
        return {TDiskState::Changed, {}};
    }
    FSavedForm = oldSize == 0 ? IsSavedForm(tail)
                              : FSavedForm && tailUtf8 && OnlyCrLfBreaks(tail) &&
                                    (tailAscii || FKind == TBytesKind::Utf8Bom);
    FSavedLength += added.size();
    FSavedNonAscii = kind == TBytesKind::Utf8Bom;
    FDigest.Add(tail);
    FKind = kind;
    AdoptIdentity(read);
    return {TDiskState::Grown, std::move(added)};
}

TPadFile::RMergeResult TPadFile::MergeCopy(std::u16string_view copyFile) {
    const std::string copy = ReadFileBytes(copyFile);
    RFileIdentity read;
    std::string bytes;
    if (FileIdentityOf(FFileName).Exists)
        bytes = ReadFileBytes(FFileName, &read);
    if (read.Exists != FRecord.Exists)
        return {TMergeState::ChangedOnDisk, {}, 0};
    if (read.Exists) {
        // A record without a digest (Retarget) trusts the identity; one with it, the bytes.
        if (read.Size != bytes.size())
            return {TMergeState::ChangedOnDisk, {}, 0};
        if (FDigestKnown) {
            if (read.Size != FRecord.Size || TContentDigest::Of(bytes) != FDigest)
                return {TMergeState::ChangedOnDisk, {}, 0};
            AdoptIdentity(read);
        } else {
            if (read != FRecord)
                return {TMergeState::ChangedOnDisk, {}, 0};
            // No pad shows this file (as after Retarget, a later save of one replaces it whole).
            RecordBytes(read, bytes);
        }
    }
    RUnionMerge merge = UnionMergeBytes(bytes, copy);
    RMergeResult result;
    if (merge.Replacement) {
        ReplaceWhole(*merge.Replacement, OnlyCrLfBreaks(std::u16string_view(*merge.Replacement)));
        const std::size_t lines = static_cast<std::size_t>(
            std::count(merge.Replacement->begin(), merge.Replacement->end(), u'\n'));
        result = {TMergeState::Replaced, std::move(*merge.Replacement), lines};
    } else if (!merge.Added.empty()) {
        // A file without a mark takes non-ASCII text only with one, and a UTF-16 file takes no
        // UTF-8 bytes at all: a full save, as for the pad.
        if (FKind == TBytesKind::Other ||
            (FKind != TBytesKind::Utf8Bom && HasNonAsciiChars(merge.Added))) {
            ReplaceWhole(DecodeTextBytes(bytes) + merge.Added, FSavedForm);
        } else {
            const TAppendResult appended = AppendDurably(merge.Added);
            if (appended == TAppendResult::NotAsRecorded)
                return {TMergeState::ChangedOnDisk, {}, 0};
            if (appended == TAppendResult::Gone) {
                ReplaceWhole(DecodeTextBytes(bytes) + merge.Added, FSavedForm);
            } else {
                FSavedLength += merge.Added.size();
                FSavedForm = FSavedForm && OnlyCrLfBreaks(std::u16string_view(merge.Added));
            }
        }
        result = {TMergeState::Appended, std::move(merge.Added), merge.AddedLines};
    }
    RemoveMergedCopy(copyFile);
    return result;
}

TPadFile::RMergeResult MergeCopyIntoFile(std::u16string_view fileName,
                                         std::u16string_view copyFile) {
    TPadFile file;
    TPadFile::RMergeResult result;
    // Another program may write the file between the look and the merge; it is looked at again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        file.Retarget(fileName);
        result = file.MergeCopy(copyFile);
        if (result.State != TPadFile::TMergeState::ChangedOnDisk)
            break;
    }
    return result;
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
