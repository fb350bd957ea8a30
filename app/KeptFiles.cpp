/*
 * Lists the recovery and conflict files the program leaves in two folders and shows them in a
 * dialog where the user can open one, show it in the file manager, or delete it. ListKeptFiles
 * collects full paths by wildcard match in each folder. Refresh fills the list from that result
 * and stores each path in its item's user data. SelectedFile reads that data back, and an empty
 * result both disables the three file buttons and turns each of their handlers into a no-op. After
 * a delete the list is rebuilt from the folders, so it shows what is on disk.
 */
#include "KeptFiles.h"

#include "QtText.h"
#include "WrenCore.IO.h"
#include "WrenVcl.Common.Dialogs.h"
#include "WrenVcl.Common.ExecuteShell.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace Snipcase {

namespace {

// The marks the program puts in the names of the files it keeps (RecoveryFile.h, the pad file's
// conflict copies).
constexpr std::u16string_view RecoveryMark = u"* (unsaved *).txt";
constexpr std::u16string_view ConflictMark = u"* (conflict *).txt";

// Appends the full path of each plain file in Folder whose name matches the wildcard Pattern, in
// name order. An empty Folder adds nothing, because QDir on an empty path would read the current
// directory.
void AddMatching(std::vector<std::u16string>& Files, const std::u16string& Folder,
                 std::u16string_view Pattern) {
    if (Folder.empty())
        return;
    const QDir folder(Q(Folder));
    // QDir::Files leaves out folders, even ones whose names match, and QDir::Name sorts the result
    // by name.
    for (const QString& name : folder.entryList({Q(Pattern)}, QDir::Files, QDir::Name))
        Files.push_back(folder.filePath(name).toStdU16String());
}

} // namespace

std::vector<std::u16string> ListKeptFiles(const std::u16string& RecoveryFolder,
                                          const std::u16string& CategoriesFolder) {
    std::vector<std::u16string> files;
    // Recovery files come before conflict files, and each group is sorted only within itself. Two
    // files per folder give recovery A, recovery B, conflict A, conflict B.
    AddMatching(files, RecoveryFolder, RecoveryMark);
    AddMatching(files, CategoriesFolder, ConflictMark);
    return files;
}

// Builds the widgets in code, then calls Refresh so the dialog opens with the list already filled
// and a row selected.
TfrmKeptFiles::TfrmKeptFiles(std::u16string RecoveryFolder, std::u16string CategoriesFolder,
                             QWidget* Parent)
    : QDialog(Parent), FRecoveryFolder(std::move(RecoveryFolder)),
      FCategoriesFolder(std::move(CategoriesFolder)) {
    setObjectName(QStringLiteral("frmKeptFiles"));
    setWindowTitle(QStringLiteral("Kept files"));
    auto* layout = new QVBoxLayout(this);
    lblKeptFiles = new QLabel(
        QStringLiteral(
            "Pads that could not be saved into their category (\"unsaved\"), and edits of a pad "
            "whose file was changed by another program (\"conflict\"), are kept in these files. "
            "Open one to copy what you need back into the pad; delete it when you no longer need "
            "it. Nothing else removes them."),
        this);
    lblKeptFiles->setObjectName(QStringLiteral("lblKeptFiles"));
    lblKeptFiles->setWordWrap(true);
    layout->addWidget(lblKeptFiles);
    lstKeptFiles = new QListWidget(this);
    lstKeptFiles->setObjectName(QStringLiteral("lstKeptFiles"));
    layout->addWidget(lstKeptFiles, 1);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const auto makeButton = [&](const char* name, const char* caption) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QString::fromUtf8(name));
        // No button becomes the dialog's default when it gets focus, so Enter pressed after
        // clicking Delete does not press Delete again.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    btnOpenKept = makeButton("btnOpenKept", "&Open");
    btnLocateKept = makeButton("btnLocateKept", "Show in &folder");
    btnDeleteKept = makeButton("btnDeleteKept", "&Delete...");
    buttons->addStretch(1);
    btnCloseKept = makeButton("btnCloseKept", "Close");
    connect(btnOpenKept, &QPushButton::clicked, this, [this] { btnOpenKeptClick(); });
    connect(btnLocateKept, &QPushButton::clicked, this, [this] { btnLocateKeptClick(); });
    connect(btnDeleteKept, &QPushButton::clicked, this, [this] { btnDeleteKeptClick(); });
    // Close only accepts the dialog. Files are removed only by the Delete button.
    connect(btnCloseKept, &QPushButton::clicked, this, &QDialog::accept);
    // Activating an item opens it the same way the Open button does. The placeholder row carries
    // no path, so activating it does nothing.
    connect(lstKeptFiles, &QListWidget::itemActivated, this, [this] { btnOpenKeptClick(); });
    // Each change of selection re-checks the buttons. Landing on the placeholder row disables
    // them.
    connect(lstKeptFiles, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    resize(560, 320);
    Refresh();
}

void TfrmKeptFiles::Refresh() {
    lstKeptFiles->clear();
    for (const std::u16string& file : ListKeptFiles(FRecoveryFolder, FCategoriesFolder)) {
        auto* item = new QListWidgetItem(Q(file), lstKeptFiles);
        // The path goes into the item's user data as well as its text. The placeholder added below
        // has no user data, which is how SelectedFile tells it apart from a real file.
        item->setData(Qt::UserRole, Q(file));
    }
    if (lstKeptFiles->count() == 0)
        lstKeptFiles->addItem(QStringLiteral("(no kept files)"));
    // The list has at least one row here: either files or the placeholder. With no files, the
    // placeholder is selected and the buttons end up disabled.
    lstKeptFiles->setCurrentRow(0);
    UpdateButtons();
}

std::u16string TfrmKeptFiles::SelectedFile() const {
    const QListWidgetItem* item = lstKeptFiles->currentItem();
    return item ? item->data(Qt::UserRole).toString().toStdU16String() : std::u16string();
}

void TfrmKeptFiles::UpdateButtons() {
    // The buttons are enabled only when the current row carries a path.
    const bool chosen = !SelectedFile().empty();
    for (QPushButton* button : {btnOpenKept, btnLocateKept, btnDeleteKept})
        button->setEnabled(chosen);
}

void TfrmKeptFiles::btnOpenKeptClick() {
    if (const std::u16string file = SelectedFile(); !file.empty())
        WrenVcl::ExecuteURL(file);
}

void TfrmKeptFiles::btnLocateKeptClick() {
    if (const std::u16string file = SelectedFile(); !file.empty())
        WrenVcl::ExecuteExplorerSelect(file);
}

void TfrmKeptFiles::btnDeleteKeptClick() {
    const std::u16string file = SelectedFile();
    if (file.empty())
        return;
    // MB_DEFBUTTON2 makes No the default, so a hasty Enter keeps the file. Any answer other than
    // Yes leaves the file alone.
    if (WrenVcl::ShowMsgBox(u"Delete this file? What it holds is lost.\r\n" + file, u"",
                            WrenVcl::MB_YESNO | WrenVcl::MB_ICONQUESTION |
                                WrenVcl::MB_DEFBUTTON2) != WrenVcl::IDYES)
        return;
    // An error shows only when removal failed and the file is still there. A file that disappeared
    // some other way is simply dropped from the list by the Refresh that follows.
    if (!QFile::remove(Q(file)) && QFile::exists(Q(file)))
        WrenVcl::ShowErrorBox(u"Cannot delete " + file);
    Refresh();
}

} // namespace Snipcase
