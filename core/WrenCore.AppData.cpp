/*
 * Holds the application's identity and settings for the whole process: file-scope globals for the
 * name, portable flag and start-up state, helpers that find the executable's folder and the XDG
 * config folders, and TAppDataCore, whose constructor wires them together. A core may be
 * constructed once per process: it fixes the name, detects portable mode from a marker file beside
 * the executable, creates the settings folder and the in-memory log, loads or defaults the
 * settings, and finally publishes itself as AppDataCore, through which AppLog dispatches. The
 * destructor saves the settings and unpublishes itself. AppDataTesting lets tests fake the
 * executable path and reset the globals between cores.
 */
#include "WrenCore.AppData.h"
#include "WrenCore.AppLog.h"

#include "WrenCore.AppDataTesting.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.INIFile.h"
#include "WrenCore.IO.h"
#include "WrenCore.PrivateFile.h"
#include "WrenCore.StreamBuff.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace WrenCore {
namespace {

constexpr const char* kUnit = "WrenCore.AppData";

// The product's home page, a setting of the build.
#ifndef SNIPCASE_PRODUCT_HOME
#define SNIPCASE_PRODUCT_HOME u"https://snipcase.melbrook.net"
#endif

// Written once on the main thread during start-up, read everywhere afterwards. The flags are
// atomic only so that reads from worker threads are well defined.
std::u16string gAppName;
// Set by the exchange in EstablishIdentity, so a second core throws; only ResetProcessState clears
// it.
std::atomic<bool> gConstructed{false};
std::atomic<bool> gInitializing{false};
std::atomic<bool> gPortable{false};
// When set, replaces /proc/self/exe, so tests can place the executable anywhere.
std::u16string gExePathOverride;

std::u16string ExePath() {
    if (!gExePathOverride.empty())
        return gExePathOverride;
    // readlink neither adds a terminator nor reports truncation, so a result that fills the buffer
    // may be cut: the buffer doubles (4096, 8192, ...) until the length fits with room to spare.
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        // A failed readlink yields an empty path rather than an exception.
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size())
            return Utf8ToUtf16(std::string_view(buffer.data(), static_cast<size_t>(n)));
        buffer.resize(buffer.size() * 2);
    }
}

// Folders do not count; a path that cannot be converted to the system encoding, or converts to
// nothing, counts as missing.
bool FileExists(const std::u16string& path) {
    const std::optional<std::string> systemPath = ToSystemPath(path);
    struct stat st {};
    return systemPath && !systemPath->empty() && stat(systemPath->c_str(), &st) == 0 &&
           !S_ISDIR(st.st_mode);
}

std::u16string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? Utf8ToUtf16(value) : std::u16string();
}

// Only a leading slash counts, so relative values of XDG variables are skipped.
bool IsAbsolute(const std::u16string& path) {
    return !path.empty() && path.front() == u'/';
}

std::u16string HomeFolder() {
    std::u16string home = Environment("HOME");
    if (!home.empty())
        return home;
    // Without HOME the account database still knows the user's home.
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A fixed 16 KiB buffer; if the lookup fails for any reason the home is empty.
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return Utf8ToUtf16(found->pw_dir);
    return {};
}

// The first absolute folder of XDG_CONFIG_DIRS, else the standard system folder.
std::u16string SystemConfigFolder() {
    const std::u16string dirs = Environment("XDG_CONFIG_DIRS");
    size_t start = 0;
    // The <= visits the piece after a trailing colon and handles an empty variable in one pass:
    // for "a:/etc/x" the pieces are "a", skipped as relative, and "/etc/x", returned; for "" the
    // only piece is empty and /etc/xdg results.
    while (start <= dirs.size()) {
        size_t end = dirs.find(u':', start);
        if (end == std::u16string::npos)
            end = dirs.size();
        const std::u16string entry = dirs.substr(start, end - start);
        if (IsAbsolute(entry))
            return entry;
        start = end + 1;
    }
    return u"/etc/xdg";
}

// Exactly one delimiter between the parts; an empty base leaves the name alone.
std::u16string JoinFolder(const std::u16string& base, const std::u16string& name) {
    // For base "/home/u/.config" and name "App" the result is "/home/u/.config/App/".
    return EnsureTrailingDelimiter(EnsureTrailingDelimiter(base) + name);
}

// Every file name built from AppName passes through here, so a name with characters not allowed in
// file names is reported before it becomes part of a path.
std::u16string CheckedAppNameForFiles() {
    const std::u16string name = TAppDataCore::AppName();
    for (char16_t c : name)
        WREN_ASSERT(!IsInvalidFileNameChar(c), kUnit, u"Invalid chars in AppName: " + name);
    return name;
}

} // namespace

