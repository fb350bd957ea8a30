// The program's clipboard routines: reading its text with retries, writing with retries, the
// test for text, emptying, and the listener that turns every clipboard change into one deferred
// event on the GUI thread.
//
// They work on the clipboard and the clock installed in WrenPlatform::ClipboardService() and
// WrenPlatform::ClockService(), so tests run them on fakes.
#pragma once

#include "Platform.Clipboard.h"

#include <QEvent>
#include <QPointer>

#include <string>

namespace WrenVcl {

using WrenPlatform::EClipboardException;

inline constexpr int WM_APP = 0x8000;
// Posted to a listening window, without parameters, once for every clipboard change.
inline constexpr int WM_CLIPBOARD_DEFERRED = WM_APP + 1;

// WM_CLIPBOARD_DEFERRED as a Qt event type (within Qt's user range, reserved on first use).
QEvent::Type ClipboardDeferredEventType();

// The clipboard's text; empty when it holds none, or when it stayed locked (the owner did not
// answer) until TimeoutMs had passed. Retries wait 30 ms and double the wait each time; the time
// is checked after each wait, so the last wait may run past TimeoutMs (about 7.65 s in all for
// 5000). Each try gives the owner as long to answer as the wait that would follow it, so the
// whole stays within that bound. Errors other than a locked clipboard are not caught.
std::u16string ReadClipboardText(int TimeoutMs);

// As ReadClipboardText, but a clipboard that stayed locked is told apart from one without text:
// false, with Text empty, when no try succeeded before TimeoutMs had passed.
bool TryReadClipboardText(int TimeoutMs, std::u16string& Text);

// Puts Text on the clipboard; up to MaxAttempts tries (at least one), 30 ms apart while the
// clipboard cannot be opened. True when a try succeeded.
bool WriteClipboardText(const std::u16string& Text, int MaxAttempts);

// Whether the clipboard holds text. A clipboard that cannot be examined (its owner does not
// answer within a second) counts as holding text: ReadClipboardText then decides.
bool ClipboardHasText();

// Leaves the clipboard empty; its listeners hear of it like of any change.
void EmptyClipboard();

// While it exists, Window receives a WM_CLIPBOARD_DEFERRED event after every clipboard change by
// any program, this one included: one event per change, never merged, delivered by the event loop
// after the change notification has returned. A clipboard that takes snapshots may give one event
// for several snapshots: the window takes every snapshot that waits. It listens to the clipboard
// installed when it was made, which must outlive it.
class TClipboardListener {
public:
    explicit TClipboardListener(QObject* Window);
    ~TClipboardListener();
    TClipboardListener(const TClipboardListener&) = delete;
    TClipboardListener& operator=(const TClipboardListener&) = delete;

private:
    WrenPlatform::IClipboard& FClipboard;
    QPointer<QObject> FWindow;
    WrenPlatform::TChangeHandlerId FHandler;
};

} // namespace WrenVcl
