/*
 * Tracks and shows the hints of one window through an event filter installed on the whole
 * application, so it sees the events of every widget, including menus parented to the window.
 * Pointer Enter and Leave events update the current hint and call OnHint, menu status tips feed it
 * too, and tool-tip events show the short part of a hint as a pop-up. The hint colour is kept in a
 * function-local static, which SetHintColor writes and the filter reapplies when the application
 * palette changes. SetHintPause swaps the application style for a proxy that changes only the
 * tool-tip delay.
 */
#include "HintSystem.h"
#include "WrenVcl.Common.ThemeColours.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QProxyStyle>
#include <QStatusTipEvent>
#include <QStyleFactory>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace Snipcase {

namespace {

// The application's style with another pause before tool tips.
class THintPauseStyle : public QProxyStyle {
public:
    THintPauseStyle(QStyle* base, int pause) : QProxyStyle(base), FPause(pause) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Only the tool-tip wake-up delay is replaced; every other style hint comes from the
        // wrapped style.
        if (hint == SH_ToolTip_WakeUpDelay)
            return FPause;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    int FPause;
};

QString ShownLineBreaks(QString text) {
    // CR LF must go first: "a\r\nb" becomes "a\nb", whereas replacing lone CRs first would give
    // "a\n\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// The hints' background as designed; fitted to the palette again when the palette changes.
QColor& HintDesignColour() {
    // Stays invalid until SetHintColor runs, and the palette handler skips reapplying while it is
    // invalid.
    static QColor colour;
    return colour;
}

} // namespace

THintSystem::THintSystem(QWidget* Window) : QObject(Window), FWindow(Window) {
    qApp->installEventFilter(this);
}

THintSystem::~THintSystem() {
    qApp->removeEventFilter(this);
}

void THintSystem::SetHintColor(QColor Color) {
    HintDesignColour() = Color;
    WrenVcl::SetHintColours(Color);
}

void THintSystem::SetHintPause(int Milliseconds) {
    // Unwraps an earlier pause style so that repeated calls do not stack proxies around proxies.
    QStyle* current = QApplication::style();
    if (auto* pauseStyle = dynamic_cast<THintPauseStyle*>(current))
        current = pauseStyle->baseStyle();
    // A fresh style is built by name for the new proxy, since setStyle replaces the current one;
    // an unknown name leaves the pause unchanged.
    QStyle* base = QStyleFactory::create(current->name());
    if (!base)
        return;
    QApplication::setStyle(new THintPauseStyle(base, Milliseconds));
}

QString THintSystem::HintOf(const QWidget* Control) const {
    // Returns the whole tool tip, both parts, of the first widget that has one, and never climbs
    // past FWindow.
    for (const QWidget* w = Control; w; w = w->parentWidget()) {
        if (!w->toolTip().isEmpty())
            return w->toolTip();
        if (w == FWindow)
            break;
    }
    return {};
}

QString THintSystem::LongHint(const QString& Hint) {
    // Only the first bar splits: "Save|Saves it|now" gives the long part "Saves it|now".
    const qsizetype bar = Hint.indexOf(u'|');
    return bar < 0 ? Hint : Hint.mid(bar + 1);
}

QString THintSystem::ShortHint(const QString& Hint) {
    const qsizetype bar = Hint.indexOf(u'|');
    return bar < 0 ? Hint : Hint.left(bar);
}

void THintSystem::SetHint(const QString& Hint) {
    // Guarantees that OnHint runs only when the hint actually changes.
    if (Hint == FHint)
        return;
    FHint = Hint;
    if (OnHint)
        OnHint(FHint);
}

bool THintSystem::IsInWindow(const QObject* Object) const {
    const auto* widget = qobject_cast<const QWidget*>(Object);
    if (!widget || !FWindow)
        return false;
    if (widget->window() == FWindow)
        return true;
    // Menus are windows of their own, opened from the window's menu bar.
    for (const QObject* o = widget; o; o = o->parent())
        if (o == FWindow)
            return true;
    return false;
}

bool THintSystem::ShowToolTip(QWidget* Control, const QHelpEvent* Help) {
    const QString hint = ShortHint(HintOf(Control));
    // Returning true with no hint hides any stale pop-up and keeps Qt from showing its own.
    if (hint.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QString shown = ShownLineBreaks(hint);
    // Text that Qt would render as rich text is converted so it shows as typed.
    if (Qt::mightBeRichText(shown))
        shown = Qt::convertFromPlainText(shown);
    QToolTip::showText(Help->globalPos(), shown, Control, QRect(), FHideTimeout);
    return true;
}

bool THintSystem::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
        if (watched == qApp && HintDesignColour().isValid())
            WrenVcl::SetHintColours(HintDesignColour());
        break;
    case QEvent::ToolTip:
        // Menus show the hints of their items in the status line only.
        if (IsInWindow(watched) && !qobject_cast<QMenu*>(watched))
            return !FShowHints ||
                   ShowToolTip(static_cast<QWidget*>(watched), static_cast<QHelpEvent*>(event));
        break;
    case QEvent::Enter:
        if (IsInWindow(watched) && !qobject_cast<QMenu*>(watched))
            SetHint(HintOf(static_cast<QWidget*>(watched)));
        break;
    case QEvent::Leave:
        if (IsInWindow(watched) && !qobject_cast<QMenu*>(watched)) {
            const QWidget* left = static_cast<QWidget*>(watched);
            // Leaving a control falls back to the hint of the control around it; leaving the
            // window clears the hint.
            SetHint(left == FWindow ? QString() : HintOf(left->parentWidget()));
        }
        break;
    case QEvent::StatusTip:
        // The window's own status-bar messages would overwrite the status line: the hint of a
        // menu item becomes the current hint instead, and every other status tip is dropped.
        if (!IsInWindow(watched))
            break;
        if (qobject_cast<QMenu*>(watched) || qobject_cast<QMenuBar*>(watched))
            SetHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    default:
        break;
    }
    return false;
}

} // namespace Snipcase
