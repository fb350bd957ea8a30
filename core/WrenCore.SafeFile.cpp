#include "WrenCore.SafeFile.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.HugePages.h"
#include "WrenCore.IO.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace WrenCore {
namespace {

constexpr int MaxSymlinkHops = 40;
constexpr int MaxTempNameAttempts = 100;
constexpr size_t MaxTempNamePrefix = 64;
constexpr size_t TempSuffixLength = 12;
constexpr std::string_view TempExtension = ".tmp";
constexpr size_t MaxWriteChunk = size_t(1) << 30;
constexpr size_t ReadChunk = size_t(1) << 16;
// Another writer holds the lock only for one write; waiting longer means something is wrong.
constexpr auto LockWait = std::chrono::seconds(10);
constexpr auto LockPoll = std::chrono::milliseconds(5);

[[noreturn]] void ThrowSystemError(int error) {
    throw EInOutError(SysErrorMessage(error), error);
}

RFileIdentity IdentityOf(const struct stat& info) {
    RFileIdentity identity;
    identity.Exists = true;
    identity.Device = static_cast<std::uint64_t>(info.st_dev);
    identity.Inode = static_cast<std::uint64_t>(info.st_ino);
    identity.Size = static_cast<std::uint64_t>(info.st_size);
    identity.MTimeSec = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    identity.MTimeNsec = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return identity;
}

RFileIdentity IdentityOfFd(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        ThrowSystemError(errno);
    return IdentityOf(info);
}

class FileHandle {
public:
    explicit FileHandle(int fd = -1) : FFd(fd) {}
    ~FileHandle() { Reset(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            FFd = std::exchange(other.FFd, -1);
        }
        return *this;
    }
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    void Reset() {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }
    // Some file systems report write errors only when the file is closed.
    void CloseChecked() {
        const int fd = std::exchange(FFd, -1);
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
            ThrowSystemError(errno);
    }

private:
    int FFd;
};

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::string SystemPathOrThrow(std::u16string_view fileName) {
    auto path = ToSystemPath(fileName);
    if (!path)
        ThrowSystemError(EINVAL);
    return std::move(*path);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all of bytes at the file position, or from the start of the file when FromStart.
void WriteAll(int fd, std::string_view bytes, bool fromStart = false) {
    off_t offset = 0;
    while (!bytes.empty()) {
        const size_t chunk = std::min(bytes.size(), MaxWriteChunk);
        const ssize_t written = fromStart ? ::pwrite(fd, bytes.data(), chunk, offset)
                                          : ::write(fd, bytes.data(), chunk);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError(errno);
        }
        if (written == 0)
            ThrowSystemError(EIO);
        bytes.remove_prefix(static_cast<size_t>(written));
        offset += written;
    }
}

void SyncFile(int fd) {
    while (::fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EINVAL || errno == EROFS)
            return; // pipes and devices: nothing is kept that could be synced
        ThrowSystemError(errno);
    }
}

// Makes a rename or a new directory entry durable. A folder that cannot be opened or synced at
// all (some file systems) is not an error; a failing disk is.
void SyncFolder(const std::string& folder) {
    FileHandle dir(OpenRetrying(folder, O_RDONLY | O_DIRECTORY));
    if (!dir.Valid())
        return;
    while (::fsync(dir.Get()) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EIO)
            ThrowSystemError(errno);
        return;
    }
}

void ClearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// The file a chain of symbolic links ends at, so that a replace writes the link's target and
// leaves the link itself alone. A dangling link gives the missing target, which is then created.
std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < MaxSymlinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path; // missing or unreachable: the open that follows reports why
        std::string link(static_cast<size_t>(std::max<off_t>(info.st_size, 255)) + 1, '\0');
        ssize_t length;
        while ((length = ::readlink(path.c_str(), link.data(), link.size())) ==
               static_cast<ssize_t>(link.size()))
            link.resize(link.size() * 2);
        if (length < 0)
            return path;
        link.resize(static_cast<size_t>(length));
        path = link.starts_with('/') ? link : FolderOf(path) + "/" + link;
    }
    ThrowSystemError(ELOOP);
}

void LockExclusive(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + LockWait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return; // a file system without locks: writing unlocked beats not writing
        if (std::chrono::steady_clock::now() >= deadline)
            throw EInOutError(u"The file is locked by another writer", EWOULDBLOCK);
        std::this_thread::sleep_for(LockPoll);
    }
}

struct LockedFile {
    FileHandle handle;
    struct stat info {};
};

