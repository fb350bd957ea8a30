// TButtonColumn: the buttons at the top of the main tab's left panel, one under the other and
// centred, each wide and high enough for its caption in the font of the moment. The design
// placed them at fixed pixels for one font; with the desktop's font and size a caption such as
// "Stop monitoring" would be cut.
#pragma once

#include <QObject>
#include <QPointer>

#include <string>
#include <utility>
#include <vector>

class QPushButton;
class QWidget;

namespace Snipcase {

class TButtonColumn : public QObject {
public:
    // Sized: buttons with every caption they may show (each sized for its widest caption);
    // Uniform: buttons all as wide as the widest of them, below the sized ones. Panel owns the
    // column.
    using TSized = std::vector<std::pair<QPushButton*, std::vector<std::u16string>>>;
    TButtonColumn(QWidget* Panel, TSized Sized, std::vector<QPushButton*> Uniform);

    // Places the buttons; also run whenever the panel's font or size changes.
    void Place();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* FPanel;
    TSized FSized;
    std::vector<QPushButton*> FUniform;
};

} // namespace Snipcase
