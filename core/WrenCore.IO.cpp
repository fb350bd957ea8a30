/*
 * Path and folder helpers for a POSIX system: UTF-16 paths are converted to UTF-8 system paths,
 * folder chains are created level by level, the user's documents folder is found from HOME (or the
 * password database) and the XDG user-dirs.dirs file, and files are listed by semicolon-separated
 * wildcard masks. Listing runs from ListFilesOf, which builds one ListingRequest with lower-cased
 * masks and folded excluded paths, into ListFolder, which recursively calls ReadFolder and
 * MatchesMask and appends to one shared output list. Folder paths passed into ListFolder end with
 * the delimiter, so entry names are appended directly.
 */
#include "WrenCore.IO.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WrenCore {
namespace {

constexpr char UnitName[] = "WrenCore.IO";
// ListFilesOf refuses a starting folder of this length or longer; ListFolder skips subfolders
// whose path, without its delimiter, is longer.
constexpr size_t MaxListedPathLength = 248;

// followLink picks stat, where a link to a folder counts, or lstat, where only a real folder
// counts; any failure, including a missing path, gives false.
bool IsDirectoryAt(const std::string& path, bool followLink) {
    struct stat info {};
    const int rc = followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
    return rc == 0 && S_ISDIR(info.st_mode);
}

// A path containing NUL, or one that converts to nothing, is never a folder.
bool IsDirectoryAt(std::u16string_view path, bool followLink) {
    const auto systemPath = ToSystemPath(path);
    return systemPath && !systemPath->empty() && IsDirectoryAt(*systemPath, followLink);
}

// Creates one level; a folder that appeared meanwhile (another process) is as good as ours.
bool MakeOneFolder(const std::string& path) {
    // Checked first so an existing folder succeeds without calling mkdir.
    if (IsDirectoryAt(path, true))
        return true;
    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    // EEXIST also comes when a non-folder has that name; the second check makes that case fail.
    return errno == EEXIST && IsDirectoryAt(path, true);
}

bool MakeFolderChain(const std::string& path) {
    // The search starts at index 1 so the leading '/' of an absolute path gives no empty prefix:
    // "/a/b/c" makes "/a" and "/a/b" here, and the full path at the end.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (path[slash - 1] == '/')
            continue; // "a//b": the empty component adds no level
        if (!MakeOneFolder(path.substr(0, slash)))
            return false;
    }
    return MakeOneFolder(path);
}

// A set, non-empty HOME wins; otherwise the password entry of the real user id; empty when neither
// gives a folder.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it suggests no size, and 16384 is used; a buffer that is too small
    // makes getpwuid_r fail and the result empty.
    std::string buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

// A path made only of slashes, such as "/", becomes empty; ForceDirectories handles that case.
std::string WithoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// One line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents" or an absolute path, with
// backslash escapes inside the quotes. Returns false for other keys and malformed lines.
bool ParseDocumentsLine(std::string_view line, const std::string& home, std::string& folder) {
    const auto skipBlanks = [&line] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
    };
    skipBlanks();
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR";
    // After the key only blanks may come before '=', so a longer key such as XDG_DOCUMENTS_DIRS is
    // rejected.
    if (!line.starts_with(key))
        return false;
    line.remove_prefix(key.size());
    skipBlanks();
    if (!line.starts_with('='))
        return false;
    line.remove_prefix(1);
    skipBlanks();
    if (!line.starts_with('"'))
        return false;
    line.remove_prefix(1);
    std::string value;
    bool closed = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            closed = true;
            break;
        }
        // A backslash makes the next character literal; a backslash at the very end is kept as
        // itself.
        if (line[i] == '\\' && i + 1 < line.size())
            ++i;
        value.push_back(line[i]);
    }
    // A value without a closing quote is rejected; text after the closing quote is ignored.
    if (!closed)
        return false;
    constexpr std::string_view homeToken = "$HOME";
    // "$HOME" must stand alone or be followed by '/': with home "/home/u/", "$HOME/Docs" gives
    // "/home/u/Docs", while "$HOMEX" or an unknown home rejects the line.
    if (std::string_view(value).starts_with(homeToken)) {
        const std::string rest = value.substr(homeToken.size());
        if ((!rest.empty() && rest.front() != '/') || home.empty())
            return false;
        folder = WithoutTrailingSlashes(home) + rest;
        return true;
    }
    // Any other value must be absolute; empty or relative values are rejected.
    if (value.empty() || value.front() != '/')
        return false;
    folder = value;
    return true;
}