// Opens path and locks it; then checks that path still names the locked file, since another
// writer may have renamed a new file over it while we waited. Empty when the file is missing
// (and flags do not create it). Devices and pipes are returned unlocked.
std::optional<LockedFile> OpenLocked(const std::string& path, int flags, mode_t mode) {
    // Writers that keep replacing the file can make us lose this race again and again on a busy
    // machine; a count of attempts would then fail a write that only had to wait its turn.
    const auto deadline = std::chrono::steady_clock::now() + LockWait;
    while (std::chrono::steady_clock::now() < deadline) {
        LockedFile file{FileHandle(OpenRetrying(path, flags | O_NONBLOCK, mode))};
        if (!file.handle.Valid()) {
            if (errno == ENOENT && !(flags & O_CREAT))
                return std::nullopt;
            ThrowSystemError(errno);
        }
        ClearNonBlocking(file.handle.Get());
        if (::fstat(file.handle.Get(), &file.info) != 0)
            ThrowSystemError(errno);
        if (!S_ISREG(file.info.st_mode))
            return file;
        LockExclusive(file.handle.Get());
        struct stat named {};
        if (::stat(path.c_str(), &named) == 0 && named.st_dev == file.info.st_dev &&
            named.st_ino == file.info.st_ino) {
            ::fstat(file.handle.Get(), &file.info); // the size as of now, under the lock
            return file;
        }
    }
    ThrowSystemError(EAGAIN);
}

