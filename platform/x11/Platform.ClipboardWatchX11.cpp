#include "Platform.ClipboardWatchX11.h"

#include "Platform.Clipboard.h"
#include "Platform.ClipboardSchedule.h"
#include "Platform.ClipboardText.h"
#include "Platform.ClipboardX11.h"
#include "Platform.ProgramIdentityX11.h"

#include <algorithm>
#include <chrono>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xfixes.h>

namespace WrenPlatform {

namespace {

using TClock = std::chrono::steady_clock;

// How long the thread sleeps between looks at its stop flag when nothing happens (the wake
// descriptor ends the sleep at once in any case).
constexpr std::chrono::milliseconds IdleWait{60000};

} // namespace

TX11ClipboardWatch::TX11ClipboardWatch(const char* displayName,
                                       std::function<bool(xcb_window_t)> IsOwnWindow,
                                       std::function<void()> Queued)
    : FIsOwnWindow(std::move(IsOwnWindow)), FQueued(std::move(Queued)) {
    auto reader = std::make_unique<TX11SelectionReader>(displayName);
    if (!reader->Valid() || !reader->WatchOwnerChanges())
        return;
    FWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    FRequest = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FWake < 0 || FRequest < 0)
        return;
    reader->SetInterruptDescriptor(FWake);
    // A read ends as soon as a newer owner change has arrived: that owner's text is gone.
    reader->SetAbandonCheck([this] { return FStopping.load() || FReader->OwnerChangePending(); });
    FReader = std::move(reader);
    FThread = std::thread([this] { Run(); });
}

TX11ClipboardWatch::~TX11ClipboardWatch() {
    FStopping.store(true);
    if (FWake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(FWake, &one, sizeof one);
    }
    if (FThread.joinable())
        FThread.join();
    if (FWake >= 0)
        ::close(FWake);
    if (FRequest >= 0)
        ::close(FRequest);
}

void TX11ClipboardWatch::RequestStartSnapshot() {
    FStartRequested.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(FRequest, &one, sizeof one);
}

void TX11ClipboardWatch::Run() {
    try {
        while (!FStopping.load()) {
            FReader->WaitForOwnerChange(IdleWait, FRequest);
            HandlePending();
            std::uint64_t count = 0;
            if (::read(FRequest, &count, sizeof count) > 0 && FStartRequested.exchange(false) &&
                !FStopping.load())
                TakeStartSnapshot();
        }
    } catch (const std::exception&) {
        // The connection to the X server is lost (the session ends), or memory ran out: the
        // clipboard goes back to being read when a change is handled.
    }
    FEnded.store(true);
}

void TX11ClipboardWatch::HandlePending() {
    while (!FStopping.load()) {
        const std::optional<ROwnerChange> change = FReader->TakeOwnerChange();
        if (!change)
            return;
        Handle(*change);
    }
}

void TX11ClipboardWatch::TakeStartSnapshot() {
    if (!FActive.load())
        return;
    // The answer to this question comes after every owner change the server told of before it:
    // those are handled first, and the present owner is the one found now.
    const xcb_window_t owner = FReader->Owner();
    FReader->RunEventsIn();
    HandlePending();
    RClipboardSnapshot snapshot;
    snapshot.AtStart = true;
    if (owner == XCB_NONE) {
        snapshot.Kind = RClipboardSnapshot::TKind::NoText;
        Queue(std::move(snapshot));
        return;
    }
    // The ownership last heard of is asked for by its time; another (a change still on its way)
    // by whoever holds the clipboard.
    ROwnerChange change;
    change.Subtype = XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER;
    change.Owner = owner;
    change.SelectionTimestamp = owner == FLastOwner ? FLastSelectionTimestamp : XCB_CURRENT_TIME;
    snapshot.Owner = owner;
    snapshot.SelectionTimestamp = change.SelectionTimestamp;
    if (FIsOwnWindow(owner)) {
        snapshot.Kind = RClipboardSnapshot::TKind::OwnContents;
        Queue(std::move(snapshot));
        return;
    }
    ReadOtherProgram(change, snapshot);
    Queue(std::move(snapshot));
}

void TX11ClipboardWatch::ReadOtherProgram(const ROwnerChange& Change,
                                          RClipboardSnapshot& Snapshot) {
    try {
        Snapshot.Program = ProgramOfWindow(FReader->Connection(), Change.Owner);
    } catch (const std::exception&) {
        // An owner that cannot be told stays unknown; its text is still read.
    }
    RClipboardSnapshot read = Read(Change);
    Snapshot.Kind = read.Kind;
    Snapshot.Text = std::move(read.Text);
    Snapshot.Reason = std::move(read.Reason);
    Snapshot.Formats = std::move(read.Formats);
    Snapshot.MarkData = std::move(read.MarkData);
}