// XDG_CONFIG_HOME is used only when absolute, otherwise HOME/.config; a missing file fails to
// open, the loop never runs and the result is empty.
std::string ConfiguredDocumentsFolder(const std::string& home) {
    std::string configHome;
    const char* xdgConfig = std::getenv("XDG_CONFIG_HOME");
    if (xdgConfig && xdgConfig[0] == '/')
        configHome = xdgConfig;
    else if (!home.empty())
        configHome = WithoutTrailingSlashes(home) + "/.config";
    else
        return {};
    std::ifstream file(WithoutTrailingSlashes(configHome) + "/user-dirs.dirs");
    std::string line, folder, parsed;
    while (std::getline(file, line)) {
        if (ParseDocumentsLine(line, home, parsed))
            folder = parsed; // the last assignment wins, as in a shell
    }
    return folder;
}

// '*' matches any run, '?' one code unit; both texts are already folded to lower case.
bool MatchesMask(std::u16string_view name, std::u16string_view mask) {
    // Greedy matching with backtracking: starMask keeps the last '*', starName where it began; on
    // a mismatch the star takes one more character. Example "ab.txt" against "*.txt": '.' fails at
    // n=0 and n=1, then ".txt" matches from n=2.
    size_t n = 0, m = 0;
    size_t starMask = std::u16string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::u16string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end of the mask match the empty rest of the name.
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

std::vector<std::u16string> SplitMasks(std::u16string_view fileType) {
    std::vector<std::u16string> masks;
    size_t start = 0;
    // The test uses <= so the piece after the last ';' is handled; empty pieces are dropped, and
    // an empty FileType gives no masks, so no file is listed.
    while (start <= fileType.size()) {
        size_t end = fileType.find(u';', start);
        if (end == std::u16string_view::npos)
            end = fileType.size();
        std::u16string mask = LowerCase(TrimControlAndBlank(fileType.substr(start, end - start)));
        if (mask == u"*.*")
            mask.erase(
                1); // "*": the habit of every file dialog: "*.*" also means names without a dot
        if (!mask.empty())
            masks.push_back(std::move(mask));
        start = end + 1;
    }
    return masks;
}

// Trailing delimiters are removed but one character is kept, so "/" stays "/".
std::u16string ComparablePath(std::u16string_view path) {
    std::u16string folded = LowerCase(path);
    while (folded.size() > 1 && folded.back() == PathDelim)
        folded.pop_back();
    return folded;
}

bool IsSameOrInside(const std::u16string& inner, const std::u16string& outer) {
    if (inner == outer)
        return true;
    // The delimiter in the prefix keeps "/a/bc" from counting as inside "/a/b".
    const std::u16string prefix = outer.ends_with(PathDelim) ? outer : outer + PathDelim;
    return inner.starts_with(prefix);
}

bool IsExcluded(std::u16string_view folder, const std::vector<std::u16string>& excluded) {
    const std::u16string candidate = ComparablePath(folder);
    return std::any_of(excluded.begin(), excluded.end(), [&](const std::u16string& e) {
        // Both directions count, so a folder that merely contains an excluded folder is skipped
        // whole: excluding "/a/b/c" also skips "/a/b".
        return IsSameOrInside(candidate, e) || IsSameOrInside(e, candidate);
    });
}

struct FolderEntries {
    std::vector<std::u16string> files;
    std::vector<std::u16string> folders;
};

// Reads one folder; an unreadable folder has no entries. Symbolic links to folders count as
// neither (a link cycle would never end); links to files count as files.
FolderEntries ReadFolder(const std::u16string& folder) {
    FolderEntries entries;
    const auto systemFolder = ToSystemPath(folder);
    if (!systemFolder)
        return entries;
    DIR* dir = opendir(systemFolder->c_str());
    if (!dir)
        return entries;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // The folder passed in ends with the delimiter, so the name is appended directly.
        const std::string full = *systemFolder + name;
        struct stat linkInfo {
        }, info{};
        // Entries that vanished or cannot be examined are left out.
        if (lstat(full.c_str(), &linkInfo) != 0)
            continue;
        // lstat sees only real folders; stat follows links, so links to regular files are files,
        // while devices, sockets and dangling links are dropped.
        if (S_ISDIR(linkInfo.st_mode))
            entries.folders.push_back(Utf8ToUtf16(name));
        else if (stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            entries.files.push_back(Utf8ToUtf16(name));
    }
    closedir(dir);
    // Sorted by code-unit value, so the order is fixed and upper case comes before lower case.
    std::sort(entries.files.begin(), entries.files.end());
    std::sort(entries.folders.begin(), entries.folders.end());
    return entries;
}

struct ListingRequest {
    std::vector<std::u16string> masks;
    std::vector<std::u16string> excluded;
    bool fullPath;
    bool dig;
};

// Matching files of this folder come first, then each subfolder in sorted order, depth first.
void ListFolder(const std::u16string& folder, const ListingRequest& request, TStringList& out) {
    const FolderEntries entries = ReadFolder(folder);
    for (const std::u16string& name : entries.files) {
        // The name is lower-cased like the masks, so matching ignores case as far as LowerCase
        // folds it.
        const std::u16string folded = LowerCase(name);
        const bool matches =
            std::any_of(request.masks.begin(), request.masks.end(),
                        [&](const std::u16string& mask) { return MatchesMask(folded, mask); });
        if (matches)
            out.push_back(request.fullPath ? folder + name : name);
    }
    if (!request.dig)
        return;
    for (const std::u16string& name : entries.folders) {
        const std::u16string sub = folder + name;
        if (sub.size() > MaxListedPathLength || IsExcluded(sub, request.excluded))
            continue;
        ListFolder(sub + PathDelim, request, out);
    }
}

} // namespace

