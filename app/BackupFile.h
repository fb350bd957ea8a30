// The clipboard backup file: every clipboard text is appended to it, monitored or not. It holds
// whatever the user copied, so it is readable and writable by its owner only: created so, and
// narrowed to that before the next append when it is found readable by others.
#pragma once

#include <string_view>

namespace Snipcase {

// Appends CR LF and Text to FileName (UTF-8, never a byte-order mark), creating the file (mode
// 0600) and its folders when missing. A file that the group or others may read is first set to
// 0600, which is logged; when that is refused nothing is appended and the refusal raises.
// Failures of the append raise as StringToFile's.
void AppendToBackupFile(std::u16string_view FileName, std::u16string_view Text);

} // namespace Snipcase
