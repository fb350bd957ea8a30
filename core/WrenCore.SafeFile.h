// Byte-level whole-file writes that never leave a file half old, half new, and whole-file reads.
//
// ReplaceFileBytes writes to a temporary file in the target's folder, makes it durable (fsync),
// gives it the old file's permission bits and owner, renames it over the target and syncs the
// folder: a crash, a full disk or a kill at any moment leaves either the old or the new file.
// A symbolic link is followed and its target replaced, so the link stays a link. Devices and pipes
// are written in place. Only when the folder refuses new files (read-only folder holding a
// writable file) or the old owner cannot be kept is the file rewritten in place.
//
// Writers lock the file (flock, exclusive) and re-check after locking that the path still names
// the locked file, so a concurrent replace and append never write into a file that has just been
// replaced. Every call returns after the data reached the disk.
//
// Failures raise EInOutError whose message is the system's reason (strerror) and whose Code() is
// the errno value; FileName is not part of the message (callers add it).
#pragma once

#include <string>
#include <string_view>

namespace WrenCore {

// Files of this size or more are refused by ReadFileBytes (2 GiB).
inline constexpr unsigned long long MaxReadableFileSize = 1ULL << 31;

// Replaces the whole content of FileName by Bytes (creating the file when missing). The folder
// must exist.
void ReplaceFileBytes(std::u16string_view FileName, std::string_view Bytes);

// Appends Bytes to FileName (creating the file when missing). On failure the file is cut back to
// its old length, so it never keeps half an append.
void AppendFileBytes(std::u16string_view FileName, std::string_view Bytes);

// The whole content of FileName. Raises EFileError "Cannot open file "<name>". <reason>" or
// "Cannot read file "<name>". <reason>", and "The specified file is too long." for a file of
// MaxReadableFileSize bytes or more.
std::string ReadFileBytes(std::u16string_view FileName);

} // namespace WrenCore
