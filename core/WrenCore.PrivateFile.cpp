#include "WrenCore.PrivateFile.h"

#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace WrenCore {

namespace {

constexpr mode_t GroupAndOthers = S_IRWXG | S_IRWXO;

} // namespace

unsigned NewPrivateFileMode(std::u16string_view FileName) {
    std::u16string folder;
    try {
        folder = ExtractFolder(FileName, true);
    } catch (const Exception&) {
        return PrivateFileMode;
    }
    const auto path = ToSystemPath(folder.empty() ? u"." : folder);
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0)
        return PrivateFileMode;
    // A folder made under the usual umask (0755) lets the group in only as far as everyone else:
    // nobody shared it. Sharing shows as a group that may do more than others, or a setgid folder.
    const unsigned folderMode = static_cast<unsigned>(info.st_mode);
    const unsigned groupBits = (folderMode & S_IRWXG) >> 3;
    const unsigned otherBits = folderMode & S_IRWXO;
    const bool sharedWithGroup = (folderMode & S_ISGID) != 0 || (groupBits & ~otherBits) != 0;
    if (!sharedWithGroup)
        return PrivateFileMode;
    return PrivateFileMode | (folderMode & (S_IRGRP | S_IWGRP));
}

unsigned NarrowestCopyMode(std::u16string_view Original) {
    const unsigned mode = NewPrivateFileMode(Original);
    const auto path = ToSystemPath(Original);
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0)
        return mode;
    return mode & (static_cast<unsigned>(info.st_mode) | PrivateFileMode);
}

int ForcePrivateDirectories(std::u16string_view Path) {
    if (Path.empty() || FolderExists(Path))
        return 0;
    const auto path = ToSystemPath(Path);
    if (!path)
        return -1;
    for (std::size_t slash = path->find('/', 1); slash != std::string::npos;
         slash = path->find('/', slash + 1)) {
        if ((*path)[slash - 1] != '/')
            ::mkdir(path->substr(0, slash).c_str(), static_cast<mode_t>(PrivateFolderMode));
    }
    ::mkdir(path->c_str(), static_cast<mode_t>(PrivateFolderMode));
    return FolderExists(Path) ? 1 : -1;
}

bool CreatePrivateFile(std::u16string_view FileName) {
    try {
        const std::u16string folder = ExtractFolder(FileName, true);
        const auto path = ToSystemPath(FileName);
        if (folder.empty() || !path)
            return false;
        if (ForceDirectories(folder) < 0)
            return false;
        // O_EXCL: a file that appeared meanwhile keeps what it holds; O_NOFOLLOW: a link planted
        // at the path is not followed to create a file elsewhere.
        const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              static_cast<mode_t>(PrivateFileMode));
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool NarrowFolderToPrivate(std::u16string_view Folder) {
    const auto path = ToSystemPath(Folder);
    struct stat info {};
    // lstat: a link planted in the folder's place is not followed to change another folder.
    if (!path || path->empty() || ::lstat(path->c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        !(info.st_mode & GroupAndOthers))
        return false;
    if (::chmod(path->c_str(), static_cast<mode_t>(PrivateFolderMode)) != 0) {
        const int error = errno;
        throw EFileError(u"Cannot make the folder private: " + std::u16string(Folder) + u"\r\n" +
                             SysErrorMessage(error),
                         error);
    }
    return true;
}

bool NarrowToPrivate(std::u16string_view FileName) {
    const auto path = ToSystemPath(FileName);
    struct stat info {};
    if (!path || path->empty() || ::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !(info.st_mode & GroupAndOthers))
        return false;
    if (::chmod(path->c_str(), static_cast<mode_t>(PrivateFileMode)) != 0) {
        const int error = errno;
        throw EFileError(u"Cannot make the file private: " + std::u16string(FileName) + u"\r\n" +
                             SysErrorMessage(error),
                         error);
    }
    return true;
}

} // namespace WrenCore
