// What a path names on disk. A file is expected in many places (a category file, the list, the
// separator); a folder or a device there is damage to report, not a file to read.
#pragma once

#include "WrenCore.IO.h"

#include <filesystem>
#include <string>

namespace Snipcase {

// Something, of whatever kind, is at FileName.
inline bool PathTaken(const std::u16string& FileName) {
    const auto path = WrenCore::ToSystemPath(FileName);
    std::error_code error;
    return path && !path->empty() && std::filesystem::exists(*path, error);
}

// FileName is a regular file (or a link to one).
inline bool IsRegularFile(const std::u16string& FileName) {
    const auto path = WrenCore::ToSystemPath(FileName);
    std::error_code error;
    return path && !path->empty() && std::filesystem::is_regular_file(*path, error);
}

} // namespace Snipcase
