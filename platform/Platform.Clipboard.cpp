#include "Platform.Clipboard.h"

#include "Platform.ClipboardLinux.h"
#include "Platform.ClipboardWayland.h"

#include <QGuiApplication>

namespace WrenPlatform {

EClipboardException::EClipboardException(std::u16string_view reason)
    : WrenCore::Exception(u"Cannot open clipboard: " + std::u16string(reason)) {}

bool FormatsHoldText(const std::vector<std::string>& formats) {
    for (const std::string& format : formats)
        if (format == "text/plain" || format.starts_with("text/plain;") ||
            format == "UTF8_STRING" || format == "STRING" || format == "TEXT" ||
            format == "COMPOUND_TEXT")
            return true;
    return false;
}

TServiceSlot<IClipboard>& ClipboardService() {
    static TServiceSlot<IClipboard> slot([]() -> std::unique_ptr<IClipboard> {
        // A Wayland compositor with data-control serves the clipboard natively, whether the
        // windows are on Wayland or on XWayland; a desktop without one goes through Qt and X11.
        const QString platform = qGuiApp ? QGuiApplication::platformName() : QString();
        if ((platform == QLatin1String("wayland") || platform == QLatin1String("xcb")) &&
            !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            if (auto wayland = TWaylandClipboard::Connect())
                return wayland;
        return std::make_unique<TLinuxClipboard>();
    });
    return slot;
}

} // namespace WrenPlatform
