// Files that hold what only their owner may read (the clipboard backup): creating one with
// owner-only permissions from the start, and taking the group's and others' permissions away from
// one that has them.
#pragma once

#include <string_view>

namespace WrenCore {

// The permissions of a private file: read and write for the owner only (0600).
inline constexpr unsigned PrivateFileMode = 0600;

// The permission bits for a new file at FileName that holds clipboard text: PrivateFileMode, plus
// the group's read and write bits where the user shared the file's folder with a group on purpose:
// the folder is setgid, or gives its group access that it does not give everyone (0750, 0770,
// 0775). A folder as the usual umask makes it (0755) shares nothing.
unsigned NewPrivateFileMode(std::u16string_view FileName);

// The mode for a copy of Original's text (a conflict file beside it) that is never wider than
// Original: NewPrivateFileMode(Original) without the group bits Original lacks.
unsigned NarrowestCopyMode(std::u16string_view Original);

// The mode of a folder the program creates for such files: the owner's only.
inline constexpr unsigned PrivateFolderMode = 0700;

// Creates Path and its missing parents with PrivateFolderMode (less the umask). 0 when it was
// there, 1 when it was made, -1 when it could not be (whoever uses the folder reports why).
int ForcePrivateDirectories(std::u16string_view Path);

// When nothing is at FileName, creates its missing folders and the file, empty, with
// PrivateFileMode. True when it made the file; false when something was already there or the
// system refused (whoever writes the file next reports that with its own message).
bool CreatePrivateFile(std::u16string_view FileName);

// Sets an existing folder that the group or others may use to PrivateFolderMode. True when it
// did; false when there is no folder or it was private already. Raises EFileError "Cannot make the
// folder private: " + Folder + the system's reason when the change is refused.
bool NarrowFolderToPrivate(std::u16string_view Folder);

// Sets an existing file that the group or others may use to PrivateFileMode. True when it did;
// false when there is no file or it was private already. Raises EFileError "Cannot make the file
// private: " + FileName + the system's reason when the change is refused.
bool NarrowToPrivate(std::u16string_view FileName);

} // namespace WrenCore
