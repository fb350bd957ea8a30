/*
 * Hands URLs, folders and files to the desktop shell service, which is fetched on each call
 * through Shell(). A URL has its quotes escaped, and a folder is first checked by
 * DirectoryExistMsg, which shows its own error box. A file is checked with stat, made absolute and
 * normalised, and then offered for selection in the file manager, with opening its folder as the
 * fallback.
 */
#include "WrenVcl.Common.ExecuteShell.h"

#include "Platform.DesktopShell.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"
#include "WrenCore.h"
#include "WrenVcl.Common.IO.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace WrenVcl {

namespace {

WrenPlatform::IDesktopShell& Shell() {
    return WrenPlatform::DesktopShellService().Get();
}

bool IsExistingFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a file counts as a file, while folders are
    // rejected.
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace

void ExecuteURL(std::u16string_view URL) {
    if (URL.empty())
        return;
    Shell().OpenUrl(WrenCore::ReplaceAll(URL, u"\"", u"%22"));
}

void ExecuteExplorer(std::u16string_view Folder) {
    if (!Folder.empty() && DirectoryExistMsg(Folder))
        Shell().OpenFolder(std::u16string(Folder));
}

bool ExecuteExplorerSelect(std::u16string_view FileName) {
    const auto path = WrenCore::ToSystemPath(FileName);
    // A path that cannot be converted, or is empty, is reported as not found as well.
    if (!path || path->empty() || !IsExistingFile(*path))
        throw WrenCore::EFileError(
            u"ExecuteExplorerSelect: file not found: " + std::u16string(FileName), ENOENT);
    // The file manager is told the absolute path: it does not share our working folder.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(*path, error);
    if (error)
        return false;
    // Normalising only rewrites the text: in /home/u, "./a/../b.txt" becomes "/home/u/b.txt".
    const std::u16string fullName = WrenCore::Utf8ToUtf16(absolute.lexically_normal().string());
    if (Shell().ShowFileInFileManager(fullName))
        return true;
    return Shell().OpenFolder(WrenCore::ExtractFolder(fullName, true));
}

} // namespace WrenVcl
