#include "ActionLinks.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>

namespace Snipcase {

namespace {

// The property by which the library's persistence and translator know a control's action.
void MarkLinked(QObject* Control, QAction* Action) {
    Control->setProperty("Action", QVariant::fromValue(static_cast<QObject*>(Action)));
}

} // namespace

void LinkButtonToAction(QAbstractButton* Button, QAction* Action) {
    MarkLinked(Button, Action);
    const auto follow = [Button, Action] {
        Button->setText(Action->text());
        Button->setEnabled(Action->isEnabled());
        Button->setToolTip(Action->statusTip());
        Button->setStatusTip(Action->statusTip());
    };
    follow();
    QObject::connect(Action, &QAction::changed, Button, follow);
    QObject::connect(Button, &QAbstractButton::clicked, Action, [Action] { Action->trigger(); });
}

QAction* AddActionMenuItem(QMenu* Menu, const char* Name, QAction* Action) {
    auto* item = new QAction(Menu);
    item->setObjectName(QString::fromLatin1(Name));
    MarkLinked(item, Action);
    // The shortcut is shown, and answered only while the menu itself has the keyboard (where
    // the window's actions do not reach), so it never competes with the action's.
    item->setShortcutContext(Qt::WidgetShortcut);
    const auto follow = [item, Action] {
        item->setText(Action->text());
        item->setEnabled(Action->isEnabled());
        item->setStatusTip(Action->statusTip());
        item->setShortcut(Action->shortcut());
    };
    follow();
    QObject::connect(Action, &QAction::changed, item, follow);
    QObject::connect(item, &QAction::triggered, Action, [Action] { Action->trigger(); });
    Menu->addAction(item);
    return item;
}

} // namespace Snipcase
