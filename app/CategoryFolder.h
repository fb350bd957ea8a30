// What lies in the categories folder besides category files. The folder may be shared through a
// sync engine, which puts its own files there: Syncthing's marker folder ".stfolder", its old
// versions in ".stversions", its downloads "~syncthing~*.tmp" / ".syncthing.*.tmp", and the
// conflict copies of every sync engine. None of them is ever a category.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Snipcase {

// True when FileName (a name, no folder) can be a category file: "<name>.txt", neither hidden
// nor temporary, and no conflict copy (this program's own or a sync engine's).
bool IsCategoryFileName(std::u16string_view FileName);

// The categories whose files Folder holds: the categories a first run creates first, in their
// order, then the others by name. Empty when the folder holds none or cannot be read.
std::vector<std::u16string> CategoryNamesInFolder(const std::u16string& Folder);

} // namespace Snipcase
