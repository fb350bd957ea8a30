#pragma once
// How the program presents itself to the Linux desktop: which display server it talks to, its
// icon, and the desktop entry that window managers and docks match its windows with.

#include "Platform.ClipboardBackend.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

class QIcon;

namespace Snipcase {

// Which Qt platform the window uses. In a Wayland session whose compositor offers the data-control
// protocol the program works natively: the clipboard through data-control, the window on Qt's
// wayland platform (xcb when that plugin is missing). A Wayland session without it (GNOME) runs
// the program on XWayland as before, where the X11 clipboard and hot key work as far as XWayland
// lets them. Plain X11 needs nothing, and a platform the user chose (QT_QPA_PLATFORM) always
// wins. Call before the application object exists; the reason for the choice is logged by
// ApplyDesktopIdentity. The environment and the compositor are passed in so that the decision
// can be tested without touching the process.
struct TEnvironmentAccess {
    std::function<const char*(const char*)> Get;
    std::function<void(const char*, const char*)> Set;
    // The data-control manager the Wayland compositor offers (asked only in a Wayland session).
    std::function<WrenPlatform::TDataControl()> DataControl;
};
// Returns the line to log about the choice; empty when there is nothing to say.
std::u16string ChooseQtPlatform(const TEnvironmentAccess& Environment);
void ChooseQtPlatform();

// What a Wayland session does not let a client do, one log line each: ApplyDesktopIdentity logs
// them when the window is on Qt's wayland platform. Each falls back quietly: Qt ignores the
// request, and nothing the user does fails with an error. The global hot key is not among them:
// the desktop portal may grant it, and the main window logs the portal's answer.
std::vector<std::u16string> WaylandLimits(bool TrayAvailable);

// The themed icon "snipcase" when the desktop has it installed, else the drawn clipboard.
QIcon ProgramIcon();

// Window icon and desktop file name; call once the application object exists.
void ApplyDesktopIdentity();

} // namespace Snipcase
