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
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>

namespace WrenPlatform {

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
    std::optional<std::vector<std::string>> Targets(std::chrono::milliseconds answerTimeout);

    // The selection converted to target; nothing when there is no owner or it refuses.
    // answerTimeout bounds each wait for the owner (its answer and every INCR piece).
    // Throws EClipboardException when the owner does not answer in time.
    std::optional<RSelectionData> Convert(std::string_view target,
                                          std::chrono::milliseconds answerTimeout);

    // Drops pending requests and unread answers.
    void Forget();

    // Leaves CLIPBOARD without owner. The time of the change is the server's own current time,
    // which no earlier ownership can be newer than.
    void ClearOwner();

private:
    enum class TState { Waiting, Incremental, Answered, Refused, Abandoned, Draining };
    struct RRequest {
        bool Used = false;
        TState State = TState::Waiting;
        xcb_window_t Owner = XCB_NONE;
        xcb_atom_t Target = XCB_NONE;
        std::uint64_t Order = 0; // when it was sent, to match refusals in order
        RSelectionData Data;
    };
    static constexpr std::size_t SlotCount = 8;

    // Runs the owner's answers in until done() or until the owner has been silent for
    // answerTimeout; false then.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds answerTimeout);
    std::optional<std::size_t> Find(xcb_window_t owner, xcb_atom_t target,
                                    std::initializer_list<TState> states) const;
    std::size_t SendRequest(xcb_window_t owner, xcb_atom_t target);
    void Abandon(std::size_t slot);
    void HandleEvent(const xcb_generic_event_t* event);
    void HandleSelectionNotify(const xcb_selection_notify_event_t* event);
    void HandlePropertyNotify(const xcb_property_notify_event_t* event);
    // Reads and deletes a property of the window; false when it does not exist.
    bool ReadProperty(xcb_atom_t property, RSelectionData& data);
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
};

} // namespace WrenPlatform
