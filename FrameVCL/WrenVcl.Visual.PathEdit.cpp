/*
 * Builds the path box and runs its behaviour. The constructor wires the line edit's embedded
 * browse action and the Create, locate and Apply buttons. Every change of the field's text goes
 * through PathChanged, which recolours the field by whether the path exists, enables the buttons
 * and tells OnPathChanged. Validation comes in layers: PathHasValidChars checks blankness, length
 * and characters, PathIsValid adds the folder's existence, and PathIsValidMsg shows the reason.
 * The browse and create actions write back through SetPath or call PathChanged themselves, so the
 * colour and buttons follow.
 */
#include "WrenVcl.Visual.PathEdit.h"
#include "WrenVcl.Common.ThemeColours.h"

#include "WrenCore.PrivateFile.h"
#include "WrenCore.TextFile.h"
#include "WrenCore.h"
#include "WrenVcl.Common.Dialogs.h"
#include "WrenVcl.Common.ExecuteShell.h"
#include "WrenVcl.Common.IO.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <filesystem>

namespace WrenVcl {

namespace {

// Windows' limit on folder paths, kept so that paths stay usable when pads are copied there.
constexpr std::size_t MaxPathLength = 248;

// The size is passed explicitly because a string_view need not be null-terminated; exactly
// text.size() code units are read.
QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Anything at Path that is not a folder, as the file dialogs and the file manager see files.
bool FileExists(std::u16string_view path) {
    // A path that cannot be converted, or converts to nothing, counts as missing.
    const auto systemPath = WrenCore::ToSystemPath(path);
    if (!systemPath || systemPath->empty())
        return false;
    // The error_code overload does not throw, so any error, such as denied access, reads as
    // missing. std::filesystem::status follows symbolic links, so a link to a file counts as a
    // file and a broken link as missing.
    std::error_code error;
    const auto status = std::filesystem::status(*systemPath, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint, int width) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setFixedWidth(width);
    // Keeps a focused button from becoming a dialog's default button and taking the Enter meant
    // for the field.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TTesselPathEdit::TTesselPathEdit(QWidget* parent) : QGroupBox(parent) {
    resize(350, 41);
    setTitle(QStringLiteral("Folder"));

    const int iconSize = 16;
    // Index 0 is the resting picture and index 1 the hover picture; eventFilter swaps them.
    imgList[0] = style()->standardIcon(QStyle::SP_DirClosedIcon).pixmap(iconSize, iconSize);
    imgList[1] = style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(iconSize, iconSize);

    edtPath = new QLineEdit(this);
    edtPath->setObjectName(QStringLiteral("PathEdit"));
    actBrowse = edtPath->addAction(QIcon(imgList[0]), QLineEdit::TrailingPosition);
    // The line edit creates a QToolButton for the action. findChild returns the first one or null;
    // with null there is simply no hover picture.
    FBrowseButton = edtPath->findChild<QToolButton*>();
    if (FBrowseButton)
        FBrowseButton->installEventFilter(this);
    edtPath->installEventFilter(this);
    connect(actBrowse, &QAction::triggered, this, [this] { BrowseClick(); });
    connect(edtPath, &QLineEdit::returnPressed, this, [this] { EnterPressed(); });
    connect(edtPath, &QLineEdit::textChanged, this, [this] { PathChanged(); });

    btnApply = MakeButton(this, "ButtonApply", QStringLiteral("Apply"),
                          QStringLiteral("Apply changes"), 48);
    // Hidden regardless of FShowApply until PathChanged or SetShowApplyBtn shows it; disabled
    // until a valid path is entered.
    btnApply->setVisible(false);
    btnApply->setEnabled(false);
    connect(btnApply, &QPushButton::clicked, this, [this] { ApplyClick(); });

    btnExplore = MakeButton(this, "ButtonExplore", QStringLiteral("^"),
                            QStringLiteral("Locate this file/folder in the file manager"), 28);
    connect(btnExplore, &QPushButton::clicked, this, [this] { LocateClick(); });

    btnCreate = MakeButton(this, "ButtonCreate", QStringLiteral("Create"),
                           QStringLiteral("Create folder"), 48);
    btnCreate->setVisible(FShowCreate);
    btnCreate->setEnabled(false);
    connect(btnCreate, &QPushButton::clicked, this, [this] { CreateClick(); });

    // The buttons line up right of the field in the order Create, locate, Apply; the tab order
    // goes field, Apply, locate, Create.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 2, 1, 1);
    layout->setSpacing(2);
    layout->addWidget(edtPath, 1);
    layout->addWidget(btnCreate);
    layout->addWidget(btnExplore);
    layout->addWidget(btnApply);
    setTabOrder(edtPath, btnApply);
    setTabOrder(btnApply, btnExplore);
    setTabOrder(btnExplore, btnCreate);

    // Runs last because it uses actBrowse and btnExplore. It colours the empty field and sets the
    // texts for the default folder mode.
    ApplyInputTypeTexts();
}

// --- Properties ---

std::u16string TTesselPathEdit::Path() const {
    std::u16string text = edtPath->text().toStdU16String();
    if (FInputType == itFolder && !text.empty())
        return WrenCore::EnsureTrailingDelimiter(WrenCore::TrimControlAndBlank(text));
    return text;
}

// Folder mode only appends the delimiter; trimming happens when Path reads the text back.
void TTesselPathEdit::SetPath(std::u16string_view Value) {
    // Setting the text runs PathChanged through the field's change signal.
    if (FInputType == itFolder)
        edtPath->setText(ToQString(WrenCore::EnsureTrailingDelimiter(Value)));
    else
        edtPath->setText(ToQString(Value));
}

QString TTesselPathEdit::PathProperty() const {
    return ToQString(Path());
}

void TTesselPathEdit::SetPathProperty(const QString& Value) {
    SetPath(Value.toStdU16String());
}

// The existence test and the generic title depend on the type, so both are refreshed.
void TTesselPathEdit::SetInputType(TInputType Value) {
    FInputType = Value;
    ApplyInputTypeTexts();
}

void TTesselPathEdit::SetShowCreateBtn(bool Value) {
    FShowCreate = Value;
    btnCreate->setVisible(Value);
}

void TTesselPathEdit::SetShowOpenSrc(bool Value) {
    FOpenSrc = Value;
    btnExplore->setVisible(Value);
}

void TTesselPathEdit::SetShowApplyBtn(bool Value) {
    FShowApply = Value;
    btnApply->setVisible(Value);
}

bool TTesselPathEdit::IsReadOnly() const {
    return edtPath->isReadOnly();
}

void TTesselPathEdit::SetIsReadOnly(bool Value) {
    edtPath->setReadOnly(Value);
}

// --- Validation ---

std::u16string TTesselPathEdit::PathHasValidChars() const {
    const std::u16string text = edtPath->text().toStdU16String();
    // A blank text counts as empty: trimmed it is no path, and creating it would fail an
    // assertion further down.
    if (WrenCore::TrimControlAndBlank(text).empty())
        return u"The path is empty!";
    // Measured with a trailing delimiter, as a folder path: a 248-unit text without one becomes
    // 249 units and is rejected.
    if (WrenCore::EnsureTrailingDelimiter(text).size() > MaxPathLength)
        return u"Path is too long: \r\n" + text;
    // File mode checks only the name after the last delimiter; the folder part gets no IsValidPath
    // check.
    if (FInputType == itFile) {
        const std::size_t slash = text.rfind(WrenCore::PathDelim);
        const std::u16string_view name = slash == std::u16string::npos
                                             ? std::u16string_view(text)
                                             : std::u16string_view(text).substr(slash + 1);
        for (char16_t c : name)
            if (WrenCore::IsInvalidFileNameChar(c))
                return u"The path has invalid characters!";
        return {};
    }
    if (!WrenCore::IsValidPath(text))
        return u"Invalid characters in path!";
    return {};
}

std::u16string TTesselPathEdit::PathIsValid() const {
    std::u16string problem = PathHasValidChars();
    // Existence is tested on the trimmed Path(), while the message quotes the raw text.
    if (problem.empty() && FInputType == itFolder && !WrenCore::FolderExists(Path()))
        problem = u"Folder does not exist: " + edtPath->text().toStdU16String();
    return problem;
}

bool TTesselPathEdit::PathIsValidMsg() const {
    const std::u16string problem = PathIsValid();
    if (problem.empty())
        return true;
    ShowErrorBox(problem);
    return false;
}

WrenCore::TStringList TTesselPathEdit::GetFiles(std::u16string_view FileType, bool ReturnFullPath,
                                                bool DigSubdirectories,
                                                const WrenCore::TStringList& ExcludeFolders) const {
    return WrenCore::ListFilesOf(Path(), FileType, ReturnFullPath, DigSubdirectories,
                                 ExcludeFolders);
}

// --- Reactions ---

void TTesselPathEdit::UpdatePathColor() {
    const std::u16string path = Path();
    // File mode uses FileExists, which rejects folders, so a folder path entered in file mode
    // shows red.
    const bool exists = FInputType == itFile ? FileExists(path) : WrenCore::FolderExists(path);
    // Followed by the colours of the desktop's palette, light or dark.
    SetFixedBackground(edtPath, exists ? ExistsColor : MissingColor, QPalette::Base,
                       QPalette::Text);
}

void TTesselPathEdit::ApplyInputTypeTexts() {
    UpdatePathColor();
    const bool folder = FInputType == itFolder;
    actBrowse->setToolTip(folder ? QStringLiteral("Browse for a folder")
                                 : QStringLiteral("Browse for a file"));
    btnExplore->setToolTip(folder ? QStringLiteral("Locate this folder in the file manager")
                                  : QStringLiteral("Locate this file in the file manager"));
    // A caption of the owner's own choosing stays; only the generic ones follow the type.
    if (title() == QLatin1String("Folder") || title() == QLatin1String("File"))
        setTitle(folder ? QStringLiteral("Folder") : QStringLiteral("File"));
}

void TTesselPathEdit::PathChanged() {
    UpdatePathColor();
    // Create needs only acceptable characters, since the folder may not exist yet. Apply needs
    // PathIsValid, which in file mode is the same check.
    btnCreate->setEnabled(PathHasValidChars().empty());
    btnApply->setEnabled(PathIsValid().empty());
    // Re-applied on each change so that Apply's visibility keeps following FShowApply.
    btnApply->setVisible(FShowApply);
    if (OnPathChanged)
        OnPathChanged(this);
}

// Recolours on release, so the colour catches up with changes made to the file system outside the
// control.
void TTesselPathEdit::mouseReleaseEvent(QMouseEvent* event) {
    QGroupBox::mouseReleaseEvent(event);
    UpdatePathColor();
}

bool TTesselPathEdit::eventFilter(QObject* watched, QEvent* event) {
    // The base result is always returned, so the watched widgets still receive every event.
    if (watched == edtPath && event->type() == QEvent::MouseButtonRelease)
        UpdatePathColor();
    else if (watched == FBrowseButton && event->type() == QEvent::Enter)
        actBrowse->setIcon(QIcon(imgList[1]));
    else if (watched == FBrowseButton && event->type() == QEvent::Leave)
        actBrowse->setIcon(QIcon(imgList[0]));
    return QGroupBox::eventFilter(watched, event);
}

// --- Actions ---

void TTesselPathEdit::BrowseClick() {
    // Passed in and out, so the dialog starts at the current path; the text changes only on
    // confirmation.
    std::u16string path = Path();
    bool confirmed;
    if (FInputType == itFile)
        confirmed = PromptToLoadFile(path, FFileFilter.empty() ? DefaultFileFilter : FFileFilter,
                                     FOpenDlgTitle);
    else
        confirmed = PromptForFolder(
            path, FOpenDlgTitle,
            {fdoPickFolders, fdoForceFileSystem, fdoPathMustExist, fdoDefaultNoMiniMode});
    if (confirmed)
        SetPath(path);
}

void TTesselPathEdit::EnterPressed() {
    // Creating runs before OnPressEnter, so the handler sees the folder or file already made.
    if (FShowCreate && btnCreate->isEnabled())
        CreateClick();
    if (OnPressEnter)
        OnPressEnter(this);
}

void TTesselPathEdit::CreateClick() {
    const std::u16string problem = PathHasValidChars();
    if (!problem.empty()) {
        ShowErrorBox(problem);
        return;
    }
    const std::u16string path = Path();
    bool created = true;
    if (FInputType == itFolder) {
        // ForceDirectoriesMsg reports its own failure, so a false result only withholds
        // OnCreateFolder.
        created = ForceDirectoriesMsg(path);
    } else {
        // A bare file name has no folder to create it in (the working folder of a desktop
        // program is nothing the user chose).
        if (WrenCore::IsValidPath(path) && WrenCore::ExtractFolder(path, true).empty()) {
            ShowErrorBox(u"A relative path was provided instead of a full path!\r\n" + path);
            return;
        }
        // A private file is never there, even for a moment, with wider permissions.
        if (FPrivateFiles)
            WrenCore::CreatePrivateFile(path);
        // Appending nothing creates the folder and a missing file, and leaves an existing one.
        WrenCore::StringToFile(path, u"", false, WrenCore::bomIfNeeded);
    }
    // Recolours the field and re-enables the buttons for the file or folder just made.
    PathChanged();
    // The box has told the user about a failure; the owner hears only of a folder that exists.
    if (created && OnCreateFolder)
        OnCreateFolder(this);
}

void TTesselPathEdit::ApplyClick() {
    // Disabled before the handler runs, so it sees Apply disabled; the next PathChanged re-enables
    // it if the path is still valid.
    btnApply->setEnabled(false);
    if (OnApplyButton)
        OnApplyButton(btnApply);
}

void TTesselPathEdit::LocateClick() {
    const std::u16string path = Path();
    // Path() is empty only when the field's text is empty.
    if (path.empty()) {
        ShowErrorBox(u"No file/folder selected!");
        return;
    }
    // A file is shown selected inside its folder, while a folder is opened itself.
    if (FInputType == itFile)
        ExecuteExplorerSelect(path);
    else
        ExecuteExplorer(path);
}

} // namespace WrenVcl
