#include "Platform.FileLockLinux.h"

#include "WrenCore.IO.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WrenPlatform {

namespace {

class TDir {
public:
    explicit TDir(DIR* dir) : FDir(dir) {}
    ~TDir() {
        if (FDir)
            closedir(FDir);
    }
    TDir(const TDir&) = delete;
    TDir& operator=(const TDir&) = delete;
    DIR* Get() const { return FDir; }

private:
    DIR* FDir;
};

// Entries of /proc and /proc/<pid>/fd named by a number.
bool ParseNumber(const char* name, long& value) {
    if (*name < '0' || *name > '9')
        return false;
    char* end = nullptr;
    value = std::strtol(name, &end, 10);
    return *end == '\0';
}

bool ProcessHasOpen(long pid, dev_t device, ino_t inode, int exceptFd) {
    const std::string fdFolder = "/proc/" + std::to_string(pid) + "/fd";
    TDir fds(opendir(fdFolder.c_str()));
    if (!fds.Get())
        return false; // gone meanwhile, or not ours to inspect
    const bool self = pid == long(getpid());
    const int fdsFd = dirfd(fds.Get());
    while (const dirent* entry = readdir(fds.Get())) {
        long fd = 0;
        if (!ParseNumber(entry->d_name, fd))
            continue;
        if (self && (fd == exceptFd || fd == fdsFd))
            continue;
        struct stat target {};
        // Follows the link to the open file itself: paths may differ, the inode does not.
        if (fstatat(fdsFd, entry->d_name, &target, 0) == 0 && target.st_dev == device &&
            target.st_ino == inode)
            return true;
    }
    return false;
}

} // namespace

bool HasForeignLock(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0; // the whole file
    if (fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        return true;
    // flock locks cannot be queried; taking one for an instant tells whether another is held.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    flock(fd, LOCK_UN);
    return false;
}

bool IsOpenElsewhere(dev_t device, ino_t inode, int exceptFd) {
    TDir proc(opendir("/proc"));
    if (!proc.Get())
        return false;
    while (const dirent* entry = readdir(proc.Get())) {
        long pid = 0;
        if (ParseNumber(entry->d_name, pid) && ProcessHasOpen(pid, device, inode, exceptFd))
            return true;
    }
    return false;
}

bool TLinuxFileLockTest::IsLocked(const std::u16string& fileName) {
    const auto path = WrenCore::ToSystemPath(fileName);
    if (!path || path->empty())
        return true;
    // Non-blocking, so that a named pipe cannot hold the caller up.
    const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return true;
    struct stat info {};
    bool locked = fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || HasForeignLock(fd) ||
                  IsOpenElsewhere(info.st_dev, info.st_ino, fd);
    close(fd);
    return locked;
}

} // namespace WrenPlatform
