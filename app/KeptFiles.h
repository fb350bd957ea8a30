// Files the program keeps beside the user's categories instead of saving into them: recovery
// files (a pad that could not be saved into its category, in the settings folder) and conflict
// files (a pad's edits kept beside a category file that changed elsewhere, in the categories
// folder). The status line and the log name them when they are made; this window lists them so
// that the user can open them, find them in the file manager, and delete them once read.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace Snipcase {

// The recovery files in RecoveryFolder and the conflict files in CategoriesFolder, full paths,
// sorted by name within each folder.
std::vector<std::u16string> ListKeptFiles(const std::u16string& RecoveryFolder,
                                          const std::u16string& CategoriesFolder);

class TfrmKeptFiles : public QDialog {
    Q_OBJECT

public:
    TfrmKeptFiles(std::u16string RecoveryFolder, std::u16string CategoriesFolder,
                  QWidget* Parent = nullptr);

    // Lists the files again.
    void Refresh();
    // The selected file, or empty.
    std::u16string SelectedFile() const;

    QLabel* lblKeptFiles;
    QListWidget* lstKeptFiles;
    QPushButton* btnOpenKept;
    QPushButton* btnLocateKept;
    QPushButton* btnDeleteKept;
    QPushButton* btnCloseKept;

    void btnOpenKeptClick();
    void btnLocateKeptClick();
    // Asks first: the file may hold the only copy of what the user captured.
    void btnDeleteKeptClick();

private:
    void UpdateButtons();

    std::u16string FRecoveryFolder;
    std::u16string FCategoriesFolder;
};

} // namespace Snipcase
