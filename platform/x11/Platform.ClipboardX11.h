// Reads the X11 CLIPBOARD selection over a connection of its own, with a deadline on every
// answer the owner owes.
//
// Qt's clipboard waits up to 5 s for an owner that does not answer (three times over for a
// text) and then reports an empty clipboard. This reader waits as long as its caller allows,
// says when the owner did not answer, and keeps the GUI connection out of the wait. It asks with
// ConvertSelection into a property of its own unmapped window and takes the answer from the
// SelectionNotify event, following the INCR protocol for large contents.
//
// Owners differ in what they do with several requests: a slow one answers them all, late; xclip
// ignores every request that arrives while one of its INCR transfers runs. So the reader never
// asks an owner anything while a transfer from it is under way, lets a transfer cut short by a
// deadline go on with the next call, and keeps unanswered requests open: when the same owner is
// asked for the same target again, a new request goes out and whichever answer comes first is
// taken. Every request has a property of its own from a small pool, so that late answers cannot
// overwrite newer ones. Forget() drops everything open (after a clipboard change).
//
// A reader may also watch the owner changes of CLIPBOARD (XFixes): each new owner, and each
// owner whose window was destroyed or whose client closed, with the server's time. A reader that
// watches reads a given ownership by asking with that ownership's time: the server refuses such a
// request once a newer owner holds the clipboard, so an answer never comes from the wrong owner.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>

#include "Platform.ClipboardSchedule.h"
#include "WrenCore.Errors.h"

namespace WrenPlatform {

// A read given up because the check set with SetAbandonCheck said so (a newer owner, or the
// reader's thread is stopping). Not a clipboard error: retrying is pointless.
class ESelectionReadAbandoned : public WrenCore::Exception {
public:
    ESelectionReadAbandoned();
};

// One owner change of CLIPBOARD as the X server reports it.
struct ROwnerChange {
    std::uint8_t Subtype =
        0; // XCB_XFIXES_SELECTION_EVENT_*: new owner, window destroyed, client closed
    xcb_window_t Owner = XCB_NONE;          // the new owner (XCB_NONE when the clipboard is empty)
    xcb_timestamp_t Timestamp = 0;          // when the change happened, server time
    xcb_timestamp_t SelectionTimestamp = 0; // the time the owner gave its ownership
};

struct RSelectionData {
    std::string Type; // the type the owner gave the data ("UTF8_STRING", "ATOM", ...)
    std::string Bytes;
};

class TX11SelectionReader {
public:
    // Connects to displayName (nullptr: $DISPLAY). Valid() is false when that fails.
    explicit TX11SelectionReader(const char* displayName = nullptr);
    ~TX11SelectionReader();
    TX11SelectionReader(const TX11SelectionReader&) = delete;
    TX11SelectionReader& operator=(const TX11SelectionReader&) = delete;

    bool Valid() const { return FWindow != XCB_NONE; }
    // For questions about other windows, answered by round trips: events stay the reader's.
    xcb_connection_t* Connection() const { return FConnection; }

    // The window that owns CLIPBOARD now, or XCB_NONE.
    xcb_window_t Owner();

    // The targets the owner lists, by name; nothing when it refuses to list them.
    // Throws EClipboardException when the owner does not answer within answerTimeout.
    // Time: the ownership asked (XCB_CURRENT_TIME: whoever owns the clipboard now).
    std::optional<std::vector<std::string>> Targets(std::chrono::milliseconds answerTimeout,
                                                    xcb_timestamp_t time = XCB_CURRENT_TIME);

    // The selection converted to target; nothing when there is no owner or it refuses.
    // answerTimeout bounds each wait for the owner (its answer and every INCR piece), the read
    // limits the whole. Throws EClipboardException when the owner does not answer in time, and
    // EClipboardReadLimit past a limit (a transfer cut off is drained to its end meanwhile, so
    // that the owner can go on serving others). Time as for Targets: an ownership newer than
    // time refuses.
    std::optional<RSelectionData> Convert(std::string_view target,
                                          std::chrono::milliseconds answerTimeout,
                                          xcb_timestamp_t time = XCB_CURRENT_TIME);

    // Drops pending requests and unread answers.
    void Forget();

    // Leaves CLIPBOARD without owner. The time of the change is the server's own current time,
    // which no earlier ownership can be newer than.
    void ClearOwner();
    // Leaves CLIPBOARD without owner only when nobody took it after time (the server ignores the
    // request otherwise).
    void ClearOwnerIfNotTakenSince(xcb_timestamp_t time);

