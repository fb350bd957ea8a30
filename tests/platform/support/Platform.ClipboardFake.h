// A clipboard for tests: contents, failures and notifications under the test's control.
#pragma once

#include "Platform.Clipboard.h"

#include <map>

namespace WrenPlatform {

class TFakeClipboard : public IClipboard {
public:
    bool HasOwner() override { return Held; }
    std::vector<std::string> Formats(std::chrono::milliseconds answerTimeout) override;
    std::optional<std::string> FormatData(std::string_view format,
                                          std::chrono::milliseconds answerTimeout) override;
    bool HasText(std::chrono::milliseconds answerTimeout) override;
    std::u16string ReadText(std::chrono::milliseconds answerTimeout) override;
    // Stores the text as given (no line-break conversion) under "text/plain" and notifies.
    void WriteText(std::u16string_view text) override;
    void Empty() override;
    TChangeHandlerId AddChangeHandler(std::function<void()> handler) override;
    void RemoveChangeHandler(TChangeHandlerId id) override;
    RProgramIdentity OwnerProgram() override { return Program; }

    // Another program puts text (as "text/plain", UTF-8) or other formats on the clipboard;
    // both notify like a real change.
    void CopyText(std::u16string_view text);
    void CopyFormats(std::map<std::string, std::string> formats);
    // Runs the change handlers as the system would after a change.
    void NotifyChange();
    std::size_t HandlerCount() const { return FHandlers.Count(); }

    // Snapshots, as a clipboard with a reader of its own takes them. The first one queued turns
    // the fake into such a clipboard. QueueSnapshot only queues (snapshots taken while the
    // interface thread is busy); PushSnapshot queues and notifies. A snapshot of kind Text also
    // puts its text on the fake, held by the snapshot's Owner.
    void QueueSnapshot(RClipboardSnapshot snapshot);
    void PushSnapshot(RClipboardSnapshot snapshot);
    bool TakesSnapshots() const override { return FSnapshotMode; }
    std::vector<RClipboardSnapshot> TakeSnapshots() override;
    // Empties only when Snapshot.Owner is 0 or the owner that holds the fake now.
    void EmptyIfStillHeld(const RClipboardSnapshot& Snapshot) override;
    std::uint32_t CurrentOwner = 0;

    bool Held = false;
    // The program that holds the clipboard, as OwnerProgram gives it.
    RProgramIdentity Program;
    std::map<std::string, std::string> Data; // format name -> bytes

    // The next LockedReads reading calls (Formats, FormatData, HasText, ReadText) and the next
    // LockedWrites writes throw EClipboardException; a negative count locks them all.
    int LockedReads = 0;
    int LockedWrites = 0;
    // Runs at the start of every ReadText (to let time pass or throw another error).
    std::function<void()> BeforeRead;

    std::vector<std::chrono::milliseconds> ReadTimeouts; // of every ReadText call
    int WriteAttempts = 0;
    int Empties = 0;

private:
    void ThrowIfLocked(int& counter);
    TChangeHandlers FHandlers;
    bool FSnapshotMode = false;
    std::vector<RClipboardSnapshot> FSnapshots;
};

} // namespace WrenPlatform
