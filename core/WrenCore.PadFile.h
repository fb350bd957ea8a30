// The file a pad is saved to, and what the save path remembers of it: the file's identity as last
// read or written, how much of the pad is on disk, and whether the file's bytes are exactly what a
// full save of that text writes.
//
// The record is the file's identity (inode, size, modification time) and a digest of its bytes.
// A file whose identity still matches costs one stat to tell. One whose time or inode changed but
// whose size did not (touch, a tool rewriting the same bytes) is read and its digest decides; so
// is one whose time cannot tell, because it lies within a coarse file system's timestamp
// granularity (1 or 2 s: FAT, exFAT, some network shares) of the moment it was recorded.
//
// A save decides from that record alone:
// - the file is not what was last read or written (another program changed it): nothing is
//   written, and the caller decides whether to reload or to keep both (ChangedOnDisk);
// - the file is as recorded and the pad only grew at its end since (the caller says so): the new
//   text is appended and synced, when the bytes that gives are the bytes a full save would write;
// - otherwise the whole file is replaced, crash-safe, through StringToFile.
// A file that has gone since is written anew: nothing on disk is lost by that.
//
// After an append has reached the disk the path is asked again: a sync tool that renamed a new
// file over ours meanwhile (without our lock) would otherwise take the capture with the old file.
// The text is then appended to the file now at the path too, and the record no longer matches,
// so that the next save or check sees the other program's change.
#pragma once

#include "WrenCore.ContentDigest.h"
#include "WrenCore.SafeFile.h"
#include "WrenCore.TextSpans.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace WrenCore {

class TPadFile {
public:
    enum class TSaveResult { Appended, Replaced, ChangedOnDisk };

    // What CheckDisk found. Grown: the file holds exactly the recorded bytes and more after them;
    // Added is that text, decoded as a reload would, and the record now includes it (the caller
    // adds it at the pad's end). Changed: anything else (reload). Gone: there is no file.
    enum class TDiskState { Same, Grown, Changed, Gone };
    struct RDiskCheck {
        TDiskState State = TDiskState::Same;
        std::u16string Added;
    };

    // The outcome of merging a sync tool's conflict copy. Appended: Text was added at the file's
    // end (the caller adds it at the pad's end); Replaced: the file held only its header and is
    // now Text, the copy's; Nothing: the copy held nothing new; ChangedOnDisk: the file is not as
    // recorded, nothing was written and the copy stays (reload, then merge again).
    enum class TMergeState { Nothing, Appended, Replaced, ChangedOnDisk };
    struct RMergeResult {
        TMergeState State = TMergeState::Nothing;
        std::u16string Text;
        // The lines added (Appended) or the file's lines now (Replaced).
        std::size_t Lines = 0;
    };

    // The file saves go to; empty before the first Load or Retarget.
    const std::u16string& FileName() const noexcept { return FFileName; }
    const RFileIdentity& Record() const noexcept { return FRecord; }

    // Reads FileName whole and makes it the file saves go to, recording what was read. Empty
    // (and the record that no file is there) when it does not exist. Read failures raise as
    // StringFromFile's and leave everything as it was.
    std::optional<std::u16string> Load(std::u16string_view fileName);

    // Makes FileName the file saves go to without reading it: the first save replaces it whole
    // (or, when another program writes it first, reports ChangedOnDisk). NewFileMode: the
    // permission bits should a save create the file; 0 for NewPrivateFileMode(FileName).
    void Retarget(std::u16string_view fileName, unsigned newFileMode = 0);

    // Saves Text. GrownOnly: the pad holds nothing but the text last loaded or saved with captures
    // added at its end. Failures raise as StringToFile's; a failed append leaves the file as it
    // was and the record true. Text may come in two spans (the pad's text).
    TSaveResult Save(const RTextSpans& text, bool grownOnly);

    // Looks at the file after another program may have changed it (a folder watcher's event):
    // without a change only its identity is asked; a file that only grew at its end gives the
    // added text without decoding what was there. Read failures raise as StringFromFile's.
    RDiskCheck CheckDisk();

    // Merges the conflict copy CopyFile (see UnionMergeBytes) into the file: the copy's own lines
    // go through the same durable append as captures, or a full save when the file would need a
    // byte-order mark it does not have or is not UTF-8 at all (UTF-16 from an editor takes no
    // UTF-8 bytes); then the copy is removed. The record follows the file.
    // Failures raise as StringToFile's and leave the copy in place.
    RMergeResult MergeCopy(std::u16string_view copyFile);

    // Runs between an append's sync and the look at the path that follows (tests only).
    void SetAfterAppendHook(std::function<void()> hook) { FAfterAppend = std::move(hook); }

private:
    // How a reload decodes the bytes on record, so that text appended after them can be decoded
    // alike: with a UTF-8 mark; without one: all ASCII, well-formed UTF-8, or Windows-1252; or
    // anything else (UTF-16), which is never taken piecemeal.
    enum class TBytesKind { Utf8Bom, Ascii, Utf8, Ansi, Other };

    static TBytesKind KindOf(std::string_view bytes);
    void RecordBytes(const RFileIdentity& identity, std::string_view bytes);
    void AdoptIdentity(const RFileIdentity& identity);
    bool StillAsRecorded(const RFileIdentity& now);
    // Appends text under the lock if the file is as recorded, then checks that the path still
    // names the file written: WrittenAgain when a new file had taken its place and was given the
    // text too, Gone when none is there any more.
    enum class TAppendResult { Written, WrittenAgain, Gone, NotAsRecorded };
    TAppendResult AppendDurably(const RTextSpans& text);
    // PadForm: the pad shows Text unit for unit (no line break that it would show otherwise).
    void ReplaceWhole(const RTextSpans& text, bool padForm);

    std::u16string FFileName;
    RFileIdentity FRecord;
    TContentDigest FDigest;
    bool FDigestKnown = false;
    // The recorded time cannot tell a later write of the same size in place.
    bool FMayChangeUnseen = false;
    TBytesKind FKind = TBytesKind::Ascii;
    unsigned FNewFileMode = 0;
    std::function<void()> FAfterAppend;
    // Code units of the pad that the file holds, and whether they hold one above 127 (the file
    // then begins with a byte-order mark).
    std::size_t FSavedLength = 0;
    bool FSavedNonAscii = false;
    // The file's bytes are exactly what StringToFile writes for those units.
    bool FSavedForm = false;
};

// Merges the conflict copy CopyFile into FileName, which no pad holds: as TPadFile::MergeCopy on
// the file as it is now.
TPadFile::RMergeResult MergeCopyIntoFile(std::u16string_view fileName,
                                         std::u16string_view copyFile);

// The file that keeps a pad whose category file was changed by another program while the pad held
// edits of its own: "<category> (conflict YYYY-MM-DD HHMMSS).txt" beside CategoryFile, with " 2",
// " 3"... before ".txt" when that name is taken.
std::u16string ConflictFileName(std::u16string_view categoryFile, const std::tm& localTime);

// True when Bytes are exactly what StringToFile in mode bomIfNeeded writes for the text they
// decode to (UTF-8, the mark only for a non-ASCII text, every line break CR LF).
bool IsSavedForm(std::string_view bytes);

} // namespace WrenCore
