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

namespace {

// Takes the group's and others' access away from what Name names, when it is a folder (Folder) or
// a regular file that they may use. A file's link is followed (the file is what counts); a
// folder's is not (also when the name ends with a delimiter): a link planted in a folder's place
// changes no other folder.
bool NarrowMode(std::u16string_view Name, bool Folder) {
    auto path = ToSystemPath(Name);
    while (Folder && path && path->size() > 1 && path->back() == '/')
        path->pop_back();
    struct stat info {};
    if (!path || path->empty() || (Folder ? ::lstat : ::stat)(path->c_str(), &info) != 0 ||
        !(Folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) ||
        !(info.st_mode & GroupAndOthers))
        return false;
    const unsigned mode = Folder ? PrivateFolderMode : PrivateFileMode;
    if (::chmod(path->c_str(), static_cast<mode_t>(mode)) != 0) {
        const int error = errno;
        throw EFileError(std::u16string(Folder ? u"Cannot make the folder private: "
                                               : u"Cannot make the file private: ") +
                             std::u16string(Name) + u"\r\n" + SysErrorMessage(error),
                         error);
    }
    return true;
}

} // namespace

bool NarrowFolderToPrivate(std::u16string_view Folder) {
    return NarrowMode(Folder, true);
}

bool NarrowToPrivate(std::u16string_view FileName) {
    return NarrowMode(FileName, false);
}

} // namespace WrenCore
