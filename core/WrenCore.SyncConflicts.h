// The copies that file-sync tools keep when two machines changed one file at about the same time,
// recognised by their names, and their merging back into the file they were made of.
//
// Syncthing:  "<name>.sync-conflict-<YYYYMMDD>-<HHMMSS>-<device>.<ext>"
// Nextcloud:  "<name> (conflicted copy <YYYY-MM-DD> <HHMMSS>).<ext>"
// Dropbox:    "<name> (<host>'s conflicted copy <YYYY-MM-DD>).<ext>"
// The program's own "(conflict ...)" files keep a pad's edits and are not sync conflicts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WrenCore {

// The name of the file a sync tool's conflict copy was made of ("Main category.txt" for
// "Main category.sync-conflict-20261217-021500-ABCDEFG.txt"); empty for any other name. Takes and
// gives file names without a folder.
std::optional<std::u16string> SyncConflictOriginal(std::u16string_view fileName);

// Merges the list of names in CopyFile into ListFile: the names the copy holds that the list does
// not are appended (in the list file's own encoding; a list kept in the ANSI code page that cannot
// hold a new name is rewritten whole as UTF-8 with a mark), durably; then the copy is removed.
// Returns the names added. A missing list becomes the copy. Failures raise as StringToFile's and
// leave the copy in place.
std::vector<std::u16string> MergeNameListCopy(std::u16string_view listFile,
                                              std::u16string_view copyFile);

// Merges an append-only log of texts (the clipboard backup) with its copy: the copy's lines the
// file lacks are appended as UTF-8, durably, and the copy removed. Returns the number of lines
// added. The file keeps its permissions; a file that is missing is created private.
std::size_t MergeLogCopy(std::u16string_view logFile, std::u16string_view copyFile);

// Removes a copy whose content is merged and makes the removal durable. Raises EFileError
// "Cannot delete file "<name>". <reason>" when the system refuses.
void RemoveMergedCopy(std::u16string_view copyFile);

} // namespace WrenCore
