// Which program stands behind a clipboard owner, so that copies from chosen programs can be left
// out.
//
// On X11 the owner is a window. Its client's process id comes from the X-Resource extension;
// /proc/PID/exe and /proc/PID/comm then name the program. The window's WM_CLASS and _NET_WM_PID
// are the fallbacks: Qt programs own the clipboard through a window without WM_CLASS, so the
// window alone is not enough. Where nothing is known (a Wayland program, seen through XWayland's
// bridge or over data-control) every field stays empty.
#pragma once

#include <string>
#include <string_view>

#include <xcb/xcb.h>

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

// The program that owns window on connection; empty fields for what cannot be found. Makes only
// round trips on connection, so it may run on whichever thread owns that connection.
RProgramIdentity ProgramOfWindow(xcb_connection_t* connection, xcb_window_t window);

// True when one of the names in list (separated by ';', blanks around a name ignored) equals,
// ignoring case, the executable's base name, the comm name or a WM_CLASS part of program.
bool MatchesProgramList(const RProgramIdentity& program, std::u16string_view list);

} // namespace WrenPlatform
