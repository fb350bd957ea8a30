// The last resort for a pad that its category file would not take at exit: a new file in the
// settings folder, "<category> (unsaved YYYY-MM-DD HHMMSS).txt", remembered in the settings file
// so that the next start can tell the user where it is.
#pragma once

#include <QDateTime>

#include <string>
#include <string_view>

namespace Snipcase {

// "<Category> (unsaved YYYY-MM-DD HHMMSS).txt", When in local time.
std::u16string RecoveryFileName(std::u16string_view Category, const QDateTime& When);

// Writes Text to a recovery file in Folder, never over an existing file (a second one of the
// same second gets " 2", " 3"... before ".txt"), readable by the owner only (0600), and returns
// its full path. Raises the write's error when it cannot.
std::u16string WriteRecoveryFile(const std::u16string& Folder, std::u16string_view Category,
                                 std::u16string_view Text, const QDateTime& When);

// Records FileName in the settings file for the next start.
void RememberRecoveryFile(const std::u16string& FileName);
// The recovery file recorded by an earlier run, or empty; the record is cleared.
std::u16string TakeRememberedRecoveryFile();

} // namespace Snipcase
