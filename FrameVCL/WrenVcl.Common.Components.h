// Components: what the control-state INI and the translator treat as the named parts of a form.
//
// A component is an object in a form's object tree (QObject children, depth first, in the order
// in which they became children, which is their creation order) that has an object name. Objects
// without a name are not components, nor are the helper objects Qt creates inside its own widgets
// (names beginning with "qt_" or "_q_"); the walk still looks inside both, so that controls in an
// unnamed panel are found. A component's owner is the nearest frame (TFrame) or form above it.
//
// Properties that Qt does not have are dynamic properties of the object:
//   "Tag"     int     free for the program; 128 keeps a form or component out of the translator
//   "Action"  QObject* the action a control is bound to (a tool button's default action counts too)
//   "TabStop" bool    for radio buttons only: the design asks that the button hold the tab stop,
//                     which only a checked button may (the INI and the form base check this)
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QWidget;

namespace WrenVcl {

// Qt's own helper objects inside its widgets.
bool IsInternalObject(const QObject* Object);
// A window of its own that the program treats as a form: a top-level widget that is not a menu,
// a pop-up, a tool tip or one of Qt's common dialogs (those are components of the form that
// holds them).
bool IsForm(const QObject* Object);
bool IsFrame(const QObject* Object);
// The nearest frame or form above Object, else the top of its object tree; nullptr for an object
// without a parent.
QObject* ComponentOwner(const QObject* Object);

std::u16string ComponentName(const QObject* Object);
std::u16string ComponentClassName(const QObject* Object);
int ComponentTag(const QObject* Object);
// The action a control is bound to, or nullptr.
QAction* ControlAction(const QObject* Object);
bool RadioTabStop(const QObject* Object);

// A snapshot of Parent's children that notices deletions: restoring a value runs the program's
// handlers, which may add or delete objects while a walk goes over them.
std::vector<QPointer<QObject>> GuardedChildren(const QObject* Parent);

// Called for each component; returns whether the walk looks inside it.
using TComponentVisitor = std::function<bool(QObject* Component)>;
// Visits the components of Root's tree, depth first in creation order. Other forms and other
// windows (dialogs, pop-ups) are not looked into; a menu is. Root itself is not visited.
void ForEachComponent(QObject* Root, const TComponentVisitor& Visit);

} // namespace WrenVcl
