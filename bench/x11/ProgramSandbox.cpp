/*
 * Builds a folder tree for one run under a fresh mkdtemp folder and deletes it in the destructor.
 * Environment points HOME, the XDG variables and the runtime folder into that tree and passes
 * PATH, LANG and the session bus address through with fallbacks. The cache folder is the
 * exception: one per benchmark process, made on first use and removed at process exit, so every
 * sandbox of a run shares it.
 */
#include "ProgramSandbox.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace SnipcaseBench {

namespace fs = std::filesystem;

namespace {

constexpr const char* AppFolderName = "Wren Snipcase";

const fs::path& SharedCacheFolder() {
    // A function-local static is made once, on the first Environment call, and its destructor
    // removes the folder at normal process exit.
    static const struct Folder {
        fs::path Path = MakeTemporaryFolder("snipcase-bench-cache-");
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(Path, ignored);
        }
    } folder;
    return folder.Path;
}

std::string FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so LANG= yields the fallback.
    return value && *value ? value : fallback;
}

} // namespace

fs::path MakeTemporaryFolder(const std::string& prefix) {
    // mkdtemp replaces the six X's in place with random characters and creates the folder with
    // mode 0700; pattern.data() is writable since C++17.
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder in " +
                                 fs::temp_directory_path().string());
    return pattern;
}

ProgramSandbox::ProgramSandbox() : FRoot(MakeTemporaryFolder("snipcase-bench-")) {
    fs::create_directories(FRoot / "home/Documents");
    fs::create_directories(FRoot / "config");
    fs::create_directories(FRoot / "data");
    fs::create_directories(FRoot / "state");
    fs::create_directories(FRoot / "run");
    // replace sets exactly 0700 regardless of the umask, so the runtime folder is private to its
    // owner.
    fs::permissions(FRoot / "run", fs::perms::owner_all, fs::perm_options::replace);
    // Points the XDG Documents folder at the sandboxed HOME, the same path CategoriesFolder builds
    // on.
    std::ofstream(FRoot / "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
}

ProgramSandbox::~ProgramSandbox() {
    // A destructor must not throw, so a folder that cannot be removed is left in the temporary
    // directory.
    std::error_code ignored;
    fs::remove_all(FRoot, ignored);
}

fs::path ProgramSandbox::CategoriesFolder() const {
    return FRoot / "home/Documents" / AppFolderName;
}

fs::path ProgramSandbox::MainCategoryFile() const {
    return CategoriesFolder() / "Main category.txt";
}

fs::path ProgramSandbox::OutputFile() const {
    return FRoot / "program-output.txt";
}

std::vector<std::string> ProgramSandbox::Environment(const std::string& display) const {
    const std::string root = FRoot.string();
    return {
        "HOME=" + root + "/home",
        "XDG_CONFIG_HOME=" + root + "/config",
        "XDG_DATA_HOME=" + root + "/data",
        "XDG_STATE_HOME=" + root + "/state",
        "XDG_CACHE_HOME=" + SharedCacheFolder().string(),
        "XDG_DOCUMENTS_DIR=" + root + "/home/Documents",
        "XDG_RUNTIME_DIR=" + root + "/run",
        "DISPLAY=" + display,
        "QT_QPA_PLATFORM=xcb",
        "PATH=" + FromEnvironment("PATH", "/usr/bin:/bin"),
        "LANG=" + FromEnvironment("LANG", "C.UTF-8"),
        // The caller's session bus when it has one (the run script starts a private one); never
        // an automatically launched bus that would outlive the benchmark.
        "DBUS_SESSION_BUS_ADDRESS=" + FromEnvironment("DBUS_SESSION_BUS_ADDRESS", "disabled:"),
    };
}

} // namespace SnipcaseBench
