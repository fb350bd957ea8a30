/*
 * Shows one image of an image list in the desktop's notification area on behalf of a window, and
 * moves that window between the notification area and the taskbar. SetIcons, SetIconIndex and each
 * tick of the cycle timer all end in ShowIndex, which is the only place the tray icon's image is
 * set. A QTimer drives the cycling by stepping the index while it runs. DrawTrayIconFrames paints
 * the eight animation frames that such a list can hold.
 */
#include "CoolTrayIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace Snipcase {

// The object is a child of Window, and the tray icon and timer are children of the object, so Qt
// deletes them together. SystemTrayAvailable starts as Qt's own query and can be replaced. Cycling
// defaults to 200 ms a step.
TCoolTrayIcon::TCoolTrayIcon(QWidget* Window)
    : QObject(Window), SystemTrayAvailable(&QSystemTrayIcon::isSystemTrayAvailable),
      FWindow(Window), FTrayIcon(new QSystemTrayIcon(this)), FCycleTimer(new QTimer(this)) {
    FCycleTimer->setInterval(200);
    connect(FCycleTimer, &QTimer::timeout, this, &TCoolTrayIcon::CycleTimerTick);
    connect(FTrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only a plain click reaches OnClick; double and middle clicks are dropped here,
                // and the context menu is opened by Qt itself.
                if (reason == QSystemTrayIcon::Trigger && OnClick)
                    OnClick(this);
            });
}

TCoolTrayIcon::~TCoolTrayIcon() = default;

void TCoolTrayIcon::SetIcons(std::vector<QIcon> Icons) {
    // The index is kept as it is; a shorter list can leave it out of range, and ShowIndex then
    // shows no image.
    FIcons = std::move(Icons);
    ShowIndex();
}

void TCoolTrayIcon::SetIconIndex(int Value) {
    FIconIndex = Value;
    ShowIndex();
}

void TCoolTrayIcon::ShowIndex() {
    // A negative index, an empty list or an index past the end shows an empty icon rather than
    // failing.
    if (FIconIndex >= 0 && FIconIndex < IconCount())
        FTrayIcon->setIcon(FIcons[static_cast<std::size_t>(FIconIndex)]);
    else
        FTrayIcon->setIcon(QIcon());
}

int TCoolTrayIcon::CycleInterval() const {
    return FCycleTimer->interval();
}

void TCoolTrayIcon::SetCycleInterval(int Value) {
    FCycleTimer->setInterval(Value);
}

void TCoolTrayIcon::SetCycleIcons(bool Value) {
    FCycleIcons = Value;
    if (Value) {
        // The index is reset before the timer starts, and QTimer::start restarts a running timer,
        // so a second call also begins again at image 0.
        SetIconIndex(0);
        FCycleTimer->start();
    } else {
        FCycleTimer->stop();
    }
}

void TCoolTrayIcon::CycleTimerTick() {
    // The guard avoids a modulo by zero on an empty list; with 8 images, index 7 wraps to 0.
    if (IconCount() > 0)
        SetIconIndex((FIconIndex + 1) % IconCount());
}

void TCoolTrayIcon::SetPopupMenu(QMenu* Menu) {
    FTrayIcon->setContextMenu(Menu);
}

QMenu* TCoolTrayIcon::PopupMenu() const {
    return FTrayIcon->contextMenu();
}

bool TCoolTrayIcon::IconVisible() const {
    return FTrayIcon->isVisible();
}

void TCoolTrayIcon::PutIconOnlyInTray() {
    // FWindow is a QPointer, so a window that has been destroyed reads as null and nothing is
    // done.
    if (!FWindow)
        return;
    if (!SystemTrayAvailable()) {
        // Without a tray the window is minimised rather than hidden, because a hidden window would
        // have no way back.
        if (!FWindow->isMinimized())
            FWindow->showMinimized();
        return;
    }
    FTrayIcon->show();
    FWindow->hide();
}

void TCoolTrayIcon::PutIconOnlyInTask() {
    FTrayIcon->hide();
    if (!FWindow)
        return;
    // Only the minimised bit is cleared, so a maximised window comes back maximised.
    FWindow->setWindowState((FWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
}

std::vector<QIcon> DrawTrayIconFrames(int Size) {
    constexpr int FrameCount = 8;
    // The drawing uses a 32-unit grid scaled to Size; for example, Size 16 gives unit 0.5.
    const double unit = Size / 32.0;
    std::vector<QIcon> frames;
    for (int frame = 0; frame < FrameCount; ++frame) {
        QPixmap pixmap(Size, Size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(unit, unit);
        // The board and its sheet.
        painter.setPen(QPen(QColor(90, 60, 30), 1));
        painter.setBrush(QColor(160, 110, 60));
        painter.drawRoundedRect(QRectF(5, 3, 22, 28), 3, 3);
        painter.setBrush(Qt::white);
        painter.setPen(QPen(QColor(120, 120, 120), 0.8));
        painter.drawRect(QRectF(8, 7, 16, 21));
        painter.setBrush(QColor(110, 110, 120));
        painter.drawRoundedRect(QRectF(11, 1.5, 10, 5), 1.5, 1.5);
        // Lines of text on the sheet.
        painter.setPen(QPen(QColor(150, 170, 200), 1.2));
        for (int row = 0; row < 4; ++row)
            painter.drawLine(QPointF(10, 11 + row * 4), QPointF(22 - (row % 2) * 4, 11 + row * 4));
        // The light going round: a lime dot leading a trail of darker greens.
        const QPointF centre(16, 19);
        // The trail is drawn from its last dot to its first, so the brightest dot lies on top.
        // Frame 0 with trail 0 gives an angle of −π/2, which puts the dot at the top (16, 13).
        // Each trail dot lags by half a frame, 22.5°. The radii run 3, 2.5, 2 and 1.5, and the
        // alpha values 255, 200, 145 and 90.
        for (int trail = 3; trail >= 0; --trail) {
            const double angle =
                2 * std::numbers::pi * (frame - trail * 0.5) / FrameCount - std::numbers::pi / 2;
            const QPointF at(centre.x() + 6 * std::cos(angle), centre.y() + 6 * std::sin(angle));
            const int green = 255 - trail * 50;
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(trail == 0 ? 50 : 0, green, 0, 255 - trail * 55));
            painter.drawEllipse(at, 3.0 - trail * 0.5, 3.0 - trail * 0.5);
        }
        // The painter must release the pixmap before the pixmap is copied into a QIcon.
        painter.end();
        frames.emplace_back(pixmap);
    }
    return frames;
}

} // namespace Snipcase
