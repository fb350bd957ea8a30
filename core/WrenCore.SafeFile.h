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

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace WrenCore {

// Who a file is, as far as telling "the file we wrote or read" from "a file someone changed
// since" goes: its size, modification time and inode, from fstat. A replace makes a new inode, so
// a file that another program rewrote in place or renamed over ours differs in at least one.
struct RFileIdentity {
    bool Exists = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t MTimeSec = 0;
    std::int64_t MTimeNsec = 0;

    bool operator==(const RFileIdentity&) const = default;
};

// The identity of the file FileName names (links followed); Exists false when there is none.
// Raises EInOutError only for a path that cannot be asked at all (not for a missing file).
RFileIdentity FileIdentityOf(std::u16string_view FileName);

// Removes from Folder (not from its subfolders) the temporary files that ReplaceFileBytes leaves
// when it is killed between writing one and renaming it: ".<name>.<12 letters or digits>.tmp",
// regular, last changed at least MinAgeSeconds ago and locked by no writer. Nothing else is
// touched. Returns the names (not paths) of the files removed; a folder that cannot be read gives
// none.
std::vector<std::u16string> RemoveStaleTempFiles(std::u16string_view Folder,
                                                 int MinAgeSeconds = 60);

// Files of this size or more are refused by ReadFileBytes (2 GiB).
inline constexpr unsigned long long MaxReadableFileSize = 1ULL << 31;

// Replaces the whole content of FileName by Bytes (creating the file when missing). The folder
// must exist. Returns the identity of the file just written. NewFileMode: the permission bits of a
// file that is created (less the umask); a replaced file keeps its own.
RFileIdentity ReplaceFileBytes(std::u16string_view FileName, std::string_view Bytes,
                               unsigned NewFileMode = 0666);

// Appends Bytes to FileName (creating the file when missing). On failure the file is cut back to
// its old length, so it never keeps half an append. Returns the identity of the file after the
// append; when another program wrote to the file at the same moment, an identity that matches no
// file (so that a later comparison sees the change). NewFileMode as for ReplaceFileBytes.
RFileIdentity AppendFileBytes(std::u16string_view FileName, std::string_view Bytes,
                              unsigned NewFileMode = 0666);

// Appends Bytes to FileName only when the file, locked against other writers, is still Expected;
// otherwise writes nothing and returns an identity with Exists false. Bytes may hold any number of
// texts: they reach the disk with one write and one fsync. Failures as AppendFileBytes, and when
// the failed append was cut back, *AfterCutBack (if given) receives the file's identity then.
RFileIdentity AppendFileBytesIfUnchanged(std::u16string_view FileName, std::string_view Bytes,
                                         const RFileIdentity& Expected,
                                         RFileIdentity* AfterCutBack = nullptr);

// The whole content of FileName. Raises EFileError "Cannot open file "<name>". <reason>" or
// "Cannot read file "<name>". <reason>", and "The specified file is too long." for a file of
// MaxReadableFileSize bytes or more. Identity, when given, receives the identity of the file read.
std::string ReadFileBytes(std::u16string_view FileName, RFileIdentity* Identity = nullptr);

} // namespace WrenCore
