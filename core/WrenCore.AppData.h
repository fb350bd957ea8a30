// The application core: the application's identity and folders, its user-level settings, and
// the in-memory log it owns.
//
// The class-level side of TAppDataCore answers "what is the application called and where do its
// files live" for the whole process, without holding any object. The name is fixed once, by the
// one core object's constructor, and never changes afterwards.
//
// The one core object (in the program, the application object that derives from it) keeps the
// settings of the INI section "AppData Settings", knows whether this is the first run, and gives
// every unit a short way to the log (LogVerb ... LogError), which does nothing once the log is
// gone.
#pragma once

#include "WrenCore.LogRam.h"

#include <memory>
#include <string>

namespace WrenCore {

// The per-user configuration folder of the XDG base directory rules (the counterpart of the
// roaming application-data folder); empty when it cannot be found.
std::u16string UserConfigFolder();

// How hints are presented. Persisted as the ordinal.
enum THintType : int { htOff = 0, htTooltips = 1, htStatBar = 2 };

// How much of a form is saved and restored. Persisted as the ordinal.
enum TAutoState : int { asUndefined = 0, asNone = 1, asPosOnly = 2, asFull = 3 };

class TAppDataCore {
public:
    // Establishes the identity (see EstablishIdentity), creates the data folder and the log, and
    // reads "AppData Settings", or applies the first-run values when the INI file is missing.
    // Raises "Error! AppDataCore already constructed!" for a second object in the process.
    //
    // The settings are read while only the core exists, so the core's SetHintType and
    // SetHideHint run here: a derived object applies HintType() and HideHint() to the platform
    // in its own constructor.
    TAppDataCore(const std::u16string& aAppName, const std::u16string& WindowClassName,
                 bool MultiThreaded);
    // Saves the settings, then frees the log. A failure to save is logged and written to
    // standard error, never raised: call SaveSettings first to see it.
    virtual ~TAppDataCore();
    TAppDataCore(const TAppDataCore&) = delete;
    TAppDataCore& operator=(const TAppDataCore&) = delete;

    virtual void SetHideHint(int Value);
    virtual void LoadSettings();
    virtual void SaveSettings();
    virtual void DefaultSettings();
    virtual void SetHintType(THintType Value);
    // Nothing here; the application object minimises the application.
    virtual void Minimize();

    bool ShowLogOnError() const { return FShowOnError; }
    // Also passed to the log.
    void SetShowLogOnError(bool Value);
    int HideHint() const { return FHideHint; }
    THintType HintType() const { return FHintType; }
    // The folder last used in a file dialog, or the documents folder when none was stored.
    std::u16string LastUsedFolder() const;
    void SetLastUsedFolder(const std::u16string& Value) { FLastFolder = Value; }
    const std::u16string& SingleInstClassName() const { return FSingleInstClassName; }
    // True when the INI file did not exist when the object was created.
    bool RunningFirstTime() const { return FRunningFirstTime; }
    // True when AppSysDir exists; otherwise logs an error and returns false.
    bool CheckSysDir();

    // The log facade: each call goes to RamLog, and does nothing without a log.
    void LogVerb(std::u16string_view Msg);
    void LogHint(std::u16string_view Msg);
    void LogInfo(std::u16string_view Msg);
    void LogImpo(std::u16string_view Msg);
    void LogWarn(std::u16string_view Msg);
    void LogError(std::u16string_view Msg);
    void LogMsg(std::u16string_view Msg);
    void LogBold(std::u16string_view Msg);
    void LogEmptyRow();
    void LogClear();
    void PopUpLogWindow();

    // The last file the user worked on; only stored and restored here.
    std::u16string LastFile;
    // The in-memory log, owned; set from construction until destruction.
    std::unique_ptr<TRamLog> RamLog;
    std::u16string CompanyName;
    std::u16string CompanyHome, ProductHome, ProductOrder, ProductSupport, ProductWelcome,
        ProductUninstal;
    // A folder for the user's own files; set by DefaultSettings, not stored.
    std::u16string UserPath;
    bool AutoStartUp = false;
    bool StartMinim = false;
    bool Minimize2Tray = false;
    int Opacity = 255; // 0..255, 255 is opaque

    // The longest a hint may stay up (ms); a larger "HideHint" in the file is a damaged value.
    static constexpr int MaxHideHint = 3600000;
    // The INI section of these settings.
    static constexpr const char16_t* SettingsSection = u"AppData Settings";

    // The application name; an assertion fails when no core object has set it yet.
    static std::u16string AppName();
    // The folder of the running executable, with a trailing delimiter.
    static std::u16string AppFolder();
    // AppFolder + "System/".
    static std::u16string AppSysDir();
    // The per-user data folder (AppFolder in portable mode), created when ForceDir is true.
    static std::u16string AppDataFolder(bool ForceDir);
    // The folder AppDataFolder will give for a program of that name, found before any core object
    // exists (nothing is created): the program entry claims it before reading any file.
    static std::u16string AppDataFolderFor(const std::u16string& aAppName);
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
    // An existing settings folder that other users may enter is narrowed to the owner's once (a
    // user who opens it again afterwards means it); portable mode leaves the program's folder
    // as it is.
    void MakeSettingsFolderPrivateOnce();

    bool FShowOnError = false;
    // "PrivateFolder": the settings folder was checked (and narrowed when it had to be).
    bool FFolderMadePrivate = false;
    int FHideHint = 0;
    std::u16string FLastFolder;
    std::u16string FSingleInstClassName;
    bool FRunningFirstTime = false;
    THintType FHintType = htOff;
};

// The one core object, for units that cannot see the user-interface layer. The core constructor
// sets it when it completes (the application object sets it again right after) and the
// destructor clears it.
inline TAppDataCore* AppDataCore = nullptr;

} // namespace WrenCore
