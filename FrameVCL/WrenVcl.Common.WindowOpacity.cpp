/*
 * Sets a window's opacity from a value in 0..255, clamping anything outside that range and scaling
 * it to Qt's 0.0..1.0.
 */
#include "WrenVcl.Common.WindowOpacity.h"

#include "Platform.WindowOpacity.h"

#include <QWidget>

#include <algorithm>

namespace WrenVcl {

void SetFormOpacity(QWidget* Window, int Opacity) {
    Opacity = std::clamp(Opacity, 0, 255);
    // Example: 128 gives 128 / 255, about 0.502.
    Window->setWindowOpacity(Opacity < 255 ? Opacity / 255.0 : 1.0);
    // Only a fully opaque window has the platform opacity property removed.
    if (Opacity == 255)
        WrenPlatform::RemoveWindowOpacityProperty(Window);
}

} // namespace WrenVcl
