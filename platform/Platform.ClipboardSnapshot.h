// What the clipboard held when its owner changed, taken at once by a reader of its own so that
// a quick sequence of copies loses none: the interface thread may be busy (saving, beeping) for a
// while, and by the time it gets to a change a newer owner may hold the clipboard.
#pragma once

#include "Platform.ProgramIdentity.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace WrenPlatform {

struct RClipboardSnapshot {
    enum class TKind {
        // Nothing was taken: the clipboard is read when the snapshot is handled (clipboards
        // without a reader of their own, and this program's own contents).
        ReadNow,
        // This program owned the clipboard; the reader does not ask it (the interface thread
        // answers such requests, and may be waiting for the reader), the clipboard resolves it.
        OwnContents,
        Text,     // Text holds the text
        NoText,   // the owner offers no text (a picture, files)
        Failed,   // the owner did not answer within the retry schedule; Reason says why
        Missed,   // a newer owner took the clipboard before the text could be read
        HandOver, // a clipboard manager took over the last text when its owner went away
    };
    TKind Kind = TKind::ReadNow;
    std::u16string Text;
    std::u16string Reason;
    // The formats the owner listed, and the data of those that mark a content as secret by
    // their value ("x-kde-passwordManagerHint", ...), for the secret rule.
    std::vector<std::string> Formats;
    std::map<std::string, std::string> MarkData;
    // The ownership: its window, the server's time of the change and the time the owner gave
    // (X11); XFixes' reason for the change. Zero where unknown.
    std::uint32_t Owner = 0;
    std::uint32_t Timestamp = 0;
    std::uint32_t SelectionTimestamp = 0;
    std::uint8_t Subtype = 0;
    // The program behind the owner, found while the owner was surely still there.
    RProgramIdentity Program;
    // What the clipboard held when monitoring started (asked for with RequestStartSnapshot):
    // captured in its place among the copies, never written to the backup.
    bool AtStart = false;
};

// True for the formats whose data, not their mere presence, marks a content as secret.
bool IsValueMarkFormat(std::string_view format);

} // namespace WrenPlatform
