// The program behind an X11 window.
//
// On X11 the owner is a window. Its client's process id comes from the X-Resource extension;
// /proc/PID/exe and /proc/PID/comm then name the program. The window's WM_CLASS and _NET_WM_PID
// are the fallbacks: Qt programs own the clipboard through a window without WM_CLASS, so the
// window alone is not enough.
#pragma once

#include "Platform.ProgramIdentity.h"

#include <xcb/xcb.h>

namespace WrenPlatform {

// The program that owns window on connection; empty fields for what cannot be found. Makes only
// round trips on connection, so it may run on whichever thread owns that connection.
RProgramIdentity ProgramOfWindow(xcb_connection_t* connection, xcb_window_t window);

} // namespace WrenPlatform
