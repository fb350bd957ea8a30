// The system clipboard: what it offers, its text, writing, emptying and change notifications.
//
// Texts cross this interface in the program's own form: UTF-16 with CR LF line breaks. A read
// ends at the first NUL, as a C string on the clipboard would.
//
// "The clipboard cannot be opened" is a state another program can put the clipboard in for a
// while (on X11: its owner does not answer, or answers without listing anything). Operations
// that meet it throw EClipboardException, so that callers can retry; every other failure is
// another exception type.
#pragma once

#include "Platform.ChangeHandlers.h"
#include "Platform.ClipboardSnapshot.h"
#include "Platform.ProgramIdentity.h"
#include "Platform.ServiceSlot.h"
#include "WrenCore.Errors.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WrenPlatform {

// Message: "Cannot open clipboard: " followed by the reason.
class EClipboardException : public WrenCore::Exception {
public:
    explicit EClipboardException(std::u16string_view reason);
};

class IClipboard {
public:
    virtual ~IClipboard() = default;

    // True when some program, this one included, holds the clipboard.
    virtual bool HasOwner() = 0;

    // The formats on the clipboard by name: MIME types ("text/plain", "x-kde-passwordManagerHint")
    // and the system's own names for text ("UTF8_STRING", "STRING"). Empty when nobody holds the
    // clipboard or its owner offers nothing. The owner gets answerTimeout to answer.
    virtual std::vector<std::string> Formats(std::chrono::milliseconds answerTimeout) = 0;

    // The raw bytes of one format, or nothing when the owner does not offer or refuses it.
    virtual std::optional<std::string> FormatData(std::string_view format,
                                                  std::chrono::milliseconds answerTimeout) = 0;

    // Whether the clipboard holds text in some form (what CF_TEXT stands for).
    virtual bool HasText(std::chrono::milliseconds answerTimeout) = 0;

    // The clipboard's text; empty when it holds none. The owner gets answerTimeout for each of
    // its answers, so a read that receives nothing ends after about answerTimeout.
    virtual std::u16string ReadText(std::chrono::milliseconds answerTimeout) = 0;

    // Puts text on the clipboard; this program becomes its owner.
    virtual void WriteText(std::u16string_view text) = 0;

    // Leaves the clipboard with no owner and no content.
    virtual void Empty() = 0;

    // Handler runs on the GUI thread after every change of the clipboard by any program, once per
    // change. Changes by this program count too: on X11 without a reader of its own the handler
    // runs inside WriteText and Empty, on Wayland when the compositor announces the change,
    // through the event loop. A clipboard that takes snapshots calls the handlers through the
    // event loop when snapshots arrive; one call may stand for several changes.
    virtual TChangeHandlerId AddChangeHandler(std::function<void()> handler) = 0;
    virtual void RemoveChangeHandler(TChangeHandlerId id) = 0;

    // The program that holds the clipboard now, as far as the system lets it be known; empty
    // fields where it does not (nobody holds it, Wayland). Asks nothing of the owner itself.
    virtual RProgramIdentity OwnerProgram() { return {}; }
    // --- Snapshots ---
    // A clipboard with a reader of its own takes a snapshot at every change while change
    // handlers are registered. Without one, the clipboard is read when a change is handled.
    virtual bool TakesSnapshots() const { return false; }
    // The snapshots taken since the last call, oldest first. Snapshots of this program's own
    // contents come back as ReadNow while this program still holds the clipboard, else as Missed.
    virtual std::vector<RClipboardSnapshot> TakeSnapshots() { return {}; }
    // Asks the reader for a snapshot of what the clipboard holds now, marked AtStart: it comes
    // after the snapshots of every change heard before the call and before those of later ones,
    // and the handlers are called for it as for any. False when there is no reader to ask
    // (TakesSnapshots() false): the caller reads the clipboard itself.
    virtual bool RequestStartSnapshot() { return false; }
    // Empties the clipboard only while the ownership Snapshot was taken of still holds it (no
    // newer copy is thrown away); a ReadNow snapshot empties it whoever holds it.
    virtual void EmptyIfStillHeld(const RClipboardSnapshot& Snapshot) {
        (void)Snapshot;
        Empty();
    }
};

// True when the named formats include one that holds text.
bool FormatsHoldText(const std::vector<std::string>& formats);

// The clipboard in use: the system's unless a test installed another. The system clipboard
// needs a QGuiApplication.
TServiceSlot<IClipboard>& ClipboardService();

} // namespace WrenPlatform
