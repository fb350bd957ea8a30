// The lock test on Linux, where opening never fails because someone else has the file open.
// A file counts as in use when another open file description refers to it (found through
// /proc/<pid>/fd of every process we may inspect, this one included) or when any record lock
// (POSIX or open-file-description) or flock lock is held on it. Processes of other users are
// seen only through their locks.
#pragma once

#include "Platform.FileLock.h"

#include <sys/types.h>

namespace WrenPlatform {

class TLinuxFileLockTest : public IFileLockTest {
public:
    bool IsLocked(const std::u16string& fileName) override;
};

// Whether some lock that another open file description holds on the file of fd conflicts with
// exclusive access.
bool HasForeignLock(int fd);

// Whether a file descriptor of any process we may inspect, other than exceptFd of this process,
// refers to the file (device, inode).
bool IsOpenElsewhere(dev_t device, ino_t inode, int exceptFd);

} // namespace WrenPlatform
