// The save path of the pad: loading the selected category's file, and saving the pad after every
// capture, on Save and at exit without losing what another program wrote into the file meanwhile.
#include "FormMain.h"
#include "FileKind.h"
#include "WrenCore.AppData.h"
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
    // Selecting the category again ends a conflict: its own file is the pad's file once more.
    FConflictFile.clear();
    FUnsavedCaptures.clear();
    if (text)
        mmoClipboard->SetText(std::move(*text));
    mmoClipboard->ForgetOwnEdits();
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
    // Until the conflict file is written the category's record stays as it was, so that a later
    // save still sees the other program's change instead of writing over it.
    const WrenCore::TPadFile categoryRecord = FPadFile;
    FPadFile.Retarget(conflictFile, WrenCore::NarrowestCopyMode(categoryFile));
    try {
        FPadFile.Save(mmoClipboard->Text(), false);
    } catch (...) {
        FPadFile = categoryRecord;
        throw;
    }
    FConflictFile = conflictFile;
    const std::u16string message = u"The file " + categoryFile +
                                   u" was changed by another program while the pad held edits. "
                                   u"The file was left as it is; the pad was saved to " +
                                   FConflictFile;
    SetStatusText(message);
    if (WrenCore::AppDataCore)
        WrenCore::AppDataCore->LogWarn(message);
}

void TMainForm::actSaveExecute(QObject*) {
    const std::u16string target = FConflictFile.empty() ? CurrentCategoryFile() : FConflictFile;
    // A folder or a device where the file belongs is broken storage, not another program's edit.
    if (PathTaken(target) && !IsRegularFile(target))
        throw WrenCore::Exception(u"Cannot save the pad: " + target + u" is not a regular file.");
    if (FPadFile.FileName() != target)
        FPadFile.Retarget(target);
    using TSaveResult = WrenCore::TPadFile::TSaveResult;
    TSaveResult result = FPadFile.Save(mmoClipboard->Text(), !mmoClipboard->HasOwnEdits());
    for (int reload = 0; result == TSaveResult::ChangedOnDisk; ++reload) {
        if (mmoClipboard->HasOwnEdits() || reload == MaxReloads) {
            SavePadToConflictFile();
            break;
        }
        ReloadPadWithCaptures();
        result = FPadFile.Save(mmoClipboard->Text(), true);
    }
    mmoClipboard->ForgetOwnEdits();
    FUnsavedCaptures.clear();
}

} // namespace Snipcase