std::u16string UserConfigFolder() {
    const std::u16string configHome = Environment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config; without any home the result is
    // empty.
    if (IsAbsolute(configHome))
        return configHome;
    const std::u16string home = HomeFolder();
    return home.empty() ? std::u16string() : EnsureTrailingDelimiter(home) + u".config";
}

std::u16string TAppDataCore::AppName() {
    WREN_ASSERT(!gAppName.empty(), kUnit,
                u"AppName is empty! Ensure TAppDataCore.Create was called.");
    return gAppName;
}

std::u16string TAppDataCore::AppFolder() {
    return ExtractFolder(ExePath(), true);
}

std::u16string TAppDataCore::AppSysDir() {
    return AppFolder() + u"System/";
}

std::u16string TAppDataCore::AppDataFolder(bool ForceDir) {
    const std::u16string name = CheckedAppNameForFiles();
    // Portable mode keeps settings beside the executable; otherwise they go to the user config
    // folder under AppName.
    const std::u16string folder = gPortable ? AppFolder() : JoinFolder(UserConfigFolder(), name);
    // A folder that cannot be made shows up at the first file write. The settings folder holds
    // the log and the settings: nobody else's business.
    if (ForceDir && gPortable)
        ForceDirectories(folder);
    else if (ForceDir)
        ForcePrivateDirectories(folder);
    return folder;
}

std::u16string TAppDataCore::AppDataFolderFor(const std::u16string& aAppName) {
    // Unlike AppDataFolder this checks the marker file on each call instead of reading gPortable,
    // and it takes the name as an argument, so it can name another application's folder.
    return FileExists(AppFolder() + u"portable.marker") ? AppFolder()
                                                        : JoinFolder(UserConfigFolder(), aAppName);
}

std::u16string TAppDataCore::AppDataFolderAllUsers(bool ForceDir) {
    const std::u16string name = CheckedAppNameForFiles();
    const std::u16string folder = JoinFolder(SystemConfigFolder(), name);
    if (ForceDir)
        ForceDirectories(folder);
    return folder;
}

std::u16string TAppDataCore::IniFile() {
    const std::u16string name = CheckedAppNameForFiles();
    // For AppName "App" when not portable, this is "~/.config/App/App.ini" with the home expanded.
    return AppDataFolder(false) + name + u".ini";
}

std::u16string TAppDataCore::GetStyleDir() {
    return AppSysDir() + u"Skins/";
}

std::u16string TAppDataCore::ExeShortName() {
    return FileNameWithoutExt(ExePath());
}

bool TAppDataCore::RunningHome() {
    const std::u16string exe = ExePath();
    if (!exe.empty()) {
        const size_t nameStart = exe.find_last_of(u'/') + 1; // npos + 1 == 0
        // A dot counts as an extension only inside the file name: "/opt/a.b/run" gives
        // "/opt/a.b/run.dpr" and "/opt/run.bin" gives "/opt/run.dpr".
        const size_t dot = exe.find_last_of(u'.');
        const bool hasExtension = dot != std::u16string::npos && dot >= nameStart;
        const std::u16string project = (hasExtension ? exe.substr(0, dot) : exe) + u".dpr";
        if (FileExists(project))
            return true;
    }
    return FileExists(AppFolder() + u"RunningHome");
}

bool TAppDataCore::BetaTesterMode() {
    return FileExists(AppSysDir() + u"betatester") || FileExists(AppFolder() + u"betatester");
}

bool TAppDataCore::Initializing() {
    return gInitializing;
}

void TAppDataCore::EndInitialization() {
    gInitializing = false;
}

bool TAppDataCore::Portable() {
    return gPortable;
}

void TAppDataCore::EstablishIdentity(const std::u16string& aAppName) {
    gInitializing = true;
    // exchange sets and tests in one step, so only the first core of a process gets past this
    // point.
    if (gConstructed.exchange(true))
        throw Exception(u"Error! AppDataCore already constructed!");
    // '*' and '?' are rejected on top of what IsInvalidPathChar rejects.
    for (char16_t c : aAppName)
        WREN_ASSERT(!IsInvalidPathChar(c) && c != u'*' && c != u'?', kUnit,
                    u"Invalid characters in AppName" + aAppName);
    WREN_ASSERT(!aAppName.empty(), kUnit, u"AppName is empty!");
    gAppName = aAppName;
}

void TAppDataCore::DetectPortableMode() {
    gPortable = FileExists(AppFolder() + u"portable.marker");
}

// --- The core object ---------------------------------------------------------------------------

