#include "BackupFile.h"

#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"
#include "WrenCore.TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace Snipcase {

namespace {

// Creates the file empty with owner-only permissions when nothing is at its path. Any failure
// is left for the append to report with its own message.
void CreatePrivateFile(std::u16string_view FileName) {
    try {
        const std::u16string folder = WrenCore::ExtractFolder(FileName, true);
        const auto path = WrenCore::ToSystemPath(FileName);
        if (folder.empty() || !path)
            return;
        WrenCore::ForceDirectories(folder);
        const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              S_IRUSR | S_IWUSR);
        if (fd >= 0)
            ::close(fd);
    } catch (const WrenCore::Exception&) {
    }
}

} // namespace

void AppendToBackupFile(std::u16string_view FileName, std::u16string_view Text) {
    CreatePrivateFile(FileName);
    std::u16string entry;
    entry.reserve(Text.size() + 2);
    entry.append(u"\r\n").append(Text);
    WrenCore::StringToFile(FileName, entry, false, WrenCore::bomIfNeeded);
}

} // namespace Snipcase
