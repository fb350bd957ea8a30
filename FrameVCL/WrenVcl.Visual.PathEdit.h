// TTesselPathEdit: a framed box for entering a file or a folder path. The edit field carries a
// browse button; beside it sit a "Create" button (creates the folder, or an empty file), a locate
// button "^" (shows the path in the file manager) and an optional "Apply" button. The field's
// background is pale green while the path exists and pale red while it does not; what was typed
// is validated as it changes and never altered by the control.
//
// The inner controls are named "PathEdit", "ButtonApply", "ButtonExplore" and "ButtonCreate"
// (settings and translations find them by these names). Main thread only.
#pragma once

#include "WrenCore.IO.h"
#include "WrenVcl.Common.Events.h"

#include <QColor>
#include <QGroupBox>
#include <QPixmap>

#include <array>
#include <string>
#include <string_view>

class QAction;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace WrenVcl {

enum TInputType { itFile = 0, itFolder = 1 };

class TTesselPathEdit : public QGroupBox {
    Q_OBJECT
    // The path text, for code that reads and writes controls by property name.
    Q_PROPERTY(QString Path READ PathProperty WRITE SetPathProperty)

public:
    static constexpr QColor ExistsColor{204, 255, 204};  // pale green
    static constexpr QColor MissingColor{255, 208, 208}; // pale red
    static inline const std::u16string DefaultFileFilter = u"All files (*.*)|*.*";

    explicit TTesselPathEdit(QWidget* parent = nullptr);

    // The edit text; in folder mode a non-blank text comes trimmed and with a trailing delimiter.
    std::u16string Path() const;
    // Sets the edit text (in folder mode with a trailing delimiter added).
    void SetPath(std::u16string_view Value);

    TInputType InputType() const { return FInputType; }
    void SetInputType(TInputType Value);
    bool ShowCreateBtn() const { return FShowCreate; }
    void SetShowCreateBtn(bool Value);
    bool ShowOpenSrc() const { return FOpenSrc; }
    void SetShowOpenSrc(bool Value);
    bool ShowApplyBtn() const { return FShowApply; }
    void SetShowApplyBtn(bool Value);
    bool IsReadOnly() const;
    void SetIsReadOnly(bool Value);
    // In file mode, whether a file the Create action (or Enter) makes is readable and writable by
    // its owner only (0600), for files that hold private data. Off by default.
    bool PrivateFiles() const { return FPrivateFiles; }
    void SetPrivateFiles(bool Value) { FPrivateFiles = Value; }
    // The file dialog's filter ("description|masks|..."); empty means DefaultFileFilter.
    const std::u16string& FileFilter() const { return FFileFilter; }
    void SetFileFilter(std::u16string_view Value) { FFileFilter = Value; }
    // Title of the browse dialogs; empty: the dialog's own.
    const std::u16string& OpenDlgTitle() const { return FOpenDlgTitle; }
    void SetOpenDlgTitle(std::u16string_view Value) { FOpenDlgTitle = Value; }

    // Empty when the text is acceptable as a path of the input type, else the reason.
    std::u16string PathHasValidChars() const;
    // As PathHasValidChars; in folder mode the folder must also exist.
    std::u16string PathIsValid() const;
    // True when PathIsValid is empty; otherwise the reason is shown in an error box.
    bool PathIsValidMsg() const;
    // The files under Path (see WrenCore::ListFilesOf).
    WrenCore::TStringList GetFiles(std::u16string_view FileType, bool ReturnFullPath,
                                   bool DigSubdirectories,
                                   const WrenCore::TStringList& ExcludeFolders = {}) const;

    TNotifyEvent OnApplyButton;  // Sender: the Apply button, which is disabled by then
    TNotifyEvent OnCreateFolder; // after the Create button made the folder or file
    TNotifyEvent OnPathChanged;  // after every change of the edit text
    TNotifyEvent OnPressEnter;   // Enter in the edit field (after the create action it runs)

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString PathProperty() const;
    void SetPathProperty(const QString& Value);

    void UpdatePathColor();
    void ApplyInputTypeTexts();
    void PathChanged();
    void BrowseClick();
    void EnterPressed();
    void CreateClick();
    void ApplyClick();
    void LocateClick();

    QPushButton* btnApply;
    QPushButton* btnCreate;
    QPushButton* btnExplore;
    QLineEdit* edtPath;
    QAction* actBrowse;             // the edit field's embedded button
    QToolButton* FBrowseButton;     // that button as a widget, for its hover picture
    std::array<QPixmap, 2> imgList; // closed folder, open folder
    TInputType FInputType = itFolder;
    std::u16string FFileFilter = DefaultFileFilter;
    std::u16string FOpenDlgTitle;
    bool FOpenSrc = true;
    bool FShowApply = false;
    bool FShowCreate = true;
    bool FPrivateFiles = false;
};

} // namespace WrenVcl
