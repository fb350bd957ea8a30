#include "WrenVcl.Common.WindowOpacity.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace WrenVcl {

namespace {

void RemoveOpacityProperty(QWidget* Window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The offscreen platform offers the X11 interface too, but without a connection; a window
    // not created yet has no property (Qt writes none for full opacity when it creates one).
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !Window->windowHandle() || !Window->windowHandle()->handle())
        return;
    constexpr const char* name = "_NET_WM_WINDOW_OPACITY";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr);
    // Qt's own requests go through the same connection, so this removal comes after the value it
    // has just written.
    if (atom && atom->atom != XCB_NONE) {
        xcb_delete_property(connection, static_cast<xcb_window_t>(Window->winId()), atom->atom);
        xcb_flush(connection);
    }
    std::free(atom);
}

} // namespace

void SetFormOpacity(QWidget* Window, int Opacity) {
    Opacity = std::clamp(Opacity, 0, 255);
    Window->setWindowOpacity(Opacity < 255 ? Opacity / 255.0 : 1.0);
    if (Opacity == 255)
        RemoveOpacityProperty(Window);
}

} // namespace WrenVcl
