// Starting programs with the desktop session: one XDG autostart entry per program,
// $XDG_CONFIG_HOME/autostart/NAME.desktop (~/.config/autostart when XDG_CONFIG_HOME is unset or
// not absolute), NAME being the program's file name without its extension.
#pragma once

#include <string>
#include <string_view>

namespace WrenVcl {

// The autostart folder with a trailing '/'; empty when neither XDG_CONFIG_HOME nor HOME is usable.
std::u16string AutostartFolder();

// FilePath as one argument of a desktop entry's Exec key: quoted, with the characters that are
// special inside quotes, '%' and '\' escaped, so that the path reaches the program as one
// argument, whatever it contains. Empty for a path that an entry cannot hold (control characters,
// unpaired surrogates).
std::u16string DesktopEntryExecArgument(std::u16string_view FilePath);

// What a desktop shows for an entry: the program's name and the icon-theme name of its icon. An
// empty Name falls back to the entry's file name; an empty Icon leaves the entry without one.
struct RDesktopEntryLook {
    std::u16string_view Name;
    std::u16string_view Icon;
};

// When Active, writes the entry that starts FilePath; otherwise removes it (an absent entry is
// fine). True when that succeeded; any failure gives false, never an exception.
bool RunFileAtStartUp(std::u16string_view FilePath, bool Active,
                      const RDesktopEntryLook& Look = {});

} // namespace WrenVcl
