/*
 * Holds the program's one file lock test slot, whose factory makes a TLinuxFileLockTest, created
 * on first call.
 */
#include "Platform.FileLock.h"

#include "Platform.FileLockLinux.h"

namespace WrenPlatform {

TServiceSlot<IFileLockTest>& FileLockTestService() {
    static TServiceSlot<IFileLockTest> slot(
        []() -> std::unique_ptr<IFileLockTest> { return std::make_unique<TLinuxFileLockTest>(); });
    return slot;
}

} // namespace WrenPlatform
