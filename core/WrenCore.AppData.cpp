#include "WrenCore.AppData.h"

#include "WrenCore.AppDataTesting.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"

#include <atomic>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace WrenCore {
namespace {

constexpr const char* kUnit = "WrenCore.AppData";

// Written once on the main thread during start-up, read everywhere afterwards. The flags are
// atomic only so that reads from worker threads are well defined.
std::u16string gAppName;
std::atomic<bool> gConstructed{false};
std::atomic<bool> gInitializing{false};
std::atomic<bool> gPortable{false};
std::u16string gExePathOverride;

std::u16string ExePath() {
    if (!gExePathOverride.empty())
        return gExePathOverride;
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size())
            return Utf8ToUtf16(std::string_view(buffer.data(), static_cast<size_t>(n)));
        buffer.resize(buffer.size() * 2);
    }
}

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
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return Utf8ToUtf16(found->pw_dir);
    return {};
}

// The per-user configuration folder of the XDG base directory rules (the counterpart of the
// roaming application-data folder); empty when it cannot be found.
std::u16string UserConfigFolder() {
    const std::u16string configHome = Environment("XDG_CONFIG_HOME");
    if (IsAbsolute(configHome))
        return configHome;
    const std::u16string home = HomeFolder();
    return home.empty() ? std::u16string() : EnsureTrailingDelimiter(home) + u".config";
}

// The first absolute folder of XDG_CONFIG_DIRS, else the standard system folder.
std::u16string SystemConfigFolder() {
    const std::u16string dirs = Environment("XDG_CONFIG_DIRS");
    size_t start = 0;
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
    return EnsureTrailingDelimiter(EnsureTrailingDelimiter(base) + name);
}

std::u16string CheckedAppNameForFiles() {
    const std::u16string name = TAppDataCore::AppName();
    for (char16_t c : name)
        WREN_ASSERT(!IsInvalidFileNameChar(c), kUnit, u"Invalid chars in AppName: " + name);
    return name;
}

} // namespace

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
    const std::u16string folder = gPortable ? AppFolder() : JoinFolder(UserConfigFolder(), name);
    if (ForceDir)
        ForceDirectories(folder); // a folder that cannot be made shows up at the first file write
    return folder;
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
    if (gConstructed.exchange(true))
        throw Exception(u"Error! AppDataCore already constructed!");
    for (char16_t c : aAppName)
        WREN_ASSERT(!IsInvalidPathChar(c) && c != u'*' && c != u'?', kUnit,
                    u"Invalid characters in AppName" + aAppName);
    WREN_ASSERT(!aAppName.empty(), kUnit, u"AppName is empty!");
    gAppName = aAppName;
}

void TAppDataCore::DetectPortableMode() {
    gPortable = FileExists(AppFolder() + u"portable.marker");
}

namespace AppDataTesting {

void SetExePath(const std::u16string& path) {
    gExePathOverride = path;
}

void ResetProcessState() {
    gAppName.clear();
    gConstructed = false;
    gInitializing = false;
    gPortable = false;
}

} // namespace AppDataTesting
} // namespace WrenCore