void TX11ClipboardWatch::Handle(const ROwnerChange& Change) {
    if (Change.Subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) {
        // The owner's window or client went away and took the contents with it.
        FHandOver.OwnerGone(Change.Timestamp);
        FReader->Forget();
        return;
    }
    RClipboardSnapshot snapshot;
    if (Change.Owner == XCB_NONE || !FActive.load()) {
        // Emptied: nothing to capture, and nothing a later owner could hand over. Nobody
        // listening: nothing is read.
        FHandOver.Forget();
        if (!FActive.load())
            return;
        snapshot.Kind = RClipboardSnapshot::TKind::NoText;
        snapshot.Timestamp = Change.Timestamp;
        snapshot.SelectionTimestamp = Change.SelectionTimestamp;
        Queue(std::move(snapshot));
        return;
    }
    FLastOwner = Change.Owner;
    FLastSelectionTimestamp = Change.SelectionTimestamp;
    snapshot.Owner = Change.Owner;
    snapshot.Timestamp = Change.Timestamp;
    snapshot.SelectionTimestamp = Change.SelectionTimestamp;
    snapshot.Subtype = Change.Subtype;
    if (FIsOwnWindow(Change.Owner)) {
        snapshot.Kind = RClipboardSnapshot::TKind::OwnContents;
        FHandOver.Forget();
    } else {
        ReadOtherProgram(Change, snapshot);
        if (snapshot.Kind == RClipboardSnapshot::TKind::Text) {
            if (FHandOver.Taken(Change.Timestamp, snapshot.Text))
                snapshot.Kind = RClipboardSnapshot::TKind::HandOver;
        } else {
            FHandOver.Forget();
        }
    }
    Queue(std::move(snapshot));
}

void TX11ClipboardWatch::Queue(RClipboardSnapshot Snapshot) {
    FQueue.Push(std::move(Snapshot));
    // One call on its way is enough however many snapshots follow it.
    if (!FCallPending.exchange(true) && FQueued)
        FQueued();
}

RClipboardSnapshot TX11ClipboardWatch::Read(const ROwnerChange& Change) {
    RClipboardSnapshot snapshot;
    const auto start = TClock::now();
    TRetrySchedule schedule;
    // Every request names this ownership, and the text most owners offer is asked for at once,
    // beside the list of formats: one wait for the owner instead of two while the next copy may
    // be about to replace this one.
    FReader->PinOwnership(Change.Owner, Change.SelectionTimestamp);
    struct RUnpin {
        TX11SelectionReader& Reader;
        ~RUnpin() { Reader.PinOwnership(XCB_NONE, XCB_CURRENT_TIME); }
    } unpin{*FReader};
    FReader->AskAhead(TextFormatsByPreference[0]);
    for (;;) {
        if (FReader->OwnerChangePending() || FStopping.load()) {
            snapshot.Kind = RClipboardSnapshot::TKind::Missed;
            return snapshot;
        }
        try {
            // Each try gives the owner as long to answer as the wait that would follow it.
            ReadOnce(Change, schedule.Delay(), snapshot);
            return snapshot;
        } catch (const ESelectionReadAbandoned&) {
            snapshot = {};
            snapshot.Kind = RClipboardSnapshot::TKind::Missed;
            return snapshot;
        } catch (const EClipboardReadLimit& error) {
            snapshot = {};
            snapshot.Kind = RClipboardSnapshot::TKind::Failed;
            snapshot.Reason = error.Message();
            return snapshot;
        } catch (const EClipboardException& error) {
            snapshot = {};
            snapshot.Reason = error.Message();
        }
        // The wait between tries ends early when a newer owner arrives.
        if (FReader->WaitForOwnerChange(schedule.Delay()) || FStopping.load()) {
            snapshot.Kind = RClipboardSnapshot::TKind::Missed;
            return snapshot;
        }
        if (!schedule.Next(
                std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start))) {
            snapshot.Kind = RClipboardSnapshot::TKind::Failed;
            return snapshot;
        }
    }
}

void TX11ClipboardWatch::ReadOnce(const ROwnerChange& Change, std::chrono::milliseconds Timeout,
                                  RClipboardSnapshot& Snapshot) {
    const xcb_timestamp_t time = Change.SelectionTimestamp;
    auto targets = FReader->Targets(Timeout, time);
    // Every owner lists at least TARGETS: an empty answer comes from an owner that is not ready,
    // or from the server when a newer owner holds the clipboard.
    if (!targets || targets->empty())
        throw EClipboardException(u"the clipboard owner lists no formats");
    std::erase_if(*targets, [](const std::string& name) { return IsProtocolTarget(name); });
    Snapshot.Formats = *targets;
    if (!FormatsHoldText(Snapshot.Formats)) {
        Snapshot.Kind = RClipboardSnapshot::TKind::NoText;
        return;
    }
    for (const std::string& format : Snapshot.Formats)
        if (IsValueMarkFormat(format))
            if (auto data = FReader->Convert(format, Timeout, time))
                Snapshot.MarkData[format] = std::move(data->Bytes);
    for (const char* target : TextFormatsByPreference) {
        if (std::find(Snapshot.Formats.begin(), Snapshot.Formats.end(), target) ==
            Snapshot.Formats.end())
            continue;
        auto data = FReader->Convert(target, Timeout, time);
        if (!data)
            throw EClipboardException(u"the clipboard owner refused the text it offers");
        Snapshot.Text = ToProgramText(DecodeClipboardText(data->Type, data->Bytes));
        Snapshot.Kind = RClipboardSnapshot::TKind::Text;
        return;
    }
    // Text only in a form this program does not decode (text/plain;charset=latin1, say).
    Snapshot.Kind = RClipboardSnapshot::TKind::NoText;
}

} // namespace WrenPlatform
