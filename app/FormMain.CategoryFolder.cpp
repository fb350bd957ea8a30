// The categories folder as other programs change it: a sync engine that brings the captures of
// another machine (and the conflict copies it leaves, merged here), an editor, a script. The
// folder is watched rather than each file, since every full save (ours or a sync engine's)
// replaces a file by renaming another over it, which ends a watch on the file. The selected
// category's file is watched as well, for programs that append to it in place; that watch is
// renewed after every change of the folder.
#include "FormMain.h"
#include "CategoriesList.h"
#include "CategoryButton.h"
#include "EventGuard.h"
#include "FileKind.h"
#include "QtText.h"
#include "WrenCore.FirstError.h"
#include "WrenCore.IO.h"
#include "WrenCore.PadText.h"
#include "WrenCore.SafeFile.h"
#include "WrenVcl.Visual.Memo.h"

#include <QFileSystemWatcher>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace Snipcase {

namespace {

// Where the user looks in the pad: at its end (new lines stay in view), or at the caret's line.
struct RPadView {
    bool AtEnd = true;
    int CaretLine = 0;
};

RPadView PadViewOf(const WrenVcl::TTesselMemo& Pad) {
    const QScrollBar* bar = Pad.verticalScrollBar();
    return {bar->value() >= bar->maximum(), Pad.CurrentLine()};
}

void RestorePadView(WrenVcl::TTesselMemo& Pad, const RPadView& View, bool Reloaded) {
    if (!View.AtEnd) {
        const int line = std::clamp(View.CaretLine, 0, std::max(Pad.LineCount() - 1, 0));
        const int position = Pad.LineToCharNo(line);
        Pad.MoveCaretToChar(position < 0 ? static_cast<int>(Pad.Model().Length()) : position);
        Pad.EnsureCaretVisible();
        return;
    }
    // After a reload the caret goes to the end too, as after selecting a category; lines added
    // at the end leave the caret where it is.
    if (Reloaded) {
        Pad.ScrollAtEnd();
        return;
    }
    QScrollBar* bar = Pad.verticalScrollBar();
    bar->setValue(bar->maximum());
}

} // namespace

void TMainForm::WatchCategoryFolder() {
    if (!FFolderWatcher) {
        FFolderWatcher = new QFileSystemWatcher(this);
        FFolderSettle = new QTimer(this);
        FFolderSettle->setSingleShot(true);
        FFolderSettle->setInterval(CategoryFolderSettleMs);
        // The first event of a burst starts the wait and later ones do not prolong it: a sync
        // engine busy in the folder (its temporary files, its conflict copies) must not keep a
        // merge waiting while a copy it may replace or delete lies there. Events after the look
        // start another.
        const auto start = [this] {
            if (!FFolderSettle->isActive())
                FFolderSettle->start();
        };
        connect(FFolderWatcher, &QFileSystemWatcher::directoryChanged, this, start);
        connect(FFolderWatcher, &QFileSystemWatcher::fileChanged, this, start);
        connect(FFolderSettle, &QTimer::timeout, this,
                [this] { Guarded([this] { OnCategoryFolderChanged(); }); });
    }
    const QString folder = Q(CategoriesFolder());
    if (!FFolderWatcher->directories().contains(folder))
        FFolderWatcher->addPath(folder);
    WatchPadFile();
}

void TMainForm::WatchPadFile() {
    if (!FFolderWatcher)
        return;
    const QStringList files = FFolderWatcher->files();
    if (!files.isEmpty())
        FFolderWatcher->removePaths(files);
    if (!FPadFile.FileName().empty() && IsRegularFile(FPadFile.FileName()))
        FFolderWatcher->addPath(Q(FPadFile.FileName()));
}

void TMainForm::OnCategoryFolderChanged() {
    // Each part runs whatever the others met; the first error is reported at the end.
    WrenCore::TFirstError firstError;
    const auto step = [&](void (TMainForm::*part)()) { firstError.Run([&] { (this->*part)(); }); };
    // The pad catches up with its file first: a conflict copy merges into the file as it is now.
    step(&TMainForm::FollowPadFileOnDisk);
    step(&TMainForm::MergeSyncConflictCopies);
    step(&TMainForm::FollowCategoriesListOnDisk);
    step(&TMainForm::WatchPadFile);
    firstError.Rethrow();
}

