// Paths and file names: trailing delimiters, testing and creating folders, checking that a text
// is a usable path, taking the folder or the bare name out of a path, making a text safe as a file
// name, finding the user's documents folder and listing files.
//
// Paths are UTF-16 and are handed to the system as UTF-8. Only '/' separates folders; a backslash,
// a colon or a drive letter is an ordinary character. The character sets below are the ones of
// portable (Windows-safe) names, so that pads and folders can be copied to any system.
//
// Failures are result codes, empty results or exceptions; nothing here shows or logs anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WrenCore {

inline constexpr char16_t PathDelim = u'/';

// The path as the system takes it (UTF-8); empty optional when it holds a NUL, which no system
// call could pass on without silently cutting the path.
std::optional<std::string> ToSystemPath(std::u16string_view Path);

// True for code points 0 to 31, the double quotation mark, '<', '>' and '|'.
bool IsInvalidPathChar(char16_t C);
// True for code points 0 to 31, '"', '*', '/', ':', '<', '>', '?', '\' and '|'.
bool IsInvalidFileNameChar(char16_t C);
// True for '*' and '?'.
bool IsWildcardChar(char16_t C);

// Appends '/' unless Path is empty or already ends with '/'.
std::u16string EnsureTrailingDelimiter(std::u16string_view Path);

// True when the system reports a folder at Path (following a symbolic link when FollowLink).
bool FolderExists(std::u16string_view Path, bool FollowLink = true);

// Creates Path with every missing parent. Returns 0 when the folder already existed, 1 when it was
// created, -1 when the system refused (access denied, a file in the way, name too long...).
// An empty Path fails an assertion; a blank Path raises EArgumentException "Path is empty", a
// path with a character invalid in paths or a wildcard "Invalid characters in path".
int ForceDirectories(std::u16string_view Path);

// True when Path is not empty and holds no character invalid in paths and no wildcard.
bool IsValidPath(std::u16string_view Path);

// The folder part of FullPath (trimmed of blanks first) with a trailing '/': everything before
// the last '/', or "/" for a path directly under the root; empty for a bare name. An invalid
// path gives "" when Silent, otherwise raises EArgumentException "The path is invalid!\r\n" +
// FullPath. A path made only of blanks raises EArgumentException "File name is empty".
std::u16string ExtractFolder(std::u16string_view FullPath, bool Silent);

// The file name (after the last '/') cut before its last '.'; "a.b.txt" gives "a.b", ".hidden"
// gives "".
std::u16string FileNameWithoutExt(std::u16string_view Path);

// Every character invalid in file names becomes ReplaceWith, then code units up to U+0020 are
// trimmed from both ends.
std::u16string ReplaceInvalidFileNameChars(std::u16string_view Text, char16_t ReplaceWith);

// The user's documents folder (XDG_DOCUMENTS_DIR, else $HOME/Documents) with a trailing '/';
// empty when it cannot be determined.
std::u16string DocumentsFolder();

using TStringList = std::vector<std::u16string>;

// The files of Folder whose names match one of the ';'-separated masks of FileType ('*' and '?',
// without regard to case; "*.*" matches every name), sorted by name, and with DigSubdirectories
// those of every folder below (files of a folder before those of its subfolders). A subfolder
// that equals, lies inside or holds one of ExcludeFolders is skipped, as is one whose path is
// longer than 248 characters; symbolic links to folders are not followed. Raises Exception
// "Path is longer than 248 characters!" for a Folder of 248 characters or more and EInOutError
// "Folder does not exist! \r\n" + Folder for a missing one.
TStringList ListFilesOf(std::u16string_view Folder, std::u16string_view FileType,
                        bool ReturnFullPath, bool DigSubdirectories,
                        const TStringList& ExcludeFolders = {});

} // namespace WrenCore