TAppDataCore::TAppDataCore(const std::u16string& aAppName, const std::u16string& WindowClassName,
                           bool MultiThreaded) {
    // The order matters: the name must be set before the folder helpers read AppName, portable
    // mode before AppDataFolder picks a place, and the folder must exist before the log and
    // settings use it.
    EstablishIdentity(aAppName);
    FSingleInstClassName = WindowClassName.empty() ? aAppName : WindowClassName;
    DetectPortableMode();
    AppDataFolder(true);
    // A missing settings file marks the first run and selects defaults instead of loading.
    const bool iniExists = FileExists(IniFile());
    FRunningFirstTime = !iniExists;
    WREN_ASSERT(!RamLog, kUnit, u"Log already created!");
    RamLog = std::make_unique<TRamLog>(FShowOnError, nullptr, MultiThreaded);
    // The log asks for its folder through this callback each time, so it follows AppDataFolder
    // rather than a path fixed now.
    RamLog->SetAutoSaveFolder([] { return AppDataFolder(false); });
    if (iniExists)
        LoadSettings();
    else
        DefaultSettings();
    // Runs after the settings are read, so a PrivateFolder flag from the file lets later runs skip
    // the narrowing.
    MakeSettingsFolderPrivateOnce();
    CompanyName = u"Melbrook";
    ProductHome = SNIPCASE_PRODUCT_HOME;
    // All the other home-page fields take the product home.
    CompanyHome = ProductOrder = ProductSupport = ProductWelcome = ProductUninstal = ProductHome;
    // Until this assignment AppLog does not reach this core.
    AppDataCore = this;
    // Damaged binary files are reported to the log of whichever core is current.
    SetStreamErrorSink([](const std::u16string& message) { AppLog(lvErrors, message); });
}

