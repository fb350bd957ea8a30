// The clipboard backup file: every clipboard text is appended to it, monitored or not. It holds
// whatever the user copied, so it is created readable and writable by its owner only; a file
// that exists keeps the permissions it has.
#pragma once

#include <string_view>

namespace Snipcase {

// Appends CR LF and Text to FileName (UTF-8, never a byte-order mark), creating the file (mode
// 0600) and its folders when missing. Failures raise as StringToFile's.
void AppendToBackupFile(std::u16string_view FileName, std::u16string_view Text);

} // namespace Snipcase
