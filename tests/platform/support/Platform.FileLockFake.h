// A lock test for tests: the files named in Locked are in use.
#pragma once

#include "Platform.FileLock.h"

#include <set>
#include <vector>

namespace WrenPlatform {

class TFakeFileLockTest : public IFileLockTest {
public:
    bool IsLocked(const std::u16string& fileName) override;

    std::set<std::u16string> Locked;
    std::vector<std::u16string> Asked;
};

} // namespace WrenPlatform