TAppDataCore::~TAppDataCore() {
    try {
        SaveSettings();
    } catch (const std::exception& e) {
        // A destructor cannot pass the error on; the log still exists to take it.
        const std::string text = std::string("Cannot save the settings: ") + e.what();
        LogError(Utf8ToUtf16(text));
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    // Only the published core clears the global hooks, so destroying another core leaves the
    // current one working.
    if (AppDataCore == this) {
        SetStreamErrorSink(nullptr);
        AppDataCore = nullptr;
    }
    // The log goes last, so a failure to save the settings above can still be logged.
    RamLog.reset();
}

void TAppDataCore::MakeSettingsFolderPrivateOnce() {
    // Portable folders are never narrowed, and a folder already narrowed is not checked again.
    if (gPortable || FFolderMadePrivate)
        return;
    const std::u16string folder = AppDataFolder(false);
    try {
        if (NarrowFolderToPrivate(folder))
            LogInfo(u"The settings folder " + folder +
                    u" was open to other users; it is now private to you (0700).");
        // Set whether or not narrowing was needed, so a successful check happens once per settings
        // file.
        FFolderMadePrivate = true;
    } catch (const EFileError& e) {
        // A failure only warns and leaves the flag false, so the next start tries again.
        LogWarn(e.Message());
    }
}

void TAppDataCore::SetHideHint(int Value) {
    FHideHint = Value;
}

void TAppDataCore::SetHintType(THintType Value) {
    FHintType = Value;
}

void TAppDataCore::Minimize() {}

void TAppDataCore::SetShowLogOnError(bool Value) {
    FShowOnError = Value;
    if (RamLog)
        RamLog->ShowOnError = Value;
}

void TAppDataCore::LoadSettings() {
    TIniFileEx ini(SettingsSection, IniFile());
    // Read while the core is still being made (AppDataCore is not this object yet): warnings
    // about damaged values go to this object's log directly.
    ini.SetBadValueSink([this](const std::u16string& Message) {
        PrintIniWarning(Message);
        LogWarn(Message);
    });
    AutoStartUp = ini.Read(u"AutoStartUp", false);
    StartMinim = ini.Read(u"StartMinim", false);
    Minimize2Tray = ini.Read(u"Minimize2Tray", false);
    // Opacity is read with bounds 0..255 and HideHint with 0..MaxHideHint; damaged values are
    // reported through the sink set above.
    Opacity = ini.Read(u"Opacity", 255, 0, 255);
    FShowOnError = ini.Read(u"ShowOnError", true);
    // The stored integer is bounded to htOff..htStatBar before it is cast to the enum.
    SetHintType(
        static_cast<THintType>(ini.Read(u"HintType", static_cast<int>(htOff),
                                        static_cast<int>(htOff), static_cast<int>(htStatBar))));
    SetHideHint(ini.Read(u"HideHint", 2500, 0, MaxHideHint));
    LastFile = ini.Read(u"LastFile", u"");
    FFolderMadePrivate = ini.Read(u"PrivateFolder", false);
    // The log was created with the flag's earlier value; this hands it the loaded one.
    if (RamLog)
        RamLog->ShowOnError = FShowOnError;
}

void TAppDataCore::SaveSettings() {
    TIniFileEx ini(SettingsSection, IniFile());
    ini.Write(u"AutoStartUp", AutoStartUp);
    ini.Write(u"StartMinim", StartMinim);
    ini.Write(u"Minimize2Tray", Minimize2Tray);
    ini.Write(u"Opacity", Opacity);
    ini.Write(u"ShowOnError", FShowOnError);
    ini.Write(u"HintType", static_cast<int>(FHintType));
    ini.Write(u"HideHint", FHideHint);
    ini.Write(u"LastFile", LastFile);
    ini.Write(u"PrivateFolder", FFolderMadePrivate);
    // The file is updated last, once every value has been set.
    ini.UpdateFile();
}

void TAppDataCore::DefaultSettings() {
    SetHideHint(4000);
    AutoStartUp = false;
    StartMinim = false;
    Minimize2Tray = true;
    SetHintType(htTooltips);
    Opacity = 250;
    // On a first run the user path starts at the settings folder.
    UserPath = AppDataFolder(false);
}

std::u16string TAppDataCore::LastUsedFolder() const {
    // An empty last folder falls back to the Documents folder.
    return FLastFolder.empty() ? DocumentsFolder() : FLastFolder;
}

bool TAppDataCore::CheckSysDir() {
    if (FolderExists(AppSysDir()))
        return true;
    LogError(u"The program was not properly installed! The \"System\" folder is missing. "
             u"Checked in: " +
             AppSysDir());
    return false;
}

void TAppDataCore::LogVerb(std::u16string_view Msg) {
    // Each Log method does nothing while no log exists, before the constructor makes it or after
    // the destructor resets it.
    if (RamLog)
        RamLog->AddVerb(Msg);
}

void TAppDataCore::LogHint(std::u16string_view Msg) {
    if (RamLog)
        RamLog->AddHint(Msg);
}

void TAppDataCore::LogInfo(std::u16string_view Msg) {
    if (RamLog)
        RamLog->AddInfo(Msg);
}

void TAppDataCore::LogImpo(std::u16string_view Msg) {
    if (RamLog)
        RamLog->AddImpo(Msg);
}

void TAppDataCore::LogWarn(std::u16string_view Msg) {
    if (RamLog)
        RamLog->AddWarn(Msg);
}

void TAppDataCore::LogError(std::u16string_view Msg) {
    if (RamLog)
        RamLog->AddError(Msg);
}

void TAppDataCore::LogMsg(std::u16string_view Msg) {
    if (RamLog)
        RamLog->AddMsg(Msg);
}

void TAppDataCore::LogBold(std::u16string_view Msg) {
    if (RamLog)
        RamLog->AddBold(Msg);
}

void TAppDataCore::LogEmptyRow() {
    if (RamLog)
        RamLog->AddEmptyRow();
}

void TAppDataCore::LogClear() {
    if (RamLog)
        RamLog->Clear();
}

void TAppDataCore::PopUpLogWindow() {
    if (RamLog)
        RamLog->PopUpWindow();
}

namespace AppDataTesting {

void SetExePath(const std::u16string& path) {
    gExePathOverride = path;
}

// Clears what EstablishIdentity and the constructor set, so a test can build another core; the old
// core object itself is not destroyed.
void ResetProcessState() {
    gAppName.clear();
    gConstructed = false;
    gInitializing = false;
    gPortable = false;
    AppDataCore = nullptr;
}

} // namespace AppDataTesting
void AppLog(TLogVerbLvl Level, std::u16string_view Msg) {
    if (!AppDataCore)
        return;
    switch (Level) {
    // The core has no Log method for debug messages, so they go to the log directly.
    case lvDebug:
        if (AppDataCore->RamLog)
            AppDataCore->RamLog->AddDebug(Msg);
        return;
    case lvVerbose:
        return AppDataCore->LogVerb(Msg);
    case lvHints:
        return AppDataCore->LogHint(Msg);
    case lvInfos:
        return AppDataCore->LogInfo(Msg);
    case lvImportant:
        return AppDataCore->LogImpo(Msg);
    case lvWarnings:
        return AppDataCore->LogWarn(Msg);
    case lvErrors:
        return AppDataCore->LogError(Msg);
    }
    // Reached only with a value that matches none of the listed levels.
    AssertionFailed(u"AppLog: invalid level", "WrenCore.AppData");
}

} // namespace WrenCore
