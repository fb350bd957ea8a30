// Message boxes for every part of the program, and the open, save and folder dialogs with the
// program's fixed options. Main thread only: each of them may show a modal window.
#pragma once

#include "Platform.MessageBox.h"

#include <set>
#include <string>
#include <string_view>

namespace WrenVcl {

using WrenPlatform::IDABORT;
using WrenPlatform::IDCANCEL;
using WrenPlatform::IDCONTINUE;
using WrenPlatform::IDIGNORE;
using WrenPlatform::IDNO;
using WrenPlatform::IDOK;
using WrenPlatform::IDRETRY;
using WrenPlatform::IDTRYAGAIN;
using WrenPlatform::IDYES;
using WrenPlatform::MB_ABORTRETRYIGNORE;
using WrenPlatform::MB_CANCELTRYCONTINUE;
using WrenPlatform::MB_DEFBUTTON1;
using WrenPlatform::MB_DEFBUTTON2;
using WrenPlatform::MB_DEFBUTTON3;
using WrenPlatform::MB_ICONERROR;
using WrenPlatform::MB_ICONINFORMATION;
using WrenPlatform::MB_ICONQUESTION;
using WrenPlatform::MB_ICONWARNING;
using WrenPlatform::MB_OK;
using WrenPlatform::MB_OKCANCEL;
using WrenPlatform::MB_RETRYCANCEL;
using WrenPlatform::MB_YESNO;
using WrenPlatform::MB_YESNOCANCEL;

// Shows Text (with its CRLF tokens turned into line breaks) in a box captioned with the
// application's title, followed by " - " and Caption when Caption is not empty. A negative Flags
// stands for the information icon. Returns the pressed button (IDOK...), 0 for an empty Text,
// which shows nothing.
int ShowMsgBox(std::u16string_view Text, std::u16string_view Caption, int Flags);
// ShowMsgBox with the error icon, and "Error" as the caption when Caption is empty.
int ShowErrorBox(std::u16string_view Text, std::u16string_view Caption = {});
// ShowMsgBox with the warning icon, and "Warning" as the caption when Caption is empty.
int ShowWarningBox(std::u16string_view Text, std::u16string_view Caption = {});

// An open or save dialog (with hidden files shown; a save dialog asks before overwriting, an open
// dialog accepts existing files only). An empty Filter means "All files (*.*)|*.*", an empty
// InitialDir the documents folder; the dialog proposes FileName. On confirmation FileName receives
// the chosen full path and the result is true; otherwise FileName is unchanged.
bool PromptForFileName(std::u16string& FileName, bool SaveDialog, std::u16string_view Filter,
                       std::u16string_view DefaultExt, std::u16string_view Title,
                       std::u16string_view InitialDir);
// The folder a file dialog for FileName starts in: FileName itself when it is a folder, else its
// folder; empty when it names none.
std::u16string StartFolderFor(const std::u16string& FileName);

// Start in the folder of FileName (FileName itself when it is a folder).
bool PromptToSaveFile(std::u16string& FileName, std::u16string_view Filter,
                      std::u16string_view DefaultExt, std::u16string_view Title);
bool PromptToLoadFile(std::u16string& FileName, std::u16string_view Filter,
                      std::u16string_view Title);

enum TFileDialogOption {
    fdoOverwritePrompt,
    fdoPickFolders,
    fdoForceFileSystem,
    fdoPathMustExist,
    fdoFileMustExist,
    fdoForceShowHidden,
    fdoDefaultNoMiniMode
};
using TFileDialogOptions = std::set<TFileDialogOption>;

// A folder dialog starting in Folder, titled Title when given. On confirmation Folder receives the
// chosen folder with a trailing delimiter and the result is true.
bool PromptForFolder(std::u16string& Folder, std::u16string_view Title,
                     const TFileDialogOptions& Options);

} // namespace WrenVcl