std::optional<std::string> ToSystemPath(std::u16string_view Path) {
    // C system calls would cut the path at an embedded NUL, so such paths are refused.
    if (Path.find(u'\0') != std::u16string_view::npos)
        return std::nullopt;
    return Utf16ToUtf8(Path);
}

bool IsInvalidPathChar(char16_t C) {
    return C < 32 || CharInArray(C, {u'"', u'<', u'>', u'|'});
}

bool IsInvalidFileNameChar(char16_t C) {
    return C < 32 || CharInArray(C, {u'"', u'*', u'/', u':', u'<', u'>', u'?', u'\\', u'|'});
}

bool IsWildcardChar(char16_t C) {
    return C == u'*' || C == u'?';
}

std::u16string EnsureTrailingDelimiter(std::u16string_view Path) {
    std::u16string result(Path);
    if (!result.empty() && result.back() != PathDelim)
        result.push_back(PathDelim);
    return result;
}

bool FolderExists(std::u16string_view Path, bool FollowLink) {
    return IsDirectoryAt(Path, FollowLink);
}

bool IsValidPath(std::u16string_view Path) {
    if (Path.empty())
        return false;
    return std::none_of(Path.begin(), Path.end(),
                        [](char16_t c) { return IsInvalidPathChar(c) || IsWildcardChar(c); });
}

