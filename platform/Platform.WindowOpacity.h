// The window's opacity as compositors see it on X11. Compositors blend a window that carries the
// property _NET_WM_WINDOW_OPACITY and leave one without it alone; Qt, asked for full opacity after
// a lower one, writes the property with its highest value instead of removing it.
#pragma once

class QWidget;

namespace WrenPlatform {

// Removes the opacity property from window's X11 window, so that the compositor leaves it alone.
// Does nothing on other platforms and for a window that has no native window yet (Qt writes no
// property for full opacity when it creates one).
void RemoveWindowOpacityProperty(QWidget* window);

} // namespace WrenPlatform
