// Files that hold what only their owner may read (the clipboard backup): creating one with
// owner-only permissions from the start, and taking the group's and others' permissions away from
// one that has them.
#pragma once

#include <string_view>

namespace WrenCore {

// The permissions of a private file: read and write for the owner only (0600).
inline constexpr unsigned PrivateFileMode = 0600;

// The permission bits for a new file at FileName that holds clipboard text: PrivateFileMode, plus
// the group's read and write bits where the file's folder gives its group access (the user shared
// the folder with a group on purpose).
unsigned NewPrivateFileMode(std::u16string_view FileName);

// The mode for a copy of Original's text (a conflict or recovery file) that is never wider than
// Original: NewPrivateFileMode(CopyName) without the group bits Original lacks. Original missing:
// NewPrivateFileMode(CopyName).
unsigned NarrowestCopyMode(std::u16string_view Original, std::u16string_view CopyName);

// The mode for a folder the program creates for such files: the owner only.
inline constexpr unsigned PrivateFolderMode = 0700;

// When nothing is at FileName, creates its missing folders and the file, empty, with
// PrivateFileMode. True when it made the file; false when something was already there or the
// system refused (whoever writes the file next reports that with its own message).
bool CreatePrivateFile(std::u16string_view FileName);

// Sets an existing file that the group or others may use to PrivateFileMode. True when it did;
// false when there is no file or it was private already. Raises EFileError "Cannot make the file
// private: " + FileName + the system's reason when the change is refused.
bool NarrowToPrivate(std::u16string_view FileName);

} // namespace WrenCore
