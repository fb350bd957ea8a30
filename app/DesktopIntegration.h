#pragma once
// How the program presents itself to the Linux desktop: which display server it talks to, its
// icon, and the desktop entry that window managers and docks match its windows with.

#include <cstdlib>
#include <functional>
#include <string>

class QIcon;

namespace Snipcase {

// Monitoring the clipboard in the background and the global hot key need X11. In a Wayland
// session that also offers X11 (XWayland) the program therefore asks Qt for the xcb platform,
// unless the user has chosen a platform himself. Call before the application object exists.
// The environment is passed in so that the decision can be tested without touching the process.
struct TEnvironmentAccess {
    std::function<const char*(const char*)> Get;
    std::function<void(const char*, const char*)> Set;
};
void PreferX11OnWayland(const TEnvironmentAccess& Environment);
void PreferX11OnWayland();

// The themed icon "snipcase" when the desktop has it installed, else the drawn clipboard.
QIcon ProgramIcon();

// Window icon and desktop file name; call once the application object exists.
void ApplyDesktopIdentity();

} // namespace Snipcase
