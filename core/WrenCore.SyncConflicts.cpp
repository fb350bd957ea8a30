/*
 * Merges a sync service's conflict copy back into the file it was split from, then deletes the
 * copy. SyncConflictOriginal recognises three conflict-copy naming patterns and rebuilds the
 * original name. MergeNameListCopy appends the names the list lacks, and MergeLogCopy union-merges
 * the log with the copy. Both retry when the target changes between their read and their write,
 * give up after MergeAttempts with EFileError code EAGAIN, and call RemoveMergedCopy only once the
 * merged content is written.
 */
#include "WrenCore.SyncConflicts.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"
#include "WrenCore.PrivateFile.h"
#include "WrenCore.TextFile.h"
#include "WrenCore.UnionMerge.h"

#include <cerrno>
#include <fcntl.h>
#include <regex>
#include <unistd.h>

namespace WrenCore {
namespace {

// Byte order marks that decide the encoding of the text appended to a name list.
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LEBom = "\xFF\xFE";
constexpr std::string_view Utf16BEBom = "\xFE\xFF";
// Another program writing the file between our read and our append makes us read again.
constexpr int MergeAttempts = 3;

// Each names the original's stem and its extension (with the dot, or nothing).
const std::regex& SyncthingName() {
    // Group 1 is the stem and group 2 the extension, so "a.sync-conflict-<8 digits>-<6 digits>-<7
    // capitals or digits>.txt" gives "a.txt".
    static const std::regex re(R"(^(.+)\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Z0-9]{7}(\.[^.]*)?$)");
    return re;
}
const std::regex& NextcloudName() {
    // The text between "conflicted copy" and the date is optional.
    static const std::regex re(
        R"(^(.+) \(conflicted copy (?:.+ )?[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{6}\)(\.[^.]*)?$)");
    return re;
}
const std::regex& DropboxName() {
    // The name is matched as UTF-8 bytes; two apostrophe forms and an optional bracketed number
    // after the date are accepted.
    static const std::regex re("^(.+) \\(.+(?:'|\xE2\x80\x99)s conflicted copy "
                               "[0-9]{4}-[0-9]{2}-[0-9]{2}(?: \\([0-9]+\\))?\\)(\\.[^.]*)?$");
    return re;
}

// EFileError passes through unchanged; any other EInOutError is rethrown as EFileError naming the
// file and keeping its code.
template <class Write> auto ReportingWriteErrors(std::u16string_view fileName, Write write) {
    try {
        return write();
    } catch (const EFileError&) {
        throw;
    } catch (const EInOutError& e) {
        throw EFileError(u"Error writing to file " + std::u16string(fileName) + u": " + e.Message(),
                         e.Code());
    }
}

// An empty text counts as ending with a break, so an empty list gets no leading CR LF.
bool EndsWithBreak(std::u16string_view text) {
    return text.empty() || text.back() == u'\n' || text.back() == u'\r';
}

} // namespace

// The first matching pattern wins; group 2 is empty when the copy has no extension.
std::optional<std::u16string> SyncConflictOriginal(std::u16string_view fileName) {
    const std::string name = Utf16ToUtf8(fileName);
    std::smatch match;
    for (const std::regex* re : {&SyncthingName(), &NextcloudName(), &DropboxName()})
        if (std::regex_match(name, match, *re))
            return Utf8ToUtf16(match.str(1) + match.str(2));
    return std::nullopt;
}

void RemoveMergedCopy(std::u16string_view copyFile) {
    const auto path = ToSystemPath(copyFile);
    // A copy that is already gone counts as removed; a name with no system path fails with EINVAL.
    if (!path || (::unlink(path->c_str()) != 0 && errno != ENOENT)) {
        const int error = path ? errno : EINVAL;
        throw EFileError(u"Cannot delete file \"" + std::u16string(copyFile) + u"\". " +
                             SysErrorMessage(error),
                         error);
    }
    // The merged lines are on disk already; the removal is made durable so that a crash does not
    // bring the copy back to be merged again (which would add nothing, but costs a look).
    const std::u16string folder = ExtractFolder(copyFile, true);
    // An empty folder means the current one; failing to open or sync the folder is ignored.
    if (const auto folderPath = ToSystemPath(folder.empty() ? u"." : folder)) {
        const int fd = ::open(folderPath->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

std::vector<std::u16string> MergeNameListCopy(std::u16string_view listFile,
                                              std::u16string_view copyFile) {
    // The copy is read and decoded once; only the list is read again on each attempt.
    const std::string copyBytes = ReadFileBytes(copyFile);
    const std::u16string copy = DecodeTextBytes(copyBytes);
    for (int attempt = 0; attempt < MergeAttempts; ++attempt) {
        // With no list, the copy's bytes become the list unchanged and every name in the copy is
        // returned.
        if (!FileIdentityOf(listFile).Exists) {
            BytesToFile(listFile, copyBytes);
            RemoveMergedCopy(copyFile);
            return NamesMissingFrom(u"", copy);
        }
        RFileIdentity read;
        const std::string listBytes = ReadFileBytes(listFile, &read);
        const std::u16string list = DecodeTextBytes(listBytes);
        const std::vector<std::u16string> added = NamesMissingFrom(list, copy);
        if (added.empty()) {
            RemoveMergedCopy(copyFile);
            return added;
        }
        // Starts a new line when the list's last line has no break.
        std::u16string text = EndsWithBreak(list) ? u"" : u"\r\n";
        for (const std::u16string& name : added)
            text += name + u"\r\n";
        // The list keeps the encoding it was read in.
        std::string bytes;
        if (listBytes.starts_with(Utf8Bom))
            bytes = Utf16ToUtf8(text);
        else if (listBytes.starts_with(Utf16LEBom))
            bytes = Utf16ToUtf16LE(text);
        else if (listBytes.starts_with(Utf16BEBom))
            bytes = Utf16ToUtf16BE(text);
        else if (Windows1252ToUtf16(Utf16ToWindows1252(text)) == text)
            bytes = Utf16ToWindows1252(text);
        else {
            // A name the ANSI code page cannot hold: the whole list as UTF-8 with its mark.
            BytesToFile(listFile, TextFileBytes(list + text, bomAlways));
            RemoveMergedCopy(copyFile);
            return added;
        }
        // Appends only if the list still matches the identity taken at the read; a result that
        // does not exist means it changed, so the loop reads again.
        const RFileIdentity after = ReportingWriteErrors(
            listFile, [&] { return AppendFileBytesIfUnchanged(listFile, bytes, read); });
        if (after.Exists) {
            RemoveMergedCopy(copyFile);
            return added;
        }
    }
    throw EFileError(u"Error writing to file " + std::u16string(listFile) +
                         u": the file kept changing while the conflict copy was merged.",
                     EAGAIN);
}

// Returns the number of lines the merge added, or 0 when the copy becomes the log.
std::size_t MergeLogCopy(std::u16string_view logFile, std::u16string_view copyFile) {
    const std::string copyBytes = ReadFileBytes(copyFile);
    for (int attempt = 0; attempt < MergeAttempts; ++attempt) {
        if (!FileIdentityOf(logFile).Exists) {
            BytesToFile(logFile, copyBytes, PrivateFileMode);
            RemoveMergedCopy(copyFile);
            return 0;
        }
        RFileIdentity read;
        const std::string logBytes = ReadFileBytes(logFile, &read);
        const RUnionMerge merge = UnionMergeBytes(logBytes, copyBytes);
        // Starting from the read identity means a merge with nothing to add still ends the loop
        // and removes the copy.
        RFileIdentity after = read;
        if (merge.Replacement)
            BytesToFile(logFile, copyBytes, PrivateFileMode);
        else if (!merge.Added.empty())
            after = AppendToFileIfUnchanged(logFile, merge.Added, read);
        if (after.Exists) {
            RemoveMergedCopy(copyFile);
            return merge.AddedLines;
        }
    }
    throw EFileError(u"Error writing to file " + std::u16string(logFile) +
                         u": the file kept changing while the conflict copy was merged.",
                     EAGAIN);
}

} // namespace WrenCore
