// Window opacity that also works on X11. Compositors blend a window that carries the property
// _NET_WM_WINDOW_OPACITY and leave one without it alone; Qt, asked for full opacity after a lower
// one, writes the property with its highest value instead of removing it.
#pragma once

class QWidget;

namespace WrenVcl {

// Opacity 0..255 (clamped); 255 makes the window opaque and removes the property on X11.
void SetFormOpacity(QWidget* Window, int Opacity);

} // namespace WrenVcl
