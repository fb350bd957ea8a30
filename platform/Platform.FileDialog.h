// Modal dialogs in which the user chooses a file to open, a file to save or a folder.
#pragma once

#include "Platform.ServiceSlot.h"

#include <optional>
#include <string>

namespace WrenPlatform {

enum class TFileDialogKind { Open, Save, Folder };

struct RFileDialogRequest {
    TFileDialogKind Kind = TFileDialogKind::Open;
    std::u16string Title;      // empty: the dialog's own title
    std::u16string Filter;     // pairs of description and masks: "Text|*.txt;*.log|All files|*.*"
    std::u16string DefaultExt; // without the dot; added to a typed name without extension
    std::u16string InitialDir; // empty: the dialog's own choice
    std::u16string FileName;   // the proposed file, with or without folder
    bool OverwritePrompt = false;
    bool FileMustExist = false;
    bool PathMustExist = false;
    bool ShowHidden = false;
    bool operator==(const RFileDialogRequest&) const = default;
};

class IFileDialogService {
public:
    virtual ~IFileDialogService() = default;
    // The chosen full path, or nothing when the user cancelled.
    virtual std::optional<std::u16string> Run(const RFileDialogRequest& request) = 0;
};

// The file dialogs in use: Qt's unless a test installed another.
TServiceSlot<IFileDialogService>& FileDialogService();

} // namespace WrenPlatform
