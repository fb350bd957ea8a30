// Whether a file is in use elsewhere, so that it could not be opened for exclusive reading.
#pragma once

#include "Platform.ServiceSlot.h"

#include <string>

namespace WrenPlatform {

class IFileLockTest {
public:
    virtual ~IFileLockTest() = default;
    // True when fileName cannot be opened for reading, or is held open or locked by anyone else.
    // Leaves no handle open.
    virtual bool IsLocked(const std::u16string& fileName) = 0;
};

// The test in use: the Linux one unless a test installed another.
TServiceSlot<IFileLockTest>& FileLockTestService();

} // namespace WrenPlatform
