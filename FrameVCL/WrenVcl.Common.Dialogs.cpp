/*
 * Builds requests for the platform's message box and file dialog services, fetching the service on
 * every call. The error and warning boxes only fill in a default caption and an icon before going
 * through ShowMsgBox, which puts the application name in front of the caption. The save and load
 * prompts work out a start folder with StartFolderFor and then go through PromptForFileName. The
 * folder prompt builds its own request.
 */
#include "WrenVcl.Common.Dialogs.h"

#include "Platform.FileDialog.h"
#include "WrenCore.IO.h"
#include "WrenCore.h"
#include "WrenVcl.Common.WinVersion.h"

#include <QGuiApplication>

namespace WrenVcl {

namespace {

// With an application name "App", the caption "Error" gives "App - Error" and an empty caption
// gives just "App".
std::u16string BoxCaption(std::u16string_view caption) {
    std::u16string result = QGuiApplication::applicationName().toStdU16String();
    if (!caption.empty()) {
        result += u" - ";
        result += caption;
    }
    return result;
}

std::optional<std::u16string> RunFileDialog(const WrenPlatform::RFileDialogRequest& request) {
    return WrenPlatform::FileDialogService().Get().Run(request);
}

} // namespace

std::u16string StartFolderFor(const std::u16string& FileName) {
    if (FileName.empty())
        return {};
    if (WrenCore::FolderExists(FileName))
        return FileName;
    return WrenCore::ExtractFolder(FileName, true);
}

int ShowMsgBox(std::u16string_view Text, std::u16string_view Caption, int Flags) {
    // Returns before any service is fetched, so nothing is shown.
    if (Text.empty())
        return 0;
    WrenPlatform::RMessageBoxRequest request;
    request.Caption = BoxCaption(Caption);
    request.Text = WrenCore::DecodeCRLFToken(Text);
    // Any value that is not negative, including 0, is passed on unchanged.
    request.Flags = Flags < 0 ? MB_ICONINFORMATION : Flags;
    return WrenPlatform::MessageBoxService().Get().Show(request);
}

int ShowErrorBox(std::u16string_view Text, std::u16string_view Caption) {
    return ShowMsgBox(Text, Caption.empty() ? u"Error" : Caption, MB_ICONERROR);
}

int ShowWarningBox(std::u16string_view Text, std::u16string_view Caption) {
    return ShowMsgBox(Text, Caption.empty() ? u"Warning" : Caption, MB_ICONWARNING);
}

bool PromptForFileName(std::u16string& FileName, bool SaveDialog, std::u16string_view Filter,
                       std::u16string_view DefaultExt, std::u16string_view Title,
                       std::u16string_view InitialDir) {
    WrenPlatform::RFileDialogRequest request;
    request.Kind =
        SaveDialog ? WrenPlatform::TFileDialogKind::Save : WrenPlatform::TFileDialogKind::Open;
    // The two flags are always opposites: a save dialog allows new names but asks before replacing
    // a file, and an open dialog allows only files that exist.
    request.OverwritePrompt = SaveDialog;
    request.FileMustExist = !SaveDialog;
    request.ShowHidden = true;
    request.Title = Title;
    request.DefaultExt = DefaultExt;
    // A filter is made of description|pattern pairs.
    request.Filter =
        Filter.empty() ? std::u16string(u"All files (*.*)|*.*") : std::u16string(Filter);
    request.InitialDir =
        InitialDir.empty() ? WrenCore::DocumentsFolder() : std::u16string(InitialDir);
    request.FileName = FileName;
    const auto chosen = RunFileDialog(request);
    if (!chosen)
        return false;
    // FileName is written only on confirmation, so after a cancel the caller still holds the name
    // it passed in.
    FileName = *chosen;
    return true;
}

bool PromptToSaveFile(std::u16string& FileName, std::u16string_view Filter,
                      std::u16string_view DefaultExt, std::u16string_view Title) {
    // An empty FileName gives an empty start folder, which PromptForFileName turns into the
    // documents folder.
    return PromptForFileName(FileName, true, Filter, DefaultExt, Title, StartFolderFor(FileName));
}

bool PromptToLoadFile(std::u16string& FileName, std::u16string_view Filter,
                      std::u16string_view Title) {
    // An open dialog passes no default extension.
    return PromptForFileName(FileName, false, Filter, {}, Title, StartFolderFor(FileName));
}

bool PromptForFolder(std::u16string& Folder, std::u16string_view Title,
                     const TFileDialogOptions& Options) {
    WrenPlatform::RFileDialogRequest request;
    request.Kind = WrenPlatform::TFileDialogKind::Folder;
    request.Title = Title;
    // Only these two options are read; every other member of the set has no effect here.
    request.PathMustExist = Options.count(fdoPathMustExist) > 0;
    request.ShowHidden = Options.count(fdoForceShowHidden) > 0;
    // The classic folder browser of old systems starts at the root; every desktop this program
    // runs on has the modern dialog.
    request.InitialDir = IsWindowsVistaUp() ? Folder : std::u16string(u"/");
    // Unlike the file prompts, a cancel leaves Folder exactly as it was passed in.
    const auto chosen = RunFileDialog(request);
    if (!chosen)
        return false;
    Folder = WrenCore::EnsureTrailingDelimiter(*chosen);
    return true;
}

} // namespace WrenVcl
