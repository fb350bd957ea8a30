/*
 * Writes a desktop entry that launches the program into a given folder, then marks it executable
 * with chmod. UserDesktopFolder supplies the usual folder from Qt's desktop location. Errors are
 * raised as exceptions, and nothing is written for a missing folder or an unusable executable
 * path.
 */
#include "DesktopShortcut.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"
#include "WrenCore.SafeFile.h"
#include "WrenVcl.Common.AutoStart.h"

#include <QStandardPaths>

#include <sys/stat.h>

#include <cerrno>

namespace Snipcase {

namespace {

constexpr std::u16string_view LauncherName = u"snipcase.desktop";

// Owner may change it; everyone may read and run it, as launchers installed for a user are.
constexpr mode_t LauncherMode = 0755;

} // namespace

std::u16string UserDesktopFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return WrenCore::EnsureTrailingDelimiter(folder.toStdU16String());
}

std::u16string CreateDesktopShortcut(std::u16string_view Executable,
                                     std::u16string_view DesktopFolder) {
    // This check comes before anything is touched on disk.
    if (DesktopFolder.empty())
        throw WrenCore::EFileError(u"Cannot create the desktop shortcut: no desktop folder found.");
    const std::u16string exec = WrenVcl::DesktopEntryExecArgument(Executable);
    // An empty result means the path cannot be written as an Exec value.
    if (exec.empty())
        throw WrenCore::EArgumentException(
            u"Cannot create the desktop shortcut: the program's path cannot be used in it: " +
            std::u16string(Executable));
    const std::u16string folder = WrenCore::EnsureTrailingDelimiter(DesktopFolder);
    // A negative result means the folder could neither be found nor created.
    if (WrenCore::ForceDirectories(folder) < 0)
        throw WrenCore::EFileError(u"Cannot create folder: " + folder);
    const std::u16string launcher = folder + std::u16string(LauncherName);
    // StartupWMClass lets docks match the running window to this entry.
    const std::u16string text = u"[Desktop Entry]\n"
                                u"Type=Application\n"
                                u"Name=" +
                                std::u16string(ProgramEntryLook.Name) +
                                u"\n"
                                u"GenericName=Clipboard Monitor\n"
                                u"Comment=Collect every text you copy into category files\n"
                                u"Exec=" +
                                exec +
                                u"\n"
                                u"Icon=" +
                                std::u16string(ProgramEntryLook.Icon) +
                                u"\n"
                                u"Terminal=false\n"
                                u"StartupWMClass=snipcase\n";
    // The text is written as UTF-8, replacing any launcher already there.
    WrenCore::ReplaceFileBytes(launcher, WrenCore::U8(text));
    const auto path = WrenCore::ToSystemPath(launcher);
    if (!path || ::chmod(path->c_str(), LauncherMode) != 0) {
        // errno is copied at once, before building the message can change it.
        const int error = errno;
        throw WrenCore::EFileError(u"Cannot mark the desktop shortcut executable: " + launcher +
                                       u"\r\n" + WrenCore::SysErrorMessage(error),
                                   error);
    }
    return launcher;
}

} // namespace Snipcase
