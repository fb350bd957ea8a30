#include "WrenVcl.Common.IO.h"

#include "Platform.FileLock.h"
#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"
#include "WrenVcl.Common.Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace WrenVcl {

namespace {

// A file in the sense of the program: something that exists and is not a folder.
bool FileExists(std::u16string_view fileName) {
    const auto path = WrenCore::ToSystemPath(fileName);
    struct stat info {};
    return path && !path->empty() && stat(path->c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// A path the user meant as a full path, though the folder is missing: one from the root, or one
// with a drive or a scheme (a colon) written on another system.
bool LooksAbsolute(std::u16string_view path) {
    return (!path.empty() && path.front() == u'/') || path.find(u':') != std::u16string_view::npos;
}

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Qt moves items into the trash of the user's data folder but does not create that folder, and
// when the trash cannot be set up there it writes "files" and "info" into the working folder
// instead. Creating the home trash first keeps every item in a real trash (an item on another
// file system that has no trash of its own then fails to move, and stays where it was).
bool EnsureHomeTrash() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return false;
    const QDir data(dataHome);
    return data.exists(QStringLiteral("Trash")) ||
           data.mkdir(QStringLiteral("Trash"),
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

bool ForceDirectoriesMsg(std::u16string_view Path) {
    if (WrenCore::ForceDirectories(Path) >= 0)
        return true;
    ShowErrorBox(u"Cannot create folder: " + std::u16string(Path) +
                 u"\r\nProbably you are trying to write to a folder to which you don't have write "
                 u"permissions, or, the folder you want to create is invalid.");
    return false;
}

bool DirectoryExistMsg(std::u16string_view Path) {
    if (WrenCore::FolderExists(Path))
        return true;
    if (Path.empty())
        ShowErrorBox(u"DirectoryExistMsg: No folder specified!");
    else if (LooksAbsolute(Path))
        ShowErrorBox(u"Folder does not exist:\r\n" + std::u16string(Path));
    else
        ShowErrorBox(u"A relative path was provided instead of a full path!\r\n" +
                     std::u16string(Path));
    return false;
}

bool FileExistsMsg(std::u16string_view FileName) {
    if (FileExists(FileName))
        return true;
    if (FileName.empty())
        ShowErrorBox(u"No file specified!");
    else
        ShowErrorBox(u"File does not exist!\r\n" + std::u16string(FileName));
    return false;
}

bool FileIsLockedR(std::u16string_view FileName) {
    if (!FileExists(FileName))
        throw WrenCore::EFileError(
            u"FileIsLockedR: File does not exist!\r\n" + std::u16string(FileName), ENOENT);
    return WrenPlatform::FileLockTestService().Get().IsLocked(std::u16string(FileName));
}

bool RecycleItem(std::u16string_view ItemName, bool DeleteToRecycle, bool ShowConfirm,
                 bool TotalSilence) {
    if (ItemName.empty())
        throw WrenCore::EArgumentException(u"RecycleItem: ItemName parameter cannot be empty");
    const QString path = ToQString(ItemName);
    const QFileInfo item(path);
    const auto fail = [&](std::u16string_view reason) {
        if (!TotalSilence)
            ShowErrorBox(std::u16string(reason) + std::u16string(ItemName));
        return false;
    };
    if (!item.exists() && !item.isSymLink())
        return fail(u"Cannot delete, the item does not exist:\r\n");
    if (ShowConfirm) {
        const std::u16string question = DeleteToRecycle ? u"Move this item to the trash?\r\n"
                                                        : u"Delete this item for good?\r\n";
        if (ShowMsgBox(question + std::u16string(ItemName), u"Confirm",
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    bool deleted;
    if (DeleteToRecycle)
        deleted = EnsureHomeTrash() && QFile::moveToTrash(path);
    else if (item.isDir() && !item.isSymLink())
        deleted = QDir(path).removeRecursively();
    else
        deleted = QFile::remove(path);
    return deleted ? true : fail(u"Cannot delete:\r\n");
}

} // namespace WrenVcl
