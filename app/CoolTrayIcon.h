// TCoolTrayIcon: the program's icon in the desktop's notification area. It shows one image of
// its image list and can cycle through them; PutIconOnlyInTray and PutIconOnlyInTask move the
// program between the notification area and the taskbar.
//
// A desktop without a notification area cannot show the icon: the window is then never hidden
// (it would have no way back), and PutIconOnlyInTray leaves it minimised on the taskbar.
#pragma once

#include "WrenVcl.Common.Events.h"

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace Snipcase {

class TCoolTrayIcon : public QObject {
    Q_OBJECT

public:
    // Window: the program's window the icon stands for.
    explicit TCoolTrayIcon(QWidget* Window);
    ~TCoolTrayIcon() override;

    void SetIcons(std::vector<QIcon> Icons);
    int IconCount() const { return static_cast<int>(FIcons.size()); }
    // The image shown; an index outside the list shows none.
    int IconIndex() const { return FIconIndex; }
    void SetIconIndex(int Value);

    // Milliseconds between two images while cycling.
    int CycleInterval() const;
    void SetCycleInterval(int Value);
    // Turning cycling on starts it again from the first image; turning it off keeps the image
    // shown.
    bool CycleIcons() const { return FCycleIcons; }
    void SetCycleIcons(bool Value);

    // Whether the icon is in the notification area.
    bool IconVisible() const;

    // The window and its taskbar entry disappear and the icon appears; without a notification
    // area the window stays minimised instead.
    void PutIconOnlyInTray();
    // The icon disappears; the window returns to the taskbar, restored and in front.
    void PutIconOnlyInTask();

    // Whether the desktop has a notification area (the system's answer unless a test replaces it).
    std::function<bool()> SystemTrayAvailable;

    // A click on the icon.
    WrenVcl::TNotifyEvent OnClick;
    // The menu a right click on the icon opens (the desktop shows it; under a StatusNotifierItem
    // host it is exported over D-Bus).
    void SetPopupMenu(QMenu* Menu);
    QMenu* PopupMenu() const;

    QSystemTrayIcon* SystemIcon() const { return FTrayIcon; }

private:
    void CycleTimerTick();
    void ShowIndex();

    QPointer<QWidget> FWindow;
    QSystemTrayIcon* FTrayIcon;
    QTimer* FCycleTimer;
    std::vector<QIcon> FIcons;
    int FIconIndex = 0;
    bool FCycleIcons = false;
};

// The images of the program's icon: a clipboard whose light circles round while the program
// monitors. Drawn at Size pixels.
std::vector<QIcon> DrawTrayIconFrames(int Size = 32);

} // namespace Snipcase
