/*
 * Keeps clipboard contents in Data, a map from format name to bytes, all under the test's control.
 * Reads and writes pass through ThrowIfLocked, so a test can make a chosen number of them throw.
 * Every change ends in NotifyChange, which runs the handlers held by FHandlers. Queuing a snapshot
 * switches the fake into snapshot mode; TakeSnapshots drains that queue, and EmptyIfStillHeld
 * compares against CurrentOwner.
 */
#include "Platform.ClipboardFake.h"

#include "WrenCore.Encoding.h"

#include <utility>

namespace WrenPlatform {

// A counter of 0 lets the call through. A positive count drops by one and throws, so LockedReads =
// 2 fails two calls and then lets them pass. A negative count never reaches 0 and throws every
// time.
void TFakeClipboard::ThrowIfLocked(int& counter) {
    if (counter == 0)
        return;
    if (counter > 0)
        --counter;
    throw EClipboardException(u"the test holds the clipboard");
}

std::vector<std::string> TFakeClipboard::Formats(std::chrono::milliseconds) {
    ThrowIfLocked(LockedReads);
    std::vector<std::string> names;
    for (const auto& entry : Data)
        names.push_back(entry.first);
    return names;
}

std::optional<std::string> TFakeClipboard::FormatData(std::string_view format,
                                                      std::chrono::milliseconds) {
    ThrowIfLocked(LockedReads);
    if (auto found = Data.find(std::string(format)); found != Data.end())
        return found->second;
    return std::nullopt;
}

bool TFakeClipboard::HasText(std::chrono::milliseconds answerTimeout) {
    // HasText goes through Formats, so it uses up one locked read as well.
    return FormatsHoldText(Formats(answerTimeout));
}

std::u16string TFakeClipboard::ReadText(std::chrono::milliseconds answerTimeout) {
    // The timeout is recorded and BeforeRead runs before the lock check, so both happen even for a
    // call that then throws.
    ReadTimeouts.push_back(answerTimeout);
    if (BeforeRead)
        BeforeRead();
    ThrowIfLocked(LockedReads);
    auto found = Data.find("text/plain");
    if (found == Data.end())
        return {};
    std::u16string text = WrenCore::Utf8ToUtf16(found->second);
    // The text ends at the first NUL, so "ab\0c" reads as "ab". When there is no NUL, find returns
    // npos and the whole text is kept.
    return text.substr(0, text.find(u'\0'));
}

void TFakeClipboard::WriteText(std::u16string_view text) {
    // The attempt is counted before the lock check, so writes that throw are counted too.
    ++WriteAttempts;
    ThrowIfLocked(LockedWrites);
    CopyText(text);
}

void TFakeClipboard::Empty() {
    ++Empties;
    Held = false;
    Data.clear();
    Program = {};
    NotifyChange();
}

void TFakeClipboard::CopyText(std::u16string_view text) {
    CopyFormats({{"text/plain", WrenCore::Utf16ToUtf8(text)}});
}

void TFakeClipboard::CopyFormats(std::map<std::string, std::string> formats) {
    Held = true;
    Data = std::move(formats);
    NotifyChange();
}

TChangeHandlerId TFakeClipboard::AddChangeHandler(std::function<void()> handler) {
    return FHandlers.Add(std::move(handler));
}

void TFakeClipboard::RemoveChangeHandler(TChangeHandlerId id) {
    FHandlers.Remove(id);
}

void TFakeClipboard::NotifyChange() {
    FHandlers.Notify();
}

void TFakeClipboard::QueueSnapshot(RClipboardSnapshot snapshot) {
    FSnapshotMode = true;
    // Only a Text snapshot changes Data and CurrentOwner; snapshots of other kinds are just
    // queued.
    if (snapshot.Kind == RClipboardSnapshot::TKind::Text) {
        Held = true;
        Data = {{"text/plain", WrenCore::Utf16ToUtf8(snapshot.Text)}};
        CurrentOwner = snapshot.Owner;
    }
    FSnapshots.push_back(std::move(snapshot));
}

void TFakeClipboard::PushSnapshot(RClipboardSnapshot snapshot) {
    QueueSnapshot(std::move(snapshot));
    NotifyChange();
}

std::vector<RClipboardSnapshot> TFakeClipboard::TakeSnapshots() {
    // exchange hands over the queue and leaves it empty, so each snapshot is taken only once.
    return std::exchange(FSnapshots, {});
}

void TFakeClipboard::EmptyIfStillHeld(const RClipboardSnapshot& Snapshot) {
    // An Owner of 0 empties the clipboard whoever holds it now.
    if (Snapshot.Owner == 0 || Snapshot.Owner == CurrentOwner)
        Empty();
}

} // namespace WrenPlatform