void TMainForm::FollowCategoryFolderNow() {
    // A capture needs the pad as its file is now (the duplicate test, the append) and nothing
    // more: the merges and the list follow when the wait ends. Our own saves start that wait
    // too, so doing the whole look here would put it before most captures' lines reach the disk.
    if (!FFolderSettle || !FFolderSettle->isActive())
        return;
    FollowPadFileOnDisk();
}

void TMainForm::RememberCategoriesList() {
    const std::u16string listFile = CategoriesListFile();
    FListBytes =
        IsRegularFile(listFile) ? std::optional(WrenCore::ReadFileBytes(listFile)) : std::nullopt;
}

void TMainForm::FollowCategoriesListOnDisk() {
    const std::u16string listFile = CategoriesListFile();
    if (!IsRegularFile(listFile))
        return;
    std::string bytes = WrenCore::ReadFileBytes(listFile);
    if (FListBytes == bytes)
        return;
    FListBytes = std::move(bytes);
    // The list memo shows the new list unless it holds edits the user has not applied yet; those
    // stay, and the next Apply decides.
    WrenVcl::TTesselMemo received;
    WrenVcl::TTesselMemo& list = btnApplyCateg->isEnabled() ? received : *mmoCategories;
    const bool shown = &list == mmoCategories;
    LoadCategoriesList(list, listFile);
    list.RemoveEmptyLinesEx();
    if (shown) {
        btnApplyCateg->setEnabled(false);
        FKeepDamagedList = false;
    }

    const TCategoryButton* pressed = GetPressedButton();
    const std::u16string pressedFile = pressed ? pressed->FileName() : std::u16string();
    DeleteCategoryButtons();
    TCategoryButton* keep = nullptr;
    const auto add = [&](const std::u16string& fileName) {
        for (const TCategoryButton* existing : CategoryButtons())
            if (existing->FileName() == fileName)
                return;
        TCategoryButton* button = AddCategoryButton(fileName, 0);
        if (fileName == pressedFile)
            keep = button;
    };
    // Names whose file has not arrived yet get their button: the file follows. A folder in the
    // place of a file gets none, as in Apply.
    for (int i = 0; i < list.LineCount(); ++i) {
        const std::u16string fileName =
            CategoriesFolder() +
            WrenCore::ReplaceInvalidFileNameChars(std::u16string(list.Line(i)) + u".txt", u'_');
        if (!PathTaken(fileName) || IsRegularFile(fileName))
            add(fileName);
    }
    // The selected category stays selected, with its button, even when the other machine's list
    // no longer names it: captures go on into its file.
    if (!pressedFile.empty() && !keep)
        add(pressedFile);
    PlaceCategoryButtons();
    if (keep)
        SetPressedButton(keep);
}

void TMainForm::FollowPadFileOnDisk() {
    // During a batch of captures the save at its end deals with the file.
    if (FBatchRunning || !GetPressedButton() || FPadFile.FileName() != CurrentCategoryFile())
        return;
    using TDiskState = WrenCore::TPadFile::TDiskState;
    const WrenCore::TPadFile::RDiskCheck check = FPadFile.CheckDisk();
    // A file gone keeps the pad, which the next save writes anew.
    if (check.State == TDiskState::Same || check.State == TDiskState::Gone)
        return;
    // Lines added at the end (the usual change a sync engine brings) join the pad's end; the rest
    // of the pad stays as it is, and so does the view.
    if (check.State == TDiskState::Grown && !mmoClipboard->HasOwnEdits() &&
        AddToPadFromElsewhere(check.Added))
        return;
    const RPadView view = PadViewOf(*mmoClipboard);
    if (mmoClipboard->HasOwnEdits())
        SavePadToConflictFile();
    LoadPad(FPadFile.FileName());
    RestorePadView(*mmoClipboard, view, true);
}

bool TMainForm::AddToPadFromElsewhere(std::u16string_view Added) {
    if (Added.empty())
        return true;
    const WrenCore::TPadText& pad = mmoClipboard->Model();
    // The pad must end where the file ended, and each added line with its break, for the pad to
    // hold exactly what the file holds after adding them as lines.
    if ((pad.Length() > 0 && !pad.EndsWithLineBreak()) || !Added.ends_with(u"\r\n") ||
        !WrenCore::OnlyCrLfBreaks(Added))
        return false;
    const RPadView view = PadViewOf(*mmoClipboard);
    mmoClipboard->Lines().Add(Added.substr(0, Added.size() - 2));
    if (view.AtEnd)
        RestorePadView(*mmoClipboard, view, false);
    return true;
}

} // namespace Snipcase
