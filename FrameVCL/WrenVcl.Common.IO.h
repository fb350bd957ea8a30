// Folder and file checks that explain a failure to the user in an error box, the test whether a
// file is in use, and deleting through the desktop's trash. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace WrenVcl {

// Creates Path with its missing parents; a failure is shown in an error box. True when the folder
// exists now. An empty Path fails an assertion and a malformed one raises, as ForceDirectories.
bool ForceDirectoriesMsg(std::u16string_view Path);

// True when the folder exists; otherwise an error box tells why and the result is false.
bool DirectoryExistMsg(std::u16string_view Path);

// True when the file exists; otherwise an error box tells so and the result is false.
bool FileExistsMsg(std::u16string_view FileName);

// True when the file could not be opened for exclusive reading: another process (or another
// handle of this one) has it open or locked, or it cannot be opened at all. Raises EFileError
// "FileIsLockedR: File does not exist!\r\n" + FileName for a missing file.
bool FileIsLockedR(std::u16string_view FileName);

// Deletes a file or folder: into the desktop's trash when DeleteToRecycle, else for good. With
// ShowConfirm the user is asked first; unless TotalSilence a failure is shown in an error box.
// True when the item is gone. Raises EArgumentException for an empty ItemName.
bool RecycleItem(std::u16string_view ItemName, bool DeleteToRecycle = true, bool ShowConfirm = true,
                 bool TotalSilence = false);

} // namespace WrenVcl
