#include "Platform.WindowOpacity.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace WrenPlatform {

void RemoveWindowOpacityProperty(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The offscreen platform offers the X11 interface too, but without a connection.
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window->windowHandle() || !window->windowHandle()->handle())
        return;
    constexpr const char* name = "_NET_WM_WINDOW_OPACITY";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr);
    // Qt's own requests go through the same connection, so this removal comes after the value it
    // has just written.
    if (atom && atom->atom != XCB_NONE) {
        xcb_delete_property(connection, static_cast<xcb_window_t>(window->winId()), atom->atom);
        xcb_flush(connection);
    }
    std::free(atom);
}

} // namespace WrenPlatform
