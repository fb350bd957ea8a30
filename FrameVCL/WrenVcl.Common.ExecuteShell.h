// Handing locations to the desktop: web addresses and documents to their default programs,
// folders and files to the file manager. The texts are passed as single arguments, never as
// command lines. Main thread only.
#pragma once

#include <string_view>

namespace WrenVcl {

// Opens URL (every '"' written as "%22") with its default program; nothing for an empty URL.
// Failures of the desktop are not reported.
void ExecuteURL(std::u16string_view URL);

// Opens Folder in the file manager when it exists; a missing folder is told in an error box.
void ExecuteExplorer(std::u16string_view Folder);

// Shows the folder of FileName in the file manager with the file selected; when no file manager
// takes such requests, the folder is opened instead. True when the desktop accepted either.
// Raises EFileError "ExecuteExplorerSelect: file not found: " + FileName for a missing file.
bool ExecuteExplorerSelect(std::u16string_view FileName);

} // namespace WrenVcl
