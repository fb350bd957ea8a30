// What lets several machines that share the categories folder agree on which lines are captures:
// each machine keeps a journal of its own captures beside the category files (a file only its
// machine writes, so the sync tool never has two versions of it to choose from), and says in it
// which captures of every machine its files hold and which ones its user removed.
//
// A capture is guarded while some machine has not yet said that its files hold it, and the user
// has neither removed it nor edited around it. The category files carry no marks of ours: the
// journals alone say which lines are captures, and only for guarded ones.
//
// Reconciling a category file with the conflict copies a sync tool left and with the guarded
// captures gives every machine the same bytes from the same inputs, whatever order the copies
// reached it in:
// - the guarded captures are taken out of the file and of each copy, each as a whole block (its
//   text, separator and line breaks), looked for near the end, where captures are added;
// - what is left of a copy (lines edited by hand elsewhere, captures of a program without a
//   journal) adds its lines that the rest of the file lacks, except lines of removed captures;
// - the guarded captures follow, each once, ordered by capture time, machine and number.
// Without copies, a file that holds every guarded capture is left as it is (so a Sort or an edit
// keeps its order); one that lacks some is rebuilt the same way.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace WrenCore {

struct RCaptureRef {
    std::string Machine;
    std::uint64_t Seq = 0;
    auto operator<=>(const RCaptureRef&) const = default;
};

struct RJournalCapture {
    RCaptureRef Ref;
    // The capturing machine's clock, in milliseconds since the epoch.
    std::int64_t TimeMs = 0;
    // The category file's name, without its folder.
    std::u16string Category;
    // What the capture added to the pad: its lines, each ended by CR LF.
    std::u16string Block;
};

// One machine's journal as read from its file.
struct RJournal {
    std::string Machine;
    std::vector<RJournalCapture> Captures;
    // Per machine: every capture of it up to this number is in this machine's files (or was
    // removed or released here).
    std::map<std::string, std::uint64_t> Seen;
    // Captures this machine's user removed (deleted or changed their text) ...
    std::set<RCaptureRef> Removed;
    // ... or edited around (sorted, moved): their place is the user's.
    std::set<RCaptureRef> Released;
    // Runs of lines the user removed here that no capture known here accounted for: the capture
    // they belong to may be journalled by a machine whose journal has not arrived yet.
    struct RRemovedText {
        std::int64_t TimeMs = 0;
        std::u16string Category;
        std::u16string Text;
    };
    std::vector<RRemovedText> RemovedTexts;
    // The versions of category files this machine wrote (by TextDigest), each with the captures
    // it knew of then (per machine, the highest number): a machine that is given such a version
    // merges it once its journals know those captures too, so that a capture arriving in a file
    // ahead of its journal line is not taken for a line of no capture.
    std::map<std::string, std::map<std::string, std::uint64_t>> Wrote;
};

// How far two machines' clocks may disagree for a removal to still count as later than a capture.
constexpr std::int64_t JournalClockSlackMs = 2000;
// How far back captures of the same text as a guarded one are counted with it.
constexpr std::int64_t JournalEqualTextHorizonMs = 10 * 60 * 1000;

// The journal's lines, each ending in LF; texts are escaped, so that a line is one record.
std::string JournalCaptureLine(const RJournalCapture& capture);
std::string JournalSeenLine(const RCaptureRef& upTo);
std::string JournalRemovedLine(const RCaptureRef& capture);
std::string JournalReleasedLine(const RCaptureRef& capture);
std::string JournalRemovedTextLine(const RJournal::RRemovedText& removed);
std::string JournalWroteLine(std::string_view digest,
                             const std::map<std::string, std::uint64_t>& knows);

// The fingerprint of a category file's text that "wrote" lines name.
std::string TextDigest(std::u16string_view text);

// Per machine, the highest capture number the journals hold.
std::map<std::string, std::uint64_t> KnownCaptures(const std::vector<RJournal>& journals);

// Whether a version of a category file (the file or a copy) can be merged now: Ready when it is
// a first run's header alone, or a machine wrote it knowing only captures these journals know;
// Waiting when they do not know them yet; Unknown when no journal names it (a hand edit, a
// program without a journal, or a journal still on its way: the caller waits a while).
enum class TVersionState { Ready, Waiting, Unknown };
TVersionState VersionState(const std::vector<RJournal>& journals, std::u16string_view text);

// Reads a journal's bytes; lines it cannot read (damage, a last line cut short) are skipped.
RJournal ParseJournal(std::string_view machine, std::string_view bytes);

// True when the journal file found under this machine's ID holds lines that this machine's own
// record of it (kept outside the shared folder) does not: another installation writes under the
// same ID (a cloned home, a VM image, a restored backup). A synced file that lags behind the
// record (a sync index reset, an old backup) is no clone: it is written again from the record.
bool JournalWrittenElsewhere(std::string_view ownRecord, std::string_view synced);

// The captures of Category that some machine with a journal has not seen yet and that no user
// removed or released, ordered by time, machine and number. A removed text takes away guarded
// captures made before it whose blocks it holds, each once. Recent captures of the same text as
// a guarded one come with it (see JournalEqualTextHorizonMs).
std::vector<RJournalCapture> GuardedCaptures(const std::vector<RJournal>& journals,
                                             std::u16string_view category);

// The texts of Category that some user removed (removed captures' blocks and removed texts), so
// that a copy that still holds them does not bring them back.
std::vector<std::u16string> RemovedTexts(const std::vector<RJournal>& journals,
                                         std::u16string_view category);

struct RReconcile {
    // The file's new text, when it must change (lines end in CR LF).
    std::optional<std::u16string> Text;
    // Guarded captures that the file lacked and that are back.
    std::size_t Restored = 0;
    // Lines of the copies added outside the guarded captures.
    std::size_t CopyLines = 0;
};

RReconcile ReconcileCategory(std::u16string_view file, const std::vector<std::u16string>& copies,
                             const std::vector<RJournalCapture>& guarded,
                             const std::vector<std::u16string>& removed);

// What a save of the pad (Before the file, After the pad) says to the other machines: the known
// captures it leaves out are removed; the runs of other lines it leaves out are removed texts;
// the guarded captures it keeps are released when it moved lines (an edit, not only captures
// added at the end).
struct REditRecord {
    std::vector<RCaptureRef> Removed;
    std::vector<RCaptureRef> Released;
    std::vector<std::u16string> RemovedTexts;
};
REditRecord RecordEdit(std::u16string_view before, std::u16string_view after,
                       const std::vector<RJournalCapture>& known,
                       const std::vector<RJournalCapture>& guarded);

} // namespace WrenCore