std::string RandomSuffix() {
    static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[TempSuffixLength];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // No entropy available: the time and the process still make a name; O_EXCL keeps it safe.
        unsigned long long seed = static_cast<unsigned long long>(
                                      std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                  (static_cast<unsigned long long>(::getpid()) << 32);
        for (unsigned char& byte : random) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string suffix;
    for (unsigned char byte : random)
        suffix.push_back(Alphabet[byte % (sizeof Alphabet - 1)]);
    return suffix;
}

// The start of a file name, cut at a character boundary of its UTF-8 text.
std::string NamePrefix(const std::string& name) {
    if (name.size() <= MaxTempNamePrefix)
        return name;
    size_t cut = MaxTempNamePrefix;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// A new file beside the target, removed again unless Commit() was called.
class TempFile {
public:
    TempFile(const std::string& target, mode_t mode) {
        const std::string folder = FolderOf(target);
        const std::string stem =
            (folder == "/" ? "" : folder) + "/." + NamePrefix(NameOf(target)) + ".";
        for (int attempt = 0; attempt < MaxTempNameAttempts; ++attempt) {
            FPath = stem + RandomSuffix() + std::string(TempExtension);
            FHandle = FileHandle(OpenRetrying(FPath, O_WRONLY | O_CREAT | O_EXCL, mode));
            if (FHandle.Valid()) {
                // Held until the file is renamed or removed: a start that clears what killed
                // writers left behind tells a live writer's file by it.
                ::flock(FHandle.Get(), LOCK_EX | LOCK_NB);
                return;
            }
            FError = errno;
            if (FError != EEXIST)
                break;
        }
        FPath.clear();
    }
    ~TempFile() {
        FHandle.Reset();
        if (!FPath.empty())
            ::unlink(FPath.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool Created() const { return FHandle.Valid(); }
    int Error() const { return FError; }
    int Fd() const { return FHandle.Get(); }
    const std::string& Path() const { return FPath; }
    void CloseChecked() { FHandle.CloseChecked(); }
    void Commit() { FPath.clear(); }

private:
    FileHandle FHandle;
    std::string FPath;
    int FError = 0;
};

// Gives the temporary file the old file's owner and permission bits. False when the owner cannot
// be kept (we are not allowed to give the file away): then only writing in place keeps it.
bool TakeOverOwnerAndMode(int fd, const struct stat& old) {
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            return false;
    }
    // After fchown, which clears set-user-ID bits, so that they come back too.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        ThrowSystemError(errno);
    return true;
}

// Makes sure that size bytes from the start of the file have their blocks on the disk, without
// changing what the file holds or its size, so that writing them cannot run out of space half way.
// On a file system that cannot reserve, the free space must hold all of the new bytes.
void ReserveSpace(int fd, size_t size) {
    if (size == 0)
        return;
    int result;
    do
        result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return;
    if (errno != EOPNOTSUPP)
        ThrowSystemError(errno);
    struct statvfs space {};
    if (::fstatvfs(fd, &space) == 0 &&
        static_cast<unsigned long long>(space.f_bavail) * space.f_frsize < size)
        ThrowSystemError(ENOSPC);
}

// For a file whose folder takes no new file, or whose owner a new file could not keep. The old
// bytes are overwritten only once the space for the new ones is reserved, and the file is cut to
// its new length only after they are written: a full disk leaves the old text whole. Only a crash
// in the middle of the write can still leave a mix of the two.
RFileIdentity RewriteInPlace(LockedFile& file, std::string_view bytes) {
    const int fd = file.handle.Get();
    if (!S_ISREG(file.info.st_mode)) {
        WriteAll(fd, bytes); // devices and pipes take the bytes as they come
        SyncFile(fd);
        const RFileIdentity identity = IdentityOfFd(fd);
        file.handle.CloseChecked();
        return identity;
    }
    ReserveSpace(fd, bytes.size());
    WriteAll(fd, bytes, true);
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        ThrowSystemError(errno);
    SyncFile(fd);
    const RFileIdentity identity = IdentityOfFd(fd);
    file.handle.CloseChecked();
    return identity;
}

} // namespace

RFileIdentity FileIdentityOf(std::u16string_view FileName) {
    const std::string path = SystemPathOrThrow(FileName);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return IdentityOf(info);
}

RFileIdentity ReplaceFileBytes(std::u16string_view FileName, std::string_view Bytes,
                               unsigned NewFileMode) {
    const auto newMode = static_cast<mode_t>(NewFileMode & 07777);
    const std::string target = FollowLinks(SystemPathOrThrow(FileName));
    std::optional<LockedFile> existing = OpenLocked(target, O_WRONLY, 0);
    if (existing && !S_ISREG(existing->info.st_mode))
        return RewriteInPlace(*existing, Bytes);
    // A file that exists is private to us until it carries the old file's bits.
    TempFile temp(target, existing ? 0600 : newMode);
    if (!temp.Created()) {
        // Only a folder that refuses new names may fall back to writing in place; a full disk
        // or a missing folder must leave the old file untouched.
        if (temp.Error() != EACCES && temp.Error() != EPERM)
            ThrowSystemError(temp.Error());
        if (!existing)
            existing = OpenLocked(target, O_WRONLY | O_CREAT, newMode);
        const RFileIdentity identity = RewriteInPlace(*existing, Bytes);
        SyncFolder(FolderOf(target));
        return identity;
    }
    if (existing && !TakeOverOwnerAndMode(temp.Fd(), existing->info))
        return RewriteInPlace(*existing, Bytes);
    WriteAll(temp.Fd(), Bytes);
    SyncFile(temp.Fd());
    // A rename keeps the inode, size and modification time: this is the file's identity in place.
    const RFileIdentity identity = IdentityOfFd(temp.Fd());
    temp.CloseChecked();
    if (::rename(temp.Path().c_str(), target.c_str()) != 0)
        ThrowSystemError(errno);
    temp.Commit();
    SyncFolder(FolderOf(target));
    // The lock on the old file is held until the new one is in place.
    if (existing)
        existing->handle.Reset();
    return identity;
}

namespace {

RFileIdentity AppendLocked(const std::string& path, std::string_view bytes,
                           const RFileIdentity* expected, RFileIdentity* afterCutBack,
                           mode_t newMode) {
    // A file that was expected to be there is not created again when it has gone.
    std::optional<LockedFile> file =
        OpenLocked(path, O_WRONLY | O_APPEND | (expected ? 0 : O_CREAT), newMode);
    if (!file)
        return {};
    const int fd = file->handle.Get();
    const bool regular = S_ISREG(file->info.st_mode);
    // Asked under the lock, so that no other writer of ours can change the file in between.
    if (expected && (!regular || IdentityOf(file->info) != *expected))
        return {};
    const off_t oldSize = file->info.st_size;
    RFileIdentity identity;
    try {
        WriteAll(fd, bytes);
        // Taken at once, before the sync: a program that writes the file without asking for the
        // lock must not have its change taken for ours. Should one have come in even so, the
        // size tells, and the identity then matches no file, so the next save looks again.
        identity = IdentityOfFd(fd);
        if (regular && identity.Size != static_cast<std::uint64_t>(oldSize) + bytes.size())
            identity.MTimeNsec = -1;
        SyncFile(fd);
    } catch (...) {
        // Half an append would glue the next one to a fragment; the old end is the safe state.
        if (regular && ::ftruncate(fd, oldSize) == 0) {
            ::fsync(fd);
            struct stat info {};
            if (afterCutBack && ::fstat(fd, &info) == 0)
                *afterCutBack = IdentityOf(info);
        }
        throw;
    }
    file->handle.CloseChecked();
    if (regular && oldSize == 0)
        SyncFolder(FolderOf(FollowLinks(path))); // the file may be new: make its name durable
    return identity;
}

} // namespace

RFileIdentity AppendFileBytes(std::u16string_view FileName, std::string_view Bytes,
                              unsigned NewFileMode) {
    return AppendLocked(SystemPathOrThrow(FileName), Bytes, nullptr, nullptr,
                        static_cast<mode_t>(NewFileMode & 07777));
}

RFileIdentity AppendFileBytesIfUnchanged(std::u16string_view FileName, std::string_view Bytes,
                                         const RFileIdentity& Expected,
                                         RFileIdentity* AfterCutBack) {
    if (!Expected.Exists)
        return {};
    return AppendLocked(SystemPathOrThrow(FileName), Bytes, &Expected, AfterCutBack, 0);
}

namespace {

// ".<name>.<suffix>.tmp", as TempFile names its files.
bool IsTempFileName(std::string_view name) {
    const size_t tail = 1 + TempSuffixLength + TempExtension.size();
    if (name.size() < 2 + tail || name[0] != '.' || !name.ends_with(TempExtension))
        return false;
    const std::string_view suffix = name.substr(name.size() - tail, tail - TempExtension.size());
    return suffix[0] == '.' && std::all_of(suffix.begin() + 1, suffix.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

// Removes the file at name in the folder fd when it is a stale temporary file: old enough, and
// no writer holds its lock (the lock is taken here, so that no writer can take it meanwhile).
bool RemoveIfStale(int folderFd, const char* name, int minAgeSeconds) {
    FileHandle file(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::seconds(info.st_mtim.tv_sec) +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    if (std::chrono::system_clock::now() - changed < std::chrono::seconds(minAgeSeconds))
        return false;
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // The name must still be the file just checked.
    struct stat named {};
    if (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != info.st_dev || named.st_ino != info.st_ino)
        return false;
    return ::unlinkat(folderFd, name, 0) == 0;
}

} // namespace

std::vector<std::u16string> RemoveStaleTempFiles(std::u16string_view Folder, int MinAgeSeconds) {
    std::vector<std::u16string> removed;
    const auto path = ToSystemPath(Folder);
    if (!path || path->empty())
        return removed;
    const int folderFd = OpenRetrying(*path, O_RDONLY | O_DIRECTORY);
    if (folderFd < 0)
        return removed;
    // fdopendir owns the descriptor from here on.
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return removed;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir))
        if (IsTempFileName(entry->d_name))
            candidates.emplace_back(entry->d_name);
    for (const std::string& name : candidates)
        if (RemoveIfStale(::dirfd(dir), name.c_str(), MinAgeSeconds))
            removed.push_back(Utf8ToUtf16(name));
    ::closedir(dir);
    if (!removed.empty())
        SyncFolder(*path);
    return removed;
}

std::string ReadFileBytes(std::u16string_view FileName, RFileIdentity* Identity) {
    const auto failure = [&](const char16_t* what, int error) {
        return EFileError(what + std::u16string(FileName) + u"\". " + SysErrorMessage(error),
                          error);
    };
    const auto path = ToSystemPath(FileName);
    if (!path)
        throw failure(u"Cannot open file \"", EINVAL);
    // Non-blocking so that a pipe without a writer reads as empty instead of hanging.
    FileHandle file(OpenRetrying(*path, O_RDONLY | O_NONBLOCK));
    if (!file.Valid())
        throw failure(u"Cannot open file \"", errno);
    ClearNonBlocking(file.Get());
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        throw failure(u"Cannot read file \"", errno);
    if (Identity)
        *Identity = IdentityOf(info);
    const auto tooLong = [] { return EFileError(u"The specified file is too long.", EFBIG); };
    if (S_ISREG(info.st_mode) &&
        static_cast<unsigned long long>(info.st_size) >= MaxReadableFileSize)
        throw tooLong();
    std::string bytes;
    // One byte more than the size, so that the end is seen without growing the buffer; a big
    // file's buffer is asked for huge pages before the read touches it.
    bytes.reserve(S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) + 1 : ReadChunk);
    AdviseHugePages(bytes.data(), bytes.capacity());
    bytes.resize(bytes.capacity());
    size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(std::min<size_t>(bytes.size() * 2, MaxReadableFileSize));
        const ssize_t got = ::read(file.Get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw failure(u"Cannot read file \"", errno);
        }
        if (got == 0)
            break;
        used += static_cast<size_t>(got);
        if (used >= MaxReadableFileSize)
            throw tooLong();
    }
    bytes.resize(used);
    return bytes;
}

} // namespace WrenCore
