// The save path of the pad: loading the selected category's file, and saving the pad after every
// capture, on Save and at exit without losing what another program wrote into the file meanwhile.
#include "FormMain.h"
#include "FileKind.h"
#include "WrenCore.AppData.h"
#include "WrenCore.AppLog.h"
#include "WrenCore.Errors.h"
#include "WrenCore.PrivateFile.h"
#include "WrenVcl.Visual.Memo.h"

#include <ctime>

namespace Snipcase {

namespace {

// The reload after a change on disk races with the program that changed the file; one that keeps
// writing it gets the pad saved beside it rather than an endless loop.
constexpr int MaxReloads = 3;

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

bool TMainForm::PadHasOwnEdits() const {
    return mmoClipboard->HasOwnEdits();
}

void TMainForm::LoadPad(const std::u16string& FileName) {
    std::optional<std::u16string> text = FPadFile.Load(FileName);
    FUnsavedCaptures.clear();
    if (text)
        mmoClipboard->SetText(std::move(*text));
    mmoClipboard->ForgetOwnEdits();
}

void TMainForm::PutProgramTextInPad(std::u16string_view Text) {
    const std::u16string fileName = FPadFile.FileName();
    // A file changed elsewhere since it was loaded holds what the user wants to see instead, and
    // the save that follows must not replace it.
    using TDiskState = WrenCore::TPadFile::TDiskState;
    const TDiskState state = fileName.empty() ? TDiskState::Same : FPadFile.CheckDisk().State;
    if (state == TDiskState::Grown || state == TDiskState::Changed) {
        LoadPad(fileName);
        mmoClipboard->ScrollAtEnd();
        return;
    }
    mmoClipboard->SetText(Text);
    // The greeting and the empty pad that replaces it are the program's, not the user's: a file
    // changed elsewhere is shown in their place without a conflict file.
    mmoClipboard->ForgetOwnEdits();
    // The pad no longer holds the file's text: its next save writes the file whole.
    if (!fileName.empty())
        FPadFile.Retarget(fileName);
}

void TMainForm::ReloadPadWithCaptures() {
    std::optional<std::u16string> text = FPadFile.Load(FPadFile.FileName());
    if (text) {
        mmoClipboard->SetText(std::move(*text));
        for (const std::u16string& line : FUnsavedCaptures)
            mmoClipboard->Lines().Add(line);
        mmoClipboard->ScrollAtEnd();
    }
    mmoClipboard->ForgetOwnEdits();
}

void TMainForm::SavePadToConflictFile() {
    const std::u16string categoryFile = FPadFile.FileName();
    const std::u16string conflictFile = WrenCore::ConflictFileName(categoryFile, LocalTimeNow());
    // Written once, as a file of its own: the category's record stays as it was, so that the
    // reload that follows sees the other program's change, and later saves go on into the
    // category's file.
    WrenCore::TPadFile conflictRecord;
    conflictRecord.Retarget(conflictFile, WrenCore::NarrowestCopyMode(categoryFile));
    conflictRecord.Save(mmoClipboard->Model().Spans(), false);
    FConflictFile = conflictFile;
    const std::u16string message = u"The file " + categoryFile +
                                   u" was changed by another program while the pad held edits. "
                                   u"The pad was saved to " +
                                   FConflictFile + u" and shows the file again.";
    SetStatusText(message);
    WrenCore::AppLog(WrenCore::lvWarnings, message);
}

void TMainForm::actSaveExecute(QObject*) {
    const std::u16string target = CurrentCategoryFile();
    // A folder or a device where the file belongs is broken storage, not another program's edit.
    if (PathTaken(target) && !IsRegularFile(target))
        throw WrenCore::Exception(u"Cannot save the pad: " + target + u" is not a regular file.");
    if (FPadFile.FileName() != target)
        FPadFile.Retarget(target);
    // The greeting of a first run is the program's, not a capture: the file keeps what it holds.
    if (!mmoClipboard->HasOwnEdits() && mmoClipboard->Model().Spans() == WelcomeText)
        return;
    using TSaveResult = WrenCore::TPadFile::TSaveResult;
    TSaveResult result = FPadFile.Save(mmoClipboard->Model().Spans(), !mmoClipboard->HasOwnEdits());
    for (int reload = 0; result == TSaveResult::ChangedOnDisk; ++reload) {
        // Edits of the pad's own are kept beside the file once; the pad then follows the file,
        // and its captures go on into it. A file that another program keeps writing gets the pad
        // kept beside it rather than an endless loop.
        if (mmoClipboard->HasOwnEdits() || reload == MaxReloads)
            SavePadToConflictFile();
        if (reload == MaxReloads)
            break;
        ReloadPadWithCaptures();
        result = FPadFile.Save(mmoClipboard->Model().Spans(), true);
    }
    mmoClipboard->ForgetOwnEdits();
    FUnsavedCaptures.clear();
}

} // namespace Snipcase
