/*
 * Clipboard helpers built on the clipboard and clock services. Reads retry on EClipboardException
 * under a TRetrySchedule, with the elapsed time measured on the clock. Writes retry a fixed number
 * of times with a fixed pause. TClipboardListener registers a change handler on the clipboard
 * service when it is constructed and removes it when destroyed, posting a deferred event to its
 * window for each change.
 */
#include "WrenVcl.Common.Clipboard.h"

#include "Platform.ClipboardSchedule.h"
#include "Platform.Clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

namespace WrenVcl {

namespace {

constexpr std::int64_t WriteRetryDelayMs = 30;
constexpr std::chrono::milliseconds PresenceAnswerTimeout{1000};

} // namespace

QEvent::Type ClipboardDeferredEventType() {
    // Reserving the number keeps Qt from handing it to anyone else.
    static const int reserved = QEvent::registerEventType(WM_CLIPBOARD_DEFERRED);
    (void)reserved;
    return static_cast<QEvent::Type>(WM_CLIPBOARD_DEFERRED);
}

std::u16string ReadClipboardText(int TimeoutMs) {
    std::u16string text;
    // The success flag is dropped, so a locked clipboard and one without text both read as empty.
    TryReadClipboardText(TimeoutMs, text);
    return text;
}

bool TryReadClipboardText(int TimeoutMs, std::u16string& Text) {
    WrenPlatform::IClipboard& clipboard = WrenPlatform::ClipboardService().Get();
    WrenPlatform::IClock& clock = WrenPlatform::ClockService().Get();
    const std::int64_t start = clock.TickMs();
    WrenPlatform::TRetrySchedule schedule{std::chrono::milliseconds(TimeoutMs)};
    Text.clear();
    for (;;) {
        try {
            // A clipboard without text reads as empty text at once.
            Text = clipboard.ReadText(schedule.Delay());
            return true;
        } catch (const EClipboardException&) {
            // The elapsed time is measured from start after each sleep, so time spent inside a
            // slow try also counts against the budget.
            clock.Sleep(schedule.Delay().count());
            if (!schedule.Next(std::chrono::milliseconds(clock.TickMs() - start)))
                return false;
        }
    }
}

bool WriteClipboardText(const std::u16string& Text, int MaxAttempts) {
    WrenPlatform::IClipboard& clipboard = WrenPlatform::ClipboardService().Get();
    WrenPlatform::IClock& clock = WrenPlatform::ClockService().Get();
    for (int attempt = 0; attempt < std::max(1, MaxAttempts); ++attempt) {
        try {
            clipboard.WriteText(Text);
            return true;
        } catch (const EClipboardException&) {
            // The pause follows the last failed try too: three failing tries take about 90 ms
            // before false is returned.
            clock.Sleep(WriteRetryDelayMs);
        }
    }
    return false;
}

bool ClipboardHasText() {
    try {
        return WrenPlatform::ClipboardService().Get().HasText(PresenceAnswerTimeout);
    } catch (const EClipboardException&) {
        return true;
    }
}

void EmptyClipboard() {
    WrenPlatform::ClipboardService().Get().Empty();
}

// The handler captures this, so it must be removed before the object goes away, which the
// destructor does. FWindow is a QPointer and becomes null when the window is destroyed, so later
// changes post nothing.
TClipboardListener::TClipboardListener(QObject* Window)
    : FClipboard(WrenPlatform::ClipboardService().Get()), FWindow(Window) {
    FHandler = FClipboard.AddChangeHandler([this] {
        // Posting rather than calling lets the change notification return before anyone reads
        // the clipboard.
        if (FWindow)
            QCoreApplication::postEvent(FWindow, new QEvent(ClipboardDeferredEventType()));
    });
}

TClipboardListener::~TClipboardListener() {
    FClipboard.RemoveChangeHandler(FHandler);
}

} // namespace WrenVcl
