// The application's identity and folders, shared by every unit without holding any object.
//
// The class-level side of TAppDataCore answers "what is the application called and where do its
// files live" for the whole process. The name is fixed once, by the one core object's
// constructor, and never changes afterwards.
#pragma once

#include <string>

namespace WrenCore {

// How hints are presented. Persisted as the ordinal.
enum THintType : int { htOff = 0, htTooltips = 1, htStatBar = 2 };

// How much of a form is saved and restored. Persisted as the ordinal.
enum TAutoState : int { asUndefined = 0, asNone = 1, asPosOnly = 2, asFull = 3 };

class TAppDataCore {
public:
    // The application name; an assertion fails when no core object has set it yet.
    static std::u16string AppName();
    // The folder of the running executable, with a trailing delimiter.
    static std::u16string AppFolder();
    // AppFolder + "System/".
    static std::u16string AppSysDir();
    // The per-user data folder (AppFolder in portable mode), created when ForceDir is true.
    static std::u16string AppDataFolder(bool ForceDir);
    // The all-users data folder, created when ForceDir is true; portable mode does not affect it.
    static std::u16string AppDataFolderAllUsers(bool ForceDir);
    // The application's INI file: AppDataFolder(false) + AppName + ".ini".
    static std::u16string IniFile();
    // AppSysDir + "Skins/".
    static std::u16string GetStyleDir();
    // The executable's file name without folder and extension.
    static std::u16string ExeShortName();
    // True on the developer's machine: the project file beside the executable, or the marker
    // file "RunningHome" in AppFolder.
    static bool RunningHome();
    // True when a "betatester" marker file is in AppSysDir or AppFolder.
    static bool BetaTesterMode();

    // True from the core constructor until the main window's late initialization.
    static bool Initializing();
    static void EndInitialization();
    // True when "portable.marker" was beside the executable when the core was constructed.
    static bool Portable();

protected:
    // The first steps of the core constructor: Initializing, the single-object guard and the
    // checks of the name, then storing it.
    static void EstablishIdentity(const std::u16string& aAppName);
    // Reads the portable marker; the constructor calls it once the name is stored.
    static void DetectPortableMode();
};

// The one core object, for units that cannot see the user-interface layer; set by the
// application object right after the core constructor has run.
inline TAppDataCore* AppDataCore = nullptr;

} // namespace WrenCore
