#include "ButtonColumn.h"

#include <QEvent>
#include <QPushButton>

#include <algorithm>

namespace Snipcase {

namespace {

// The design's sizes: the smallest the buttons get.
constexpr int DesignHeight = 25;
constexpr int DesignMonitorWidth = 103;
constexpr int DesignWidth = 76;
constexpr int Top = 9;
// The gap below the first button, and between the others.
constexpr int FirstGap = 8;
constexpr int Gap = 1;
constexpr int SideMargin = 4;
// The panel's design height, and the room the design leaves below the last button for the LED
// scanner.
constexpr int DesignPanelHeight = 175;
constexpr int ScannerRoom = 30;

// What the button needs for Caption, as its size hint says.
QSize SizeFor(QPushButton* button, const QString& caption) {
    const QString shown = button->text();
    if (caption == shown)
        return button->sizeHint();
    const QSignalBlocker quiet(button);
    button->setText(caption);
    const QSize size = button->sizeHint();
    button->setText(shown);
    return size;
}

} // namespace

TButtonColumn::TButtonColumn(QWidget* Panel, TSized Sized, std::vector<QPushButton*> Uniform)
    : QObject(Panel), FPanel(Panel), FSized(std::move(Sized)), FUniform(std::move(Uniform)) {
    Panel->installEventFilter(this);
    for (auto& [button, captions] : FSized)
        button->installEventFilter(this);
    for (QPushButton* button : FUniform)
        button->installEventFilter(this);
    Place();
}

bool TButtonColumn::eventFilter(QObject* Watched, QEvent* Event) {
    switch (Event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::Resize:
        if (Watched == FPanel || Event->type() != QEvent::Resize)
            Place();
        break;
    default:
        break;
    }
    return false;
}

void TButtonColumn::Place() {
    int height = DesignHeight;
    std::vector<int> widths;
    for (auto& [button, captions] : FSized) {
        int width = DesignMonitorWidth;
        for (const std::u16string& caption : captions) {
            const QSize size = SizeFor(button, QString::fromStdU16String(caption));
            width = std::max(width, size.width());
            height = std::max(height, size.height());
        }
        widths.push_back(width);
    }
    int uniform = DesignWidth;
    for (QPushButton* button : FUniform) {
        const QSize size = button->sizeHint();
        uniform = std::max(uniform, size.width());
        height = std::max(height, size.height());
    }
    // The panel is never narrower than its widest button (with a margin either side); the
    // splitter beside it gives way.
    int widest = uniform;
    for (const int width : widths)
        widest = std::max(widest, width);
    if (FPanel->minimumWidth() != widest + 2 * SideMargin)
        FPanel->setMinimumWidth(widest + 2 * SideMargin);
    int top = Top;
    const int panelWidth = FPanel->width();
    const auto place = [&](QPushButton* button, int width) {
        button->setGeometry(std::max(0, (panelWidth - width) / 2), top, width, height);
    };
    for (std::size_t i = 0; i < FSized.size(); ++i) {
        place(FSized[i].first, widths[i]);
        top += height + FirstGap;
    }
    for (QPushButton* button : FUniform) {
        place(button, uniform);
        top += height + Gap;
    }
    // Taller buttons push the scanner down rather than under it.
    const int panelHeight = std::max(DesignPanelHeight, top - Gap + ScannerRoom);
    if (FPanel->minimumHeight() != panelHeight)
        FPanel->setFixedHeight(panelHeight);
}

} // namespace Snipcase