    // --- Watching owner changes (XFixes) ---
    // Subscribes to owner changes of CLIPBOARD; false when the server lacks XFixes.
    bool WatchOwnerChanges();
    // Runs events in until an owner change waits (true), or until timeout has passed, the
    // abandon check says so or the interrupt descriptor (or alsoWake, when not -1) becomes
    // readable (false).
    bool WaitForOwnerChange(std::chrono::milliseconds timeout, int alsoWake = -1);
    bool OwnerChangePending() const { return !FOwnerChanges.empty(); }
    // Runs in every event that has arrived (a round trip's answer brings every earlier one).
    void RunEventsIn() { RunEvents(); }
    std::optional<ROwnerChange> TakeOwnerChange();
    // Reads one ownership only: Convert and Targets then ask owner with time, without asking
    // the server who owns the clipboard first (XCB_NONE: back to the present owner).
    void PinOwnership(xcb_window_t owner, xcb_timestamp_t time) {
        FPinnedOwner = owner;
        FPinnedTime = time;
    }
    // Sends the request for target to the pinned owner now, so that its answer travels while
    // earlier answers are used; the next Convert of target takes it up instead of asking again.
    void AskAhead(std::string_view target);
    // Asked whenever events have been run in during a wait for the owner: true makes Convert and
    // Targets throw ESelectionReadAbandoned. Empty: never.
    void SetAbandonCheck(std::function<bool()> check) { FAbandonCheck = std::move(check); }
    // A descriptor that, once readable, wakes every wait (to stop the reader's thread); -1: none.
    void SetInterruptDescriptor(int descriptor) { FInterrupt = descriptor; }
    void SetReadLimits(const RReadLimits& limits) { FLimits = limits; }

private:
    enum class TState { Waiting, Incremental, Answered, Refused, Abandoned, Draining };
    struct RRequest {
        bool Used = false;
        TState State = TState::Waiting;
        xcb_window_t Owner = XCB_NONE;
        xcb_atom_t Target = XCB_NONE;
        std::uint64_t Order = 0; // when it was sent, to match refusals in order
        RSelectionData Data;
        bool Ahead = false;    // sent by AskAhead, not yet taken up by a Convert
        bool TooLarge = false; // past the size limit, not yet reported by a Convert
    };
    enum class TWait { Done, Silent, OutOfTime };
    enum class TProperty { Missing, Read, TooLarge };
    static constexpr std::size_t SlotCount = 8;

    // Runs the owner's answers in until done(), until the owner has been silent for
    // answerTimeout, or until the read's time limit (until) has come.
    TWait WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds answerTimeout,
                    std::chrono::steady_clock::time_point until);
    std::optional<std::size_t> Find(xcb_window_t owner, xcb_atom_t target,
                                    std::initializer_list<TState> states) const;
    std::size_t SendRequest(xcb_window_t owner, xcb_atom_t target, xcb_timestamp_t time);
    // Runs in every event that has arrived.
    void RunEvents();
    // Waits until the connection, the interrupt descriptor or alsoWake is readable, at most
    // milliseconds.
    void Poll(int milliseconds, int alsoWake = -1);
    void Abandon(std::size_t slot);
    void HandleEvent(const xcb_generic_event_t* event);
    void HandleSelectionNotify(const xcb_selection_notify_event_t* event);
    void HandlePropertyNotify(const xcb_property_notify_event_t* event);
    // Reads and deletes a property of the window. A value of more than room bytes is deleted
    // unread.
    TProperty ReadProperty(xcb_atom_t property, RSelectionData& data, std::size_t room);
    // Drops a transfer's data once it is past the size limit; its pieces are drained.
    void CutOff(RRequest& request);
    std::optional<std::size_t> SlotOfProperty(xcb_atom_t property) const;
    xcb_atom_t Intern(std::string_view name);
    std::string AtomName(xcb_atom_t atom);
    void CheckConnection() const;

    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FWindow = XCB_NONE;
    xcb_atom_t FClipboard = XCB_NONE;
    xcb_atom_t FTargets = XCB_NONE;
    xcb_atom_t FIncr = XCB_NONE;
    std::array<xcb_atom_t, SlotCount> FProperties{};
    std::array<RRequest, SlotCount> FRequests{};
    std::uint64_t FSent = 0;
    std::uint64_t FProgress = 0; // counts answers and INCR pieces received
    std::map<std::string, xcb_atom_t, std::less<>> FAtomsByName;
    std::map<xcb_atom_t, std::string> FNamesByAtom;
    std::uint8_t FXFixesFirstEvent = 0;
    bool FWatching = false;
    std::deque<ROwnerChange> FOwnerChanges;
    std::function<bool()> FAbandonCheck;
    int FInterrupt = -1;
    xcb_window_t FPinnedOwner = XCB_NONE;
    xcb_timestamp_t FPinnedTime = XCB_CURRENT_TIME;
    RReadLimits FLimits;
};

} // namespace WrenPlatform
