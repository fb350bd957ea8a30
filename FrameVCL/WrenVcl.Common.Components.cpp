/*
 * Finds the named parts of a form by walking its Qt object tree, decides which objects count as
 * forms, frames or separate windows, and reads the dynamic properties the program keeps on
 * objects. ForEachComponent hands Root to Walk, which goes over a QPointer snapshot from
 * GuardedChildren, so a child deleted by a visitor shows up as a null entry and is skipped. Forms
 * are left out with everything under them, and other windows are visited when named but never
 * entered. The visitor's result decides whether Walk goes into a component.
 */
#include "WrenVcl.Common.Components.h"

#include "WrenVcl.Visual.Frame.h"

#include <QAction>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMenu>
#include <QToolButton>
#include <QVariant>

namespace WrenVcl {

namespace {

bool IsCommonDialog(const QObject* object) {
    return qobject_cast<const QFileDialog*>(object) || qobject_cast<const QFontDialog*>(object) ||
           qobject_cast<const QColorDialog*>(object);
}

bool IsSeparateWindow(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->isWindow() && !qobject_cast<const QMenu*>(object);
}

void Walk(QObject* node, const TComponentVisitor& visit) {
    for (QObject* child : GuardedChildren(node)) {
        // A null entry is a child deleted while the walk was running. A nested form is skipped
        // whole, so its components belong to that form's own walk.
        if (!child || IsForm(child))
            continue;
        const bool component = !child->objectName().isEmpty() && !IsInternalObject(child);
        // Menus are not separate windows, so their actions are walked like any other child.
        if (IsSeparateWindow(child)) {
            // A dialog that the form holds is a component; nothing inside a window is.
            if (component)
                visit(child);
            continue;
        }
        // Unnamed objects and Qt's helpers are not visited but are still entered, so the controls
        // inside them are found.
        if (component && !visit(child))
            continue;
        Walk(child, visit);
    }
}

} // namespace

std::vector<QPointer<QObject>> GuardedChildren(const QObject* Parent) {
    const QObjectList& children = Parent->children();
    return std::vector<QPointer<QObject>>(children.begin(), children.end());
}

bool IsInternalObject(const QObject* Object) {
    const QString name = Object->objectName();
    return name.startsWith(QLatin1String("qt_")) || name.startsWith(QLatin1String("_q_"));
}

bool IsForm(const QObject* Object) {
    const auto* widget = qobject_cast<const QWidget*>(Object);
    // Common dialogs are top-level widgets, but they are treated as components of the form that
    // holds them.
    if (!widget || !widget->isWindow() || qobject_cast<const QMenu*>(Object) ||
        IsCommonDialog(Object))
        return false;
    switch (widget->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

bool IsFrame(const QObject* Object) {
    return qobject_cast<const TFrame*>(Object) != nullptr;
}

QObject* ComponentOwner(const QObject* Object) {
    QObject* owner = Object->parent();
    // The parent() test stops the climb at the top of the tree, which is returned when no frame or
    // form lies above. A button in a panel on a form yields the form.
    while (owner && !IsFrame(owner) && !IsForm(owner) && owner->parent())
        owner = owner->parent();
    return owner;
}

std::u16string ComponentName(const QObject* Object) {
    return Object ? Object->objectName().toStdU16String() : std::u16string();
}

std::u16string ComponentClassName(const QObject* Object) {
    return QString::fromLatin1(Object->metaObject()->className()).toStdU16String();
}

int ComponentTag(const QObject* Object) {
    return Object->property("Tag").toInt();
}

QAction* ControlAction(const QObject* Object) {
    if (const auto* button = qobject_cast<const QToolButton*>(Object))
        if (QAction* action = button->defaultAction())
            return action;
    // Yields nullptr when the property is missing or holds an object that is not an action.
    return qobject_cast<QAction*>(Object->property("Action").value<QObject*>());
}

bool RadioTabStop(const QObject* Object) {
    return Object->property("TabStop").toBool();
}

void ForEachComponent(QObject* Root, const TComponentVisitor& Visit) {
    if (Root)
        Walk(Root, Visit);
}

} // namespace WrenVcl
