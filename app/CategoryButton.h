// A category button: a toggle button of the group "Save to category:" whose hint is the full
// path of its category's file. It takes no keyboard focus, as the graphic button it stands for.
#pragma once

#include <QToolButton>

#include <string>

namespace Snipcase {

class TCategoryButton : public QToolButton {
    Q_OBJECT

public:
    explicit TCategoryButton(QWidget* parent);

    // The full path of the category file (the button's hint).
    std::u16string FileName() const { return toolTip().toStdU16String(); }
};

// The caption of the button of a category file: its name without the last extension, cut to 19
// characters (never inside a surrogate pair).
std::u16string CategoryCaption(std::u16string_view FileName);

} // namespace Snipcase
