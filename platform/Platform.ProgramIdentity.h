// Which program stands behind a clipboard owner, so that copies from chosen programs can be left
// out. The record and the comparison with the user's list serve every display system; finding
// the program is the display system's (X11: Platform.ProgramIdentityX11). Where nothing is known
// (a Wayland program, seen through XWayland's bridge or over data-control) every field stays
// empty.
#pragma once

#include <string>
#include <string_view>

namespace WrenPlatform {

struct RProgramIdentity {
    std::string ExeName;    // base name of /proc/PID/exe
    std::string Comm;       // /proc/PID/comm
    std::string WmInstance; // the owner window's WM_CLASS, first part
    std::string WmClass;    // and second part

    bool Known() const {
        return !ExeName.empty() || !Comm.empty() || !WmInstance.empty() || !WmClass.empty();
    }
    // The best name to show in a log line: the executable's, else comm, else WM_CLASS.
    std::string DisplayName() const;
};

// True when one of the names in list (separated by ';', blanks around a name ignored) equals,
// ignoring case, the executable's base name, the comm name or a WM_CLASS part of program.
bool MatchesProgramList(const RProgramIdentity& program, std::u16string_view list);

} // namespace WrenPlatform
