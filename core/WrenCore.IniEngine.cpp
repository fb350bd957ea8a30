/*
 * Shares one TIniStore per file across the process and keeps its document in step with the file on
 * disk. Open looks in a registry of weak pointers keyed by resolved path, so a store lives only as
 * long as someone holds it. Reads and changes take the store's lock and first call RefreshLocked.
 * It compares a stat signature with the one taken at load and, when they differ, reloads the file
 * and replays the pending changes on top. A change is recorded only after a writability check, and
 * Flush serializes the document, replaces the file and takes the written bytes as the new state.
 */
#include "WrenCore.IniEngine.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.PrivateFile.h"
#include "WrenCore.SafeFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>

namespace WrenCore {
namespace {

// Guards gStores, and is taken only in Open.
std::mutex gRegistryLock;
// Holds weak pointers, so the registry never keeps a store alive. Open prunes expired slots.
std::unordered_map<std::string, std::weak_ptr<TIniStore>> gStores;

// Two spellings of one file share a store: the folder is resolved (it exists once an INI object
// has been created on it) and the name appended.
std::string RegistryKey(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char resolved[PATH_MAX];
    if (realpath(folder.c_str(), resolved))
        return std::string(resolved) + "/" + name;
    return path;
}

// Joins the two fields so that whole timestamps compare: 2 s and 5 ns give 2000000005.
long long Nanoseconds(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Reads the whole file, or says why it cannot.
std::optional<std::string> ReadWhole(const std::string& path, std::u16string& whyNot) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        whyNot = SysErrorMessage(errno);
        return std::nullopt;
    }
    std::string bytes;
    struct stat st {};
    if (fstat(fd, &st) != 0)
        whyNot = SysErrorMessage(errno);
    else if (S_ISDIR(st.st_mode))
        whyNot = SysErrorMessage(EISDIR);
    else if (st.st_size > MaxIniFileSize)
        whyNot = u"The file is too large for an INI file";
    else {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            // A read cut short by a signal is retried.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                whyNot = SysErrorMessage(errno);
                break;
            }
            if (n == 0)
                break;
            bytes.append(buffer, static_cast<size_t>(n));
            if (bytes.size() > static_cast<size_t>(MaxIniFileSize)) { // grew while reading
                whyNot = u"The file is too large for an INI file";
                break;
            }
        }
    }
    close(fd);
    if (!whyNot.empty())
        return std::nullopt;
    return bytes;
}

} // namespace

std::shared_ptr<TIniStore> TIniStore::Open(const std::u16string& FileName) {
    // The key is worked out before the lock is taken, because realpath touches the file system.
    const std::string key = RegistryKey(Utf16ToUtf8(FileName));
    std::lock_guard guard(gRegistryLock);
    std::erase_if(gStores, [](const auto& entry) { return entry.second.expired(); });
    // operator[] makes an empty slot for a new key, whose lock() gives null. Lookup and creation
    // both run under the lock, so two threads opening one file get the same store.
    std::weak_ptr<TIniStore>& slot = gStores[key];
    if (auto existing = slot.lock())
        return existing;
    // Uses new rather than make_shared, because the constructor is private.
    std::shared_ptr<TIniStore> store(new TIniStore(FileName));
    slot = store;
    return store;
}

TIniStore::TIniStore(std::u16string fileName)
    : FFileName(std::move(fileName)), FSystemPath(Utf16ToUtf8(FFileName)) {}

// error is 0 on success. A missing file gives exists false with every other field zero, so two
// probes of a missing file compare equal. A replace by rename changes device or inode, and an
// in-place write changes size or times.
TIniStore::Signature TIniStore::Probe(const std::string& path, int& error) {
    Signature signature;
    struct stat st {};
    error = 0;
    if (stat(path.c_str(), &st) != 0) {
        error = errno;
        return signature;
    }
    signature.exists = true;
    signature.device = st.st_dev;
    signature.inode = st.st_ino;
    signature.size = st.st_size;
    signature.modifiedNs = Nanoseconds(st.st_mtim);
    signature.changedNs = Nanoseconds(st.st_ctim);
    return signature;
}

// Caller holds FLock. The reload is skipped only when the file was loaded, was readable and shows
// the same signature.
void TIniStore::RefreshLocked() {
    int error = 0;
    const Signature now = Probe(FSystemPath, error);
    // An unreadable file is looked at again on every access, in case it has been repaired.
    if (FLoaded && !FUnreadable && now == FLoadedSignature)
        return;
    FLoadedSignature = now;
    LoadLocked();
    // Set after LoadLocked, which clears FUnreadable. A missing file or folder reads as empty, but
    // another stat failure, such as EACCES, marks the file unreadable so that it is never
    // overwritten.
    if (!now.exists && error != ENOENT && error != ENOTDIR && error != 0)
        FUnreadable = SysErrorMessage(error);
}

