// Controls bound to actions: a button or a menu item that shows an action's caption, hint (its
// status tip), enabled state and shortcut, and runs the action when clicked. The action stays the
// one place where these are set.
#pragma once

class QAbstractButton;
class QAction;
class QMenu;

namespace Snipcase {

// Button follows Action and triggers it when clicked.
void LinkButtonToAction(QAbstractButton* Button, QAction* Action);

// A new menu item of Menu, named Name, that follows Action and triggers it. The item shows the
// action's shortcut; the action itself keeps answering it.
QAction* AddActionMenuItem(QMenu* Menu, const char* Name, QAction* Action);

} // namespace Snipcase
