/*
 * Wraps Qt's event dispatch so that an exception thrown by any receiver is reported through
 * ApplicationHandleException instead of leaving notify, and the event counts as not handled.
 * TApplicationHints, installed as an event filter, takes over tool-tip events. It swallows them
 * when ShowHint is off, and when HidePause is positive it shows a widget's own tip for HidePause
 * ms.
 */
#include "WrenVcl.Common.Application.h"

#include "WrenVcl.Common.AppFrame.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include <cstdio>

namespace WrenVcl {

TWrenApplication::TWrenApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TWrenApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        HandleEventError(std::current_exception());
        // False tells Qt the event was not handled.
        return false;
    }
}

void TWrenApplication::HandleEventError(std::exception_ptr Error) noexcept {
    // An exception escaping this noexcept function would terminate the program, so a second error
    // is only printed.
    try {
        ApplicationHandleException(Error);
    } catch (...) {
        std::fputs("An error occurred while an error was being reported.\n", stderr);
    }
}

bool TApplicationHints::eventFilter(QObject* Watched, QEvent* Event) {
    // Any other event, and any event for a non-widget, passes through to Qt untouched.
    if (Event->type() != QEvent::ToolTip || !Watched->isWidgetType())
        return false;
    if (!ShowHint) {
        QToolTip::hideText();
        return true;
    }
    auto* widget = static_cast<QWidget*>(Watched);
    // Widgets without a tool tip of their own (item views, tab bars) show tips per item.
    if (HidePause <= 0 || widget->toolTip().isEmpty())
        return false;
    QToolTip::showText(static_cast<QHelpEvent*>(Event)->globalPos(), widget->toolTip(), widget,
                       widget->rect(), HidePause);
    // Returning true stops the event, so Qt's own handling does not show the tip a second time.
    return true;
}

} // namespace WrenVcl
