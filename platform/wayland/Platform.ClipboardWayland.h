// The clipboard of a Wayland session through the compositor's data-control protocol, which lets
// a clipboard manager see and set the selection without having the keyboard focus.
//
// Two versions of the protocol exist with the same requests and events under different names:
// zwlr_data_control_manager_v1 (wlroots compositors, KDE Plasma) and its successor
// ext_data_control_manager_v1. The wlr one is used when both are offered. The code is the same
// for both; only the interfaces the objects are made with differ.
//
// The clipboard keeps a Wayland connection and a thread of its own: the thread takes the
// compositor's events (the offers and the selection, requests for this program's own contents)
// and answers them, whatever the GUI thread is doing. Change notifications reach the handlers on
// the GUI thread through its event loop. Reading happens on the calling thread: it asks the owner
// for one format through a pipe and waits at most answerTimeout for each piece of the answer; an
// owner that sends nothing in that time makes the read throw EClipboardException, so that the
// caller's retries apply as on X11. The read limits of Platform.ClipboardSchedule.h bound the
// whole answer (EClipboardReadLimit).
//
// Notifications: one per selection the compositor announces, this program's own writes and
// emptying included; they arrive through the event loop, never inside WriteText or Empty. The
// selection present when the clipboard is made gives none.
//
// Snapshots: while change handlers are registered, a thread of its own reads each selection
// another program announces at once, by the program's retry schedule, and gives up when a newer
// one arrives; the notification follows the snapshot. This program's own contents are not read
// there (the interface thread reads them, from what it wrote). A selection emptied because its
// owner went away, followed within a second (monotonic clock) by an offer of the same text, is a
// clipboard manager's hand-over. A snapshot's Owner is the selection's number.
//
// Text goes out with LF line breaks under the usual text formats (text/plain;charset=utf-8,
// text/plain, UTF8_STRING and TEXT as UTF-8, STRING as Latin-1) and is read in the same order
// of preference and with the same decoding as on X11.
#pragma once

#include "Platform.Clipboard.h"
#include "Platform.ClipboardBackend.h"
#include "Platform.ClipboardSchedule.h"

#include <memory>

namespace WrenPlatform {

class TWaylandClipboard : public IClipboard {
public:
    // Connects to the compositor named by displayName (nullptr: $WAYLAND_DISPLAY); nothing when
    // it cannot be reached or offers no data-control manager or no seat.
    static std::unique_ptr<TWaylandClipboard> Connect(const char* displayName = nullptr);
    // The same over a socket already connected to a compositor; takes the descriptor over.
    static std::unique_ptr<TWaylandClipboard> ConnectToSocket(int fd);
    ~TWaylandClipboard() override;
    TWaylandClipboard(const TWaylandClipboard&) = delete;
    TWaylandClipboard& operator=(const TWaylandClipboard&) = delete;

    bool HasOwner() override;
    std::vector<std::string> Formats(std::chrono::milliseconds answerTimeout) override;
    std::optional<std::string> FormatData(std::string_view format,
                                          std::chrono::milliseconds answerTimeout) override;
    bool HasText(std::chrono::milliseconds answerTimeout) override;
    std::u16string ReadText(std::chrono::milliseconds answerTimeout) override;
    void WriteText(std::u16string_view text) override;
    void Empty() override;
    TChangeHandlerId AddChangeHandler(std::function<void()> handler) override;
    void RemoveChangeHandler(TChangeHandlerId id) override;
    bool TakesSnapshots() const override;
    std::vector<RClipboardSnapshot> TakeSnapshots() override;
    bool RequestStartSnapshot() override;
    void EmptyIfStillHeld(const RClipboardSnapshot& Snapshot) override;

    // Offers the formats with their bytes as the clipboard's content (a password manager's copy
    // with its marks, for example). Throws like WriteText.
    void WriteFormats(std::vector<std::pair<std::string, std::string>> formats);

    TDataControl Protocol() const;

    // The limits of every read from now on (Platform.ClipboardSchedule.h); tests make them small.
    void SetReadLimits(const RReadLimits& Limits);

    struct RState;

private:
    explicit TWaylandClipboard(std::unique_ptr<RState> state);
    std::unique_ptr<RState> F;
};

} // namespace WrenPlatform
