/*
 * Checks the file's permissions first, then appends one entry.
 */
#include "BackupFile.h"

#include "WrenCore.AppData.h"
#include "WrenCore.PrivateFile.h"
#include "WrenCore.TextFile.h"

#include <string>

namespace Snipcase {

void AppendToBackupFile(std::u16string_view FileName, std::u16string_view Text) {
    // Logs only when CreatePrivateFile returns false, NarrowToPrivate returns true and AppDataCore
    // is set.
    if (!WrenCore::CreatePrivateFile(FileName) && WrenCore::NarrowToPrivate(FileName) &&
        WrenCore::AppDataCore)
        WrenCore::AppDataCore->LogWarn(u"The backup file was readable by other users; it is now "
                                       u"readable by you only: " +
                                       std::u16string(FileName));
    std::u16string entry;
    entry.reserve(Text.size() + 2);
    // CR LF goes first, so even an empty Text adds a line break.
    entry.append(u"\r\n").append(Text);
    WrenCore::StringToFile(FileName, entry, false, WrenCore::bomIfNeeded);
}

} // namespace Snipcase
