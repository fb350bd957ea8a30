// THotKey: a field that holds one key combination, for choosing a hot key. Pressing a combination
// in it makes that combination the value; while only modifiers are held the field shows them
// ("Ctrl+"). Backspace or Delete without modifiers clears the value; Tab and Shift+Tab move the
// focus as usual. The value is a shortcut code (WrenVcl.Common.ShortCut).
#pragma once

#include "WrenVcl.Common.ShortCut.h"

#include <QLineEdit>

namespace WrenVcl {

class THotKey : public QLineEdit {
    Q_OBJECT

public:
    explicit THotKey(QWidget* parent = nullptr);

    TShortCut HotKey() const { return FHotKey; }
    // Emits changed when the value differs.
    void SetHotKey(TShortCut Value);

signals:
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowValue();

    TShortCut FHotKey = scNone;
};

} // namespace WrenVcl
