/*
 * Records every name asked about; a file counts as locked only when it is listed in Locked.
 */
#include "Platform.FileLockFake.h"

namespace WrenPlatform {

bool TFakeFileLockTest::IsLocked(const std::u16string& fileName) {
    Asked.push_back(fileName);
    return Locked.count(fileName) > 0;
}

} // namespace WrenPlatform
