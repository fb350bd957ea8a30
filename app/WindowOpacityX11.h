// Alpha blending off on X11. Compositors blend a window that carries the property
// _NET_WM_WINDOW_OPACITY and leave one without it alone; Qt, asked for full opacity after a
// lower one, writes the property with its highest value instead of removing it.
#pragma once

class QWidget;

namespace Snipcase {

// Removes the opacity property of Window's native window, if it has one on an X11 display;
// does nothing elsewhere.
void RemoveOpacityProperty(QWidget* Window);

} // namespace Snipcase
