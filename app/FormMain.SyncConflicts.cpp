// Conflict copies that a sync tool (Syncthing, Nextcloud, Dropbox) left in the categories folder
// when two machines changed one file at about the same time: each is merged back into the file it
// was made of, so that every capture of both machines ends up in the one file, and then removed.
#include "FormMain.h"
#include "WrenCore.AppData.h"
#include "WrenCore.AppLog.h"
#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"
#include "WrenCore.SyncConflicts.h"
#include "WrenCore.h"
#include "WrenVcl.Visual.Memo.h"
#include "WrenVcl.Visual.PathEdit.h"

#include <string>

namespace Snipcase {

namespace {

std::u16string Number(std::size_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

bool EndsWithTxt(std::u16string_view name) {
    return WrenCore::LowerCase(name).ends_with(u".txt");
}

} // namespace

void TMainForm::AddMergedTextToPad(std::u16string_view Text) {
    // Lines from elsewhere: added as they are, at the end, and not edits of the user's own.
    std::size_t start = Text.starts_with(u"\r\n") ? 2 : 0;
    while (start < Text.size()) {
        std::size_t end = Text.find(u"\r\n", start);
        if (end == std::u16string_view::npos)
            end = Text.size();
        mmoClipboard->Lines().Add(Text.substr(start, end - start));
        start = end + 2;
    }
}

void TMainForm::MergeSyncConflictCopies() {
    const std::u16string folder = CategoriesFolder();
    if (!WrenCore::FolderExists(folder))
        return;
    const std::u16string backup = PathBackup->Path();
    std::size_t copiesMerged = 0;
    std::size_t linesAdded = 0;
    std::u16string failure;
    for (const std::u16string& name : WrenCore::ListFilesOf(folder, u"*.*", false, false)) {
        const std::optional<std::u16string> original = WrenCore::SyncConflictOriginal(name);
        if (!original)
            continue;
        const std::u16string copy = folder + name;
        const std::u16string target = folder + *original;
        try {
            std::size_t lines = 0;
            if (*original == u"Categories.list") {
                lines = WrenCore::MergeNameListCopy(target, copy).size();
            } else if (target == backup) {
                lines = WrenCore::MergeLogCopy(target, copy);
            } else if (!EndsWithTxt(*original)) {
                continue; // not a file of ours
            } else if (FPadFile.FileName() == target) {
                using TMergeState = WrenCore::TPadFile::TMergeState;
                const WrenCore::TPadFile::RMergeResult merged = FPadFile.MergeCopy(copy);
                if (merged.State == TMergeState::ChangedOnDisk)
                    continue; // merged after the pad has caught up with the file
                if (merged.State == TMergeState::Appended)
                    AddMergedTextToPad(merged.Text);
                if (merged.State == TMergeState::Replaced) {
                    // The pad held only the header: it shows the file now, unless it holds
                    // edits of its own, which stay with the copy's lines after them.
                    if (PadHasOwnEdits()) {
                        AddMergedTextToPad(merged.Text);
                    } else {
                        mmoClipboard->SetText(merged.Text);
                        mmoClipboard->ForgetOwnEdits();
                        mmoClipboard->ScrollAtEnd();
                    }
                }
                lines = merged.Lines;
            } else {
                lines = WrenCore::MergeCopyIntoFile(target, copy).Lines;
            }
            const std::u16string message = u"The sync conflict copy " + copy +
                                           u" was merged into " + target + u": " + Number(lines) +
                                           u" lines added.";
            WrenCore::AppLog(WrenCore::lvInfos, message);
            ++copiesMerged;
            linesAdded += lines;
        } catch (const WrenCore::Exception& e) {
            const std::u16string message = u"The sync conflict copy " + copy +
                                           u" could not be merged; it was left as it is. " +
                                           e.Message();
            WrenCore::AppLog(WrenCore::lvErrors, message);
            failure = message;
        }
    }
    // The log names every copy; the status line says what the user needs at a glance.
    if (!failure.empty())
        SetStatusText(failure);
    else if (copiesMerged > 0)
        SetStatusText(u"Sync conflict copies merged: " + Number(copiesMerged) + u"; lines added: " +
                      Number(linesAdded) + u". See the log for details.");
}

} // namespace Snipcase