// Returns 0 when the folder already exists, 1 when it was created, and -1 when creation fails;
// blank or invalid paths raise EArgumentException.
int ForceDirectories(std::u16string_view Path) {
    WREN_ASSERT(!Path.empty(), UnitName, u"ForceDirectories - Parameter is empty!");
    // This runs before validation, so an existing folder returns 0 whatever its characters.
    if (FolderExists(Path))
        return 0;
    if (TrimControlAndBlank(Path).empty())
        throw EArgumentException(u"Path is empty");
    if (!IsValidPath(Path))
        throw EArgumentException(u"Invalid characters in path");
    // IsValidPath rejects NUL, so the path converts whole.
    const std::string systemPath = WithoutTrailingSlashes(*ToSystemPath(Path));
    // Reached only for a path made of slashes, such as "///", which names the root.
    if (systemPath.empty())
        return FolderExists(u"/") ? 0 : -1;
    if (!MakeFolderChain(systemPath) || !FolderExists(Path))
        return -1;
    return 1;
}

// "/a/b/c.ini" gives "/a/b/", "/c.ini" gives "/", and "c.ini" gives empty; Silent covers only
// invalid paths, and a blank path still raises.
std::u16string ExtractFolder(std::u16string_view FullPath, bool Silent) {
    if (!IsValidPath(FullPath)) {
        if (Silent)
            return {};
        throw EArgumentException(u"The path is invalid!\r\n" + std::u16string(FullPath));
    }
    const std::u16string trimmed = TrimControlAndBlank(FullPath);
    if (trimmed.empty())
        throw EArgumentException(u"File name is empty");
    const size_t lastDelim = trimmed.rfind(PathDelim);
    if (lastDelim == std::u16string::npos)
        return {};
    if (lastDelim == 0)
        return std::u16string(1, PathDelim);
    return EnsureTrailingDelimiter(std::u16string_view(trimmed).substr(0, lastDelim));
}

std::u16string FileNameWithoutExt(std::u16string_view Path) {
    const std::u16string_view name = Path.substr(LastPos(PathDelim, Path));
    const int dot = LastPos(u'.', name);
    // A name without a dot is returned whole; otherwise only the text before the last dot.
    if (dot == 0)
        return std::u16string(name);
    return CopyTo(name, 1, dot - 1);
}

std::u16string ReplaceInvalidFileNameChars(std::u16string_view Text, char16_t ReplaceWith) {
    std::u16string result(Text);
    for (char16_t& c : result)
        if (IsInvalidFileNameChar(c))
            c = ReplaceWith;
    // Trimming comes after replacement, so blank replacements at either end are removed too.
    return TrimControlAndBlank(result);
}

std::u16string DocumentsFolder() {
    const std::string home = HomeFolder();
    std::string folder = ConfiguredDocumentsFolder(home);
    // The user-dirs.dirs entry wins, then HOME/Documents; with neither the result stays empty,
    // since EnsureTrailingDelimiter leaves an empty path alone.
    if (folder.empty() && !home.empty())
        folder = WithoutTrailingSlashes(home) + "/Documents";
    return EnsureTrailingDelimiter(Utf8ToUtf16(folder));
}

TStringList ListFilesOf(std::u16string_view Folder, std::u16string_view FileType,
                        bool ReturnFullPath, bool DigSubdirectories,
                        const TStringList& ExcludeFolders) {
    if (Folder.size() >= MaxListedPathLength)
        throw Exception(u"Path is longer than " + Utf8ToUtf16(std::to_string(MaxListedPathLength)) +
                        u" characters!");
    if (!FolderExists(Folder))
        throw EInOutError(u"Folder does not exist! \r\n" + std::u16string(Folder), ENOENT);
    // Excluded folders are folded once here so that IsExcluded compares lower case with lower
    // case; empty entries are ignored.
    ListingRequest request{SplitMasks(FileType), {}, ReturnFullPath, DigSubdirectories};
    for (const std::u16string& excluded : ExcludeFolders)
        if (!excluded.empty())
            request.excluded.push_back(ComparablePath(excluded));
    TStringList result;
    ListFolder(EnsureTrailingDelimiter(Folder), request, result);
    return result;
}

} // namespace WrenCore
