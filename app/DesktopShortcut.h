// The launcher on the user's desktop: a desktop entry that starts this program, in the XDG
// desktop folder (XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop), marked executable, as
// desktops require before they run a launcher found there.
#pragma once

#include "WrenVcl.Common.AutoStart.h"

#include <string>
#include <string_view>

namespace Snipcase {

// How the launcher, the login autostart entry and the menu entry name the program and its icon.
inline constexpr WrenVcl::RDesktopEntryLook ProgramEntryLook{u"Snipcase", u"snipcase"};

// Writes (or rewrites) "snipcase.desktop" in DesktopFolder, starting Executable, and marks it
// executable; the folder is created when missing. Returns the launcher's path. Raises EFileError
// (or EArgumentException for an Executable a desktop entry cannot hold) when it cannot be made.
std::u16string CreateDesktopShortcut(std::u16string_view Executable,
                                     std::u16string_view DesktopFolder);

// The user's desktop folder, with a trailing '/'; empty when there is none to be found.
std::u16string UserDesktopFolder();

} // namespace Snipcase
