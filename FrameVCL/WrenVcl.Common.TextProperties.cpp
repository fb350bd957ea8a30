/*
 * Reads and writes three kinds of text on Qt objects by dispatching on the object's class, so
 * language files can treat tool tips, placeholders and captions alike. HasTextProperty gates both
 * GetTextProperty and SetTextProperty, so an object without a property reads as empty and is left
 * unchanged when set. A caption is looked up first as a tab page's tab text, then through menus,
 * buttons, labels, group boxes and actions, and last as a widget's window title; Caption and
 * SetCaption keep that same order so they read and write the same text. A hint is written to both
 * the tool tip and the status tip.
 */
#include "WrenVcl.Common.TextProperties.h"

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>

namespace WrenVcl {

namespace {

// Found through the meta-object on any class that declares a Qt property of this name, so no list
// of editor classes is kept.
constexpr const char* PlaceholderProperty = "placeholderText";

// The tab widget and index of a tab page, or nullptr.
QTabWidget* PageTabs(const QObject* object, int& index) {
    const auto* page = qobject_cast<const QWidget*>(object);
    const QWidget* stack = page ? page->parentWidget() : nullptr;
    // A tab widget keeps its pages in a stacked widget that is its own child, so a page is
    // recognised by its grandparent; a stacked widget outside a tab widget gives nullptr.
    auto* tabs = stack && qobject_cast<const QStackedWidget*>(stack)
                     ? qobject_cast<QTabWidget*>(stack->parentWidget())
                     : nullptr;
    // indexOf gives -1 for a widget that is not one of the tab widget's pages, and the function
    // then returns nullptr.
    index = tabs ? tabs->indexOf(const_cast<QWidget*>(page)) : -1;
    return index >= 0 ? tabs : nullptr;
}

// Qt shows an action's text as its tool tip when none was set; that text is not a hint.
QString ActionHint(const QAction* action) {
    // SetHint writes the status tip as well, so a non-empty status tip is taken as the hint before
    // the tool tip is looked at.
    if (!action->statusTip().isEmpty())
        return action->statusTip();
    // Example: text "&Open..." becomes "Open", so a tool tip of "Open" is taken as Qt's derived
    // one and the hint reads as empty.
    QString shown = action->text();
    shown.remove(QLatin1Char('&'));
    if (shown.endsWith(QLatin1String("...")))
        shown.chop(3);
    return action->toolTip() == shown.trimmed() ? QString() : action->toolTip();
}

QString Caption(const QObject* object) {
    int index = -1;
    // Tab pages come first because a page can itself be a button, label or group box, and its tab
    // text is the caption it shows.
    if (QTabWidget* tabs = PageTabs(object, index))
        return tabs->tabText(index);
    if (const auto* menu = qobject_cast<const QMenu*>(object))
        return menu->title();
    if (const auto* button = qobject_cast<const QAbstractButton*>(object))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(object))
        return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(object))
        return group->title();
    if (const auto* action = qobject_cast<const QAction*>(object))
        return action->text();
    if (const auto* widget = qobject_cast<const QWidget*>(object))
        return widget->windowTitle();
    return {};
}

bool HasCaption(const QObject* object) {
    int index = -1;
    if (PageTabs(object, index))
        return true;
    if (qobject_cast<const QMenu*>(object) || qobject_cast<const QAbstractButton*>(object) ||
        qobject_cast<const QLabel*>(object) || qobject_cast<const QGroupBox*>(object) ||
        qobject_cast<const QAction*>(object) || qobject_cast<const QDockWidget*>(object))
        return true;
    // Other widgets count only when they are top-level windows, such as forms; a plain child
    // widget has no caption even though Caption would read its window title.
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->isWindow();
}

void SetCaption(QObject* object, const QString& value) {
    int index = -1;
    if (QTabWidget* tabs = PageTabs(object, index))
        tabs->setTabText(index, value);
    else if (auto* menu = qobject_cast<QMenu*>(object))
        menu->setTitle(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(object))
        button->setText(value);
    else if (auto* label = qobject_cast<QLabel*>(object))
        label->setText(value);
    else if (auto* group = qobject_cast<QGroupBox*>(object))
        group->setTitle(value);
    else if (auto* action = qobject_cast<QAction*>(object))
        action->setText(value);
    else if (auto* widget = qobject_cast<QWidget*>(object))
        widget->setWindowTitle(value);
}

} // namespace

// These names are the key suffixes used in language files; the final return is reached only for a
// value outside the enumeration.
std::u16string_view TextPropertyName(TTextProperty Property) {
    switch (Property) {
    case TTextProperty::Hint:
        return u"Hint";
    case TTextProperty::TextHint:
        return u"TextHint";
    case TTextProperty::Caption:
        return u"Caption";
    }
    return {};
}

bool HasTextProperty(const QObject* Object, TTextProperty Property) {
    switch (Property) {
    case TTextProperty::Hint:
        return qobject_cast<const QWidget*>(Object) || qobject_cast<const QAction*>(Object);
    case TTextProperty::TextHint:
        // Object must not be null here, because its meta-object is read directly.
        return Object->metaObject()->indexOfProperty(PlaceholderProperty) >= 0;
    case TTextProperty::Caption:
        return HasCaption(Object);
    }
    return false;
}

std::u16string GetTextProperty(const QObject* Object, TTextProperty Property) {
    if (!HasTextProperty(Object, Property))
        return {};
    switch (Property) {
    case TTextProperty::Hint:
        if (const auto* action = qobject_cast<const QAction*>(Object))
            return ActionHint(action).toStdU16String();
        // The Hint check has already shown the object is a QWidget or a QAction, and actions are
        // handled above.
        return static_cast<const QWidget*>(Object)->toolTip().toStdU16String();
    case TTextProperty::TextHint:
        return Object->property(PlaceholderProperty).toString().toStdU16String();
    case TTextProperty::Caption:
        return Caption(Object).toStdU16String();
    }
    return {};
}

void SetTextProperty(QObject* Object, TTextProperty Property, const std::u16string& Value) {
    if (!HasTextProperty(Object, Property))
        return;
    const QString value = QString::fromStdU16String(Value);
    switch (Property) {
    case TTextProperty::Hint:
        SetHint(Object, value);
        break;
    case TTextProperty::TextHint:
        Object->setProperty(PlaceholderProperty, value);
        break;
    case TTextProperty::Caption:
        SetCaption(Object, value);
        break;
    }
}

// An object that is neither an action nor a widget is left unchanged.
void SetHint(QObject* Object, const QString& Hint) {
    if (auto* action = qobject_cast<QAction*>(Object)) {
        action->setToolTip(Hint);
        action->setStatusTip(Hint);
    } else if (auto* widget = qobject_cast<QWidget*>(Object)) {
        widget->setToolTip(Hint);
        widget->setStatusTip(Hint);
    }
}

} // namespace WrenVcl
