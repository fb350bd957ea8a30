/*
 * Keeps settings in one file by reading it whole, changing it through TSettingsDocument and
 * replacing it with a freshly written temporary file. WriteString holds an exclusive flock on a
 * separate ".lock" file from before the read until after the replacement, so concurrent writers
 * see each other's changes. ReadString takes no lock and relies on the rename to see either the
 * old or the new whole file. Failures while writing raise EFileError; problems before that only
 * return false.
 */
#include "Platform.SettingsStoreFile.h"

#include "Platform.SettingsDocument.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WrenPlatform {

namespace {

// Closes the descriptor when it leaves scope; Release hands the descriptor over so that it can be
// closed with its result checked.
class TFd {
public:
    explicit TFd(int fd = -1) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0)
            close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    int Release() {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd;
};

// "a/b" gives "a", "/x" gives "/", and a name without a slash gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates missing parents first, recursing up to a folder that exists, and fails when the path
// exists but is not a folder. EEXIST counts as success, for a folder that was made at the same
// moment.
bool MakeFolders(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const std::string parent = FolderOf(folder);
    if (parent != folder && !MakeFolders(parent))
        return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

enum class TReadResult { Ok, Missing, Failed };

// Missing only for ENOENT, so a file that does not exist yet reads as an empty document, while any
// other open error stops the write. The bytes are appended to what bytes already holds.
TReadResult ReadWhole(const std::string& path, std::string& bytes) {
    TFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return errno == ENOENT ? TReadResult::Missing : TReadResult::Failed;
    char buffer[16384];
    for (;;) {
        const ssize_t got = read(fd.Get(), buffer, sizeof buffer);
        if (got == 0)
            return TReadResult::Ok;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return TReadResult::Failed;
        }
        bytes.append(buffer, std::size_t(got));
    }
}

[[noreturn]] void RaiseWriteError(const std::string& path, int error) {
    throw WrenCore::EFileError(u"Cannot write the settings file " + WrenCore::Utf8ToUtf16(path) +
                                   u": " + WrenCore::SysErrorMessage(error),
                               error);
}

// A partial write continues from where it stopped, and EINTR retries.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += std::size_t(wrote);
    }
    return true;
}

// Replaces path by bytes so that a crash at any moment leaves the old or the new file whole.
void ReplaceFile(const std::string& path, const std::string& bytes) {
    // The temporary file sits beside the target, so the rename stays within one folder.
    std::string temp = path + ".XXXXXX";
    TFd fd(mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        RaiseWriteError(path, errno);
    if (!WriteAll(fd.Get(), bytes) || fsync(fd.Get()) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        RaiseWriteError(path, error);
    }
    // The result of close is checked because a write error may be reported only then.
    if (close(fd.Release()) != 0 || rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        RaiseWriteError(path, error);
    }
    // The rename itself must reach the disk too.
    TFd folder(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failed folder sync is ignored, since the file has already been replaced.
    if (folder.Get() >= 0)
        fsync(folder.Get());
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

} // namespace

TFileSettingsStore::TFileSettingsStore(std::string filePath) : FFilePath(std::move(filePath)) {}

// Trailing slashes are removed: XDG_CONFIG_HOME=/home/u/cfg/ gives /home/u/cfg/Wren/Registry.ini.
std::string TFileSettingsStore::DefaultFilePath() {
    std::string configHome;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        configHome = xdg;
    } else {
        const std::string home = HomeFolder();
        if (home.empty())
            return {};
        configHome = home + "/.config";
    }
    while (configHome.size() > 1 && configHome.back() == '/')
        configHome.pop_back();
    return configHome + "/Wren/Registry.ini";
}

bool TFileSettingsStore::WriteString(const std::u16string& keyPath, const std::u16string& name,
                                     const std::u16string& value) {
    if (FFilePath.empty() || !IsUsableKeyPath(keyPath))
        return false;
    if (!MakeFolders(FolderOf(FFilePath)))
        return false;
    // Writers take turns, so that two programs writing at once both keep their values.
    TFd lock(open((FFilePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.Get() < 0)
        return false;
    // The lock is on a file of its own because the settings file is replaced by rename, and a lock
    // on the old file would not be seen by a process that opens the new one. EINTR retries the
    // wait.
    while (flock(lock.Get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return false;
    std::string bytes;
    // Read under the lock, so a value another writer has just saved is kept. A missing file gives
    // an empty document.
    if (ReadWhole(FFilePath, bytes) == TReadResult::Failed)
        return false;
    TSettingsDocument document(bytes);
    // When the value is already stored, nothing is written, yet the call still returns true.
    if (document.Write(keyPath, name, value))
        ReplaceFile(FFilePath, document.Bytes());
    return true; // the lock goes with its descriptor
}

std::optional<std::u16string> TFileSettingsStore::ReadString(const std::u16string& keyPath,
                                                             const std::u16string& name) {
    std::string bytes;
    // A missing file and an unreadable one both give nothing.
    if (FFilePath.empty() || ReadWhole(FFilePath, bytes) != TReadResult::Ok)
        return std::nullopt;
    return TSettingsDocument(bytes).Read(keyPath, name);
}

} // namespace WrenPlatform