void TIniStore::LoadLocked() {
    // Starts from an empty document, so a deleted file reads as empty plus the pending changes.
    FDoc = TIniDocument();
    FUnreadable.reset();
    if (FLoadedSignature.exists) {
        std::u16string whyNot;
        if (std::optional<std::string> bytes = ReadWhole(FSystemPath, whyNot))
            FDoc = TIniDocument::Parse(*bytes);
        else
            FUnreadable = whyNot;
    }
    FLoaded = true;
    // This process's unwritten changes stay on top of what another process wrote meanwhile.
    for (const Change& change : FPending)
        Apply(change);
}

void TIniStore::Apply(const Change& change) {
    switch (change.kind) {
    case Change::Set:
        FDoc.SetValue(change.section, change.key, change.value);
        break;
    case Change::Delete:
        FDoc.DeleteKey(change.section, change.key);
        break;
    case Change::Erase:
        FDoc.EraseSection(change.section);
        break;
    }
}

// Refreshes first, so the change lands on the current content. The check throws before Apply, so a
// refused change neither alters the document nor becomes pending.
void TIniStore::Record(Change change) {
    std::lock_guard guard(FLock);
    RefreshLocked();
    CheckWritableLocked(); // a write the file will refuse fails now, not only when flushed
    Apply(change);
    FPending.push_back(std::move(change));
}

std::optional<std::u16string> TIniStore::Value(std::u16string_view section,
                                               std::u16string_view key) {
    std::lock_guard guard(FLock);
    RefreshLocked();
    return FDoc.Value(section, key);
}

bool TIniStore::SectionExists(std::u16string_view section) {
    std::lock_guard guard(FLock);
    RefreshLocked();
    return FDoc.SectionExists(section);
}

std::vector<std::u16string> TIniStore::Keys(std::u16string_view section) {
    std::lock_guard guard(FLock);
    RefreshLocked();
    return FDoc.Keys(section);
}

std::vector<std::u16string> TIniStore::Sections() {
    std::lock_guard guard(FLock);
    RefreshLocked();
    return FDoc.Sections();
}

void TIniStore::SetValue(std::u16string_view section, std::u16string_view key,
                         std::u16string_view value) {
    Record({Change::Set, std::u16string(section), std::u16string(key), std::u16string(value)});
}

void TIniStore::DeleteKey(std::u16string_view section, std::u16string_view key) {
    Record({Change::Delete, std::u16string(section), std::u16string(key), {}});
}

void TIniStore::EraseSection(std::u16string_view section) {
    Record({Change::Erase, std::u16string(section), {}, {}});
}

bool TIniStore::HasPendingWrites() {
    // Does no refresh, since only this process's unwritten changes count.
    std::lock_guard guard(FLock);
    return !FPending.empty();
}

// Throws EIniFileException at the first obstacle, checking them in this order.
void TIniStore::CheckWritableLocked() {
    auto fail = [&](const std::u16string& reason) {
        throw EIniFileException(u"Unable to write to " + FFileName, reason);
    };
    if (FUnreadable)
        fail(*FUnreadable); // never overwrite what could not be read
    struct stat st {};
    // A missing file skips this test, because the stat fails.
    if (stat(FSystemPath.c_str(), &st) == 0 &&
        ((st.st_mode & 0222) == 0 || access(FSystemPath.c_str(), W_OK) != 0))
        fail(SysErrorMessage(EACCES)); // read-only stays read-only, also for root
    const size_t slash = FSystemPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : FSystemPath.substr(0, slash + 1);
    // The folder needs write and search rights even when the file itself is writable.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        fail(SysErrorMessage(errno));
    struct statvfs fs {};
    // A failed statvfs is not treated as an obstacle.
    if (statvfs(folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        fail(SysErrorMessage(EROFS));
}

void TIniStore::Flush() {
    std::lock_guard guard(FLock);
    // With nothing pending, Flush does no I/O, even if the file changed.
    if (FPending.empty())
        return;
    // Merges another process's writes with the pending changes before anything is written.
    RefreshLocked();
    CheckWritableLocked();
    const std::string bytes = FDoc.Serialize();
    try {
        ReplaceFileBytes(FFileName, bytes, PrivateFileMode);
    } catch (const Exception& e) {
        // The system's message becomes the Reason. FPending is cleared only after success, so a
        // failed Flush can be retried.
        throw EIniFileException(u"Unable to write to " + FFileName, e.Message());
    }
    FPending.clear();
    // From now on the document is what the file holds (a Windows-1252 file became UTF-8).
    FDoc = TIniDocument::Parse(bytes);
    int error = 0;
    // Records the new file's signature so that the next access does not reload what was just
    // written. The probe's error is ignored.
    FLoadedSignature = Probe(FSystemPath, error);
}

} // namespace WrenCore
