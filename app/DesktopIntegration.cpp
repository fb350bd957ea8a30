/*
 * Sets the program's Qt platform and desktop identity in two stages around the creation of the
 * application object. ChooseQtPlatform reads and writes the environment before the object exists
 * and stores its reason in a function-local note. ApplyDesktopIdentity runs afterwards: it sets
 * the desktop file name and window icon, logs that note, and logs the Wayland limits when Qt runs
 * on wayland. ProgramIcon builds the icon from the drawn tray frames unless the theme supplies
 * one.
 */
#include "DesktopIntegration.h"

#include "CoolTrayIcon.h"
#include "WrenCore.AppData.h"
#include "WrenCore.AppLog.h"
#include "WrenCore.Encoding.h"

#include <QGuiApplication>
#include <QIcon>
#include <QSystemTrayIcon>

namespace Snipcase {

namespace {

bool IsSet(const char* Value) {
    // A variable that is absent and one that is empty both count as unset.
    return Value && *Value;
}

// Why the platform was chosen, kept until the log exists.
std::u16string& PlatformChoiceNote() {
    // A function-local static is built on first use, so the note exists before any other static in
    // the program needs it.
    static std::u16string note;
    return note;
}

} // namespace

std::u16string ChooseQtPlatform(const TEnvironmentAccess& Environment) {
    // A platform the user has set, or a session that is not Wayland, leaves the environment
    // untouched and produces nothing to log.
    if (IsSet(Environment.Get("QT_QPA_PLATFORM")) || !IsSet(Environment.Get("WAYLAND_DISPLAY")))
        return {};
    const WrenPlatform::TDataControl protocol = Environment.DataControl();
    if (protocol != WrenPlatform::TDataControl::None) {
        // Qt tries the platforms in turn: without its wayland plugin the window goes to
        // XWayland, and the clipboard is still read natively.
        Environment.Set("QT_QPA_PLATFORM", "wayland;xcb");
        return u"Wayland session: the clipboard is monitored through the compositor's " +
               WrenCore::U16(WrenPlatform::DataControlName(protocol)) + u".";
    }
    if (IsSet(Environment.Get("DISPLAY"))) {
        // The X display is there, so Qt is sent to XWayland.
        Environment.Set("QT_QPA_PLATFORM", "xcb");
        return u"Wayland session without the data-control protocol: the program runs on "
               u"XWayland and sees what Wayland programs copy as far as XWayland passes it on.";
    }
    // The environment is left as it is, and Qt picks its own default.
    return u"Wayland session without the data-control protocol and without XWayland: the "
           u"clipboard cannot be monitored.";
}

void ChooseQtPlatform() {
    // The process-wide form: real getenv, setenv with overwrite on, and the compositor's actual
    // offer.
    PlatformChoiceNote() =
        ChooseQtPlatform({[](const char* Name) -> const char* { return std::getenv(Name); },
                          [](const char* Name, const char* Value) { setenv(Name, Value, 1); },
                          [] { return WrenPlatform::OfferedDataControl(); }});
}

std::vector<std::u16string> WaylandLimits(bool TrayAvailable) {
    std::vector<std::u16string> lines{
        u"Wayland: the window's opacity is the compositor's to set; the opacity setting has no "
        u"effect.",
        u"Wayland: a minimise from the title bar is not reported to the program, so \"Minimize "
        u"to tray\" does not act on it.",
        u"Wayland: the compositor places the window; the saved position and the centring at the "
        u"first start are not applied.",
        u"Wayland: the window cannot raise itself; the compositor may mark it as asking for "
        u"attention instead."};
    // The tray line is added only when the notification area is missing.
    if (!TrayAvailable)
        lines.push_back(u"Wayland: no notification area (StatusNotifier host) runs; \"Minimize "
                        u"to tray\" minimises the window normally.");
    return lines;
}

QIcon ProgramIcon() {
    QIcon drawn;
    // The first frame of the tray animation is the program's face: the board with the light
    // at rest at the top.
    for (int size : {16, 24, 32, 48, 64, 128})
        drawn.addPixmap(DrawTrayIconFrames(size).front().pixmap(size, size));
    // fromTheme returns the drawn icon when the theme has no "snipcase".
    return QIcon::fromTheme(QStringLiteral("snipcase"), drawn);
}

void ApplyDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QStringLiteral("snipcase"));
    QGuiApplication::setWindowIcon(ProgramIcon());
    // The note is empty unless ChooseQtPlatform() ran earlier and made a choice.
    if (!PlatformChoiceNote().empty())
        WrenCore::AppLog(WrenCore::lvInfos, PlatformChoiceNote());
    // The platform is read only now, when the application object exists.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        for (const std::u16string& line : WaylandLimits(QSystemTrayIcon::isSystemTrayAvailable()))
            WrenCore::AppLog(WrenCore::lvInfos, line);
}

} // namespace Snipcase
