#include "WrenVcl.Visual.HotKey.h"

#include <QKeyEvent>

namespace WrenVcl {

namespace {

bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

QString ModifierText(Qt::KeyboardModifiers modifiers) {
    QString text;
    if (modifiers.testFlag(Qt::ShiftModifier))
        text += QStringLiteral("Shift+");
    if (modifiers.testFlag(Qt::ControlModifier))
        text += QStringLiteral("Ctrl+");
    if (modifiers.testFlag(Qt::AltModifier))
        text += QStringLiteral("Alt+");
    return text;
}

} // namespace

THotKey::THotKey(QWidget* parent) : QLineEdit(parent) {
    // The text only shows the value; typing never edits it.
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    ShowValue();
}

void THotKey::SetHotKey(TShortCut Value) {
    if (Value == FHotKey) {
        ShowValue();
        return;
    }
    FHotKey = Value;
    ShowValue();
    emit changed();
}

void THotKey::ShowValue() {
    setText(QString::fromStdU16String(ShortCutToText(FHotKey)));
}

void THotKey::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        event->ignore();
        return;
    }
    if (IsModifierKey(key)) {
        // The press of a modifier key may not yet carry the modifier itself (X11 does not).
        Qt::KeyboardModifiers held = modifiers;
        if (key == Qt::Key_Shift)
            held |= Qt::ShiftModifier;
        else if (key == Qt::Key_Control)
            held |= Qt::ControlModifier;
        else if (key == Qt::Key_Alt)
            held |= Qt::AltModifier;
        setText(ModifierText(held));
        return;
    }
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && modifiers == Qt::NoModifier) {
        SetHotKey(scNone);
        return;
    }
    const TShortCut code = KeyCombinationToShortCut(
        QKeyCombination(event->modifiers() & ~Qt::MetaModifier, static_cast<Qt::Key>(key)));
    if (code != scNone)
        SetHotKey(code);
}

void THotKey::keyReleaseEvent(QKeyEvent* event) {
    // A combination of modifiers only is never a value: show the value again once they are let go.
    if (IsModifierKey(event->key()))
        ShowValue();
}

void THotKey::focusOutEvent(QFocusEvent* event) {
    ShowValue();
    QLineEdit::focusOutEvent(event);
}

} // namespace WrenVcl
