#include "DesktopIntegration.h"

#include "CoolTrayIcon.h"

#include <QGuiApplication>
#include <QIcon>

namespace Snipcase {

namespace {

bool IsSet(const char* Value) {
    return Value && *Value;
}

} // namespace

void PreferX11OnWayland(const TEnvironmentAccess& Environment) {
    if (IsSet(Environment.Get("QT_QPA_PLATFORM")))
        return;
    if (IsSet(Environment.Get("WAYLAND_DISPLAY")) && IsSet(Environment.Get("DISPLAY")))
        Environment.Set("QT_QPA_PLATFORM", "xcb");
}

void PreferX11OnWayland() {
    PreferX11OnWayland({[](const char* Name) -> const char* { return std::getenv(Name); },
                        [](const char* Name, const char* Value) { setenv(Name, Value, 1); }});
}

QIcon ProgramIcon() {
    QIcon drawn;
    // The first frame of the tray animation is the program's face: the board with the light
    // at rest at the top.
    for (int size : {16, 24, 32, 48, 64, 128})
        drawn.addPixmap(DrawTrayIconFrames(size).front().pixmap(size, size));
    return QIcon::fromTheme(QStringLiteral("snipcase"), drawn);
}

void ApplyDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QStringLiteral("snipcase"));
    QGuiApplication::setWindowIcon(ProgramIcon());
}

} // namespace Snipcase
