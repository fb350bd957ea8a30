// The file a pad is saved to, and what the save path remembers of it: the file's identity as last
// read or written, how much of the pad is on disk, and whether the file's bytes are exactly what a
// full save of that text writes.
//
// A save decides from that record alone:
// - the file is not what was last read or written (another program changed it): nothing is
//   written, and the caller decides whether to reload or to keep both (ChangedOnDisk);
// - the file is as recorded and the pad only grew at its end since (the caller says so): the new
//   text is appended and synced, when the bytes that gives are the bytes a full save would write;
// - otherwise the whole file is replaced, crash-safe, through StringToFile.
// A file that has gone since is written anew: nothing on disk is lost by that.
#pragma once

#include "WrenCore.SafeFile.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace WrenCore {

class TPadFile {
public:
    enum class TSaveResult { Appended, Replaced, ChangedOnDisk };

    // The file saves go to; empty before the first Load or Retarget.
    const std::u16string& FileName() const noexcept { return FFileName; }
    const RFileIdentity& Record() const noexcept { return FRecord; }

    // Reads FileName whole and makes it the file saves go to, recording what was read. Empty
    // (and the record that no file is there) when it does not exist. Read failures raise as
    // StringFromFile's and leave everything as it was.
    std::optional<std::u16string> Load(std::u16string_view fileName);

    // Makes FileName the file saves go to without reading it: the first save replaces it whole
    // (or, when another program writes it first, reports ChangedOnDisk).
    void Retarget(std::u16string_view fileName);

    // Saves Text. GrownOnly: the pad holds nothing but the text last loaded or saved with captures
    // added at its end. Failures raise as StringToFile's; a failed append leaves the file as it
    // was and the record true.
    TSaveResult Save(std::u16string_view text, bool grownOnly);

private:
    std::u16string FFileName;
    RFileIdentity FRecord;
    // Code units of the pad that the file holds, and whether they hold one above 127 (the file
    // then begins with a byte-order mark).
    std::size_t FSavedLength = 0;
    bool FSavedNonAscii = false;
    // The file's bytes are exactly what StringToFile writes for those units.
    bool FSavedForm = false;
};

// The file that keeps a pad whose category file was changed by another program while the pad held
// edits of its own: "<category> (conflict YYYY-MM-DD HHMMSS).txt" beside CategoryFile, with " 2",
// " 3"... before ".txt" when that name is taken.
std::u16string ConflictFileName(std::u16string_view categoryFile, const std::tm& localTime);

// True when Bytes are exactly what StringToFile in mode bomIfNeeded writes for the text they
// decode to (UTF-8, the mark only for a non-ASCII text, every line break CR LF).
bool IsSavedForm(std::string_view bytes);

} // namespace WrenCore
