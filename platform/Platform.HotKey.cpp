#include "Platform.HotKey.h"

#include "Platform.HotKeyPortal.h"
#include "Platform.HotKeyX11.h"

#include <QGuiApplication>

namespace WrenPlatform {

THotKeyEvent::THotKeyEvent(int id, unsigned modifiers, unsigned virtualKey,
                           std::string activationToken)
    : QEvent(EventType()), FId(id), FModifiers(modifiers), FVirtualKey(virtualKey),
      FActivationToken(std::move(activationToken)) {}

QEvent::Type THotKeyEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TServiceSlot<IHotKeys>& HotKeyService() {
    static TServiceSlot<IHotKeys> slot([]() -> std::unique_ptr<IHotKeys> {
        // On Wayland no client may grab keys; the desktop portal is the way to ask for one.
        if (qGuiApp && QGuiApplication::platformName() == QLatin1String("wayland"))
            return std::make_unique<TPortalHotKeys>();
        return std::make_unique<TX11HotKeys>();
    });
    return slot;
}

} // namespace WrenPlatform
