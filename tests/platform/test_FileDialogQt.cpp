// The real QFileDialog, shown offscreen: how a request configures it and what it answers.
#include "Platform.FileDialogQt.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace WrenPlatform;

// QtNameFilters reads the filter as alternating description and mask pairs, so "Texts|*.txt;
// *.log|Any|*" gives two filters. Each letter of a mask becomes both of its cases in brackets, so
// "*.TXT" matches "notes.txt". A "*.*" mask becomes "*". Masks split at ";" are joined with a
// space, and "?", "_" and digits pass unchanged. A description with no mask, or with only empty
// masks, yields no filter at all.
TEST(FileDialogFiltersTest, DescriptionsAndMasksBecomeCaseInsensitiveNameFilters) {
    EXPECT_EQ(QtNameFilters(u"TXT file|*.TXT"), QStringList{"TXT file (*.[tT][xX][tT])"});
    EXPECT_EQ(QtNameFilters(u"All files (*.*)|*.*"), QStringList{"All files (*.*) (*)"});
    EXPECT_EQ(QtNameFilters(u"Texts|*.txt; *.log|Any|*"),
              (QStringList{"Texts (*.[tT][xX][tT] *.[lL][oO][gG])", "Any (*)"}));
    EXPECT_EQ(QtNameFilters(u"Pads|pad_?1.txt"),
              QStringList{"Pads ([pP][aA][dD]_?1.[tT][xX][tT])"});
    EXPECT_TRUE(QtNameFilters(u"").isEmpty());
    EXPECT_TRUE(QtNameFilters(u"Description without masks").isEmpty());
    EXPECT_TRUE(QtNameFilters(u"Empty masks|;").isEmpty());
}

class FileDialogQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the XXXXXX in place, so the pattern has to be a writable array. Each
        // test gets a fresh folder holding notes.txt and a subfolder sub, and TearDown removes it
        // all.
        char pattern[] = "/tmp/snipcase-dialog-XXXXXX";
        Folder = mkdtemp(pattern);
        std::ofstream(Folder / "notes.txt") << "x";
        fs::create_directory(Folder / "sub");
    }
    void TearDown() override { fs::remove_all(Folder); }

    // Runs the dialog; handle gets it once shown and must accept or reject it.
    static std::optional<std::u16string> Run(const RFileDialogRequest& request,
                                             std::function<void(QFileDialog&)> handle) {
        // Run blocks in the dialog's own event loop, so a timer firing every 10 ms is the only way
        // to reach the dialog. The timer keeps firing until Run returns, and seen makes sure
        // handle runs just once.
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // This is null until the dialog is shown, and qobject_cast gives null for any other
            // modal widget. Polls that come too early simply return.
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || seen)
                return;
            seen = true;
            handle(*dialog);
        });
        poll.start();
        // This returns only after handle has accepted or rejected. The local timer stops when Run
        // leaves its scope.
        auto result = TQtFileDialogService().Run(request);
        // A false value here means the dialog was never found, so none of the handle's checks ran.
        EXPECT_TRUE(seen);
        return result;
    }

    // The path is turned into a QString so it can be compared with the absolute paths Qt reports.
    QString Q(const fs::path& path) const { return QString::fromStdString(path.string()); }
    fs::path Folder;
};

// Every request field is checked against its dialog setting. OverwritePrompt true leaves
// DontConfirmOverwrite off, ShowHidden adds QDir::Hidden to the filter, and the filter always
// hides its details. The file name preselects notes.txt inside InitialDir.
TEST_F(FileDialogQtTest, SaveDialogStartsWhereAskedAndAddsTheDefaultExtension) {
    RFileDialogRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Title = u"Save as...";
    request.Filter = u"TXT file|*.TXT";
    request.DefaultExt = u"txt";
    request.InitialDir = Folder.u16string();
    request.FileName = (Folder / "notes.txt").u16string();
    request.OverwritePrompt = true;
    request.ShowHidden = true;
    const auto chosen = Run(request, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save as..."));
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_TRUE(dialog.testOption(QFileDialog::HideNameFilterDetails));
        EXPECT_TRUE(dialog.filter() & QDir::Hidden);
        EXPECT_EQ(dialog.directory().absolutePath(), Q(Folder));
        EXPECT_EQ(dialog.selectedFiles(), QStringList{Q(Folder / "notes.txt")});
        EXPECT_EQ(dialog.nameFilters(), QStringList{"TXT file (*.[tT][xX][tT])"});
        EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("txt"));
        // A bare name with no extension, accepted this way, comes back as Folder/fresh.txt. This
        // shows that DefaultExt became the dialog's default suffix.
        dialog.selectFile(QStringLiteral("fresh"));
        // Through the QDialog reference, accept is reached via the base class, and virtual
        // dispatch still runs the file dialog's own accept.
        static_cast<QDialog&>(dialog).accept();
    });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (Folder / "fresh.txt").u16string());
}

// FileMustExist turns into the ExistingFile mode. Rejecting the dialog makes Run return an empty
// optional.
TEST_F(FileDialogQtTest, OpenDialogAcceptsExistingFilesOnlyAndCancelGivesNothing) {
    RFileDialogRequest request;
    request.Kind = TFileDialogKind::Open;
    request.FileMustExist = true;
    request.InitialDir = Folder.u16string();
    const auto cancelled = Run(request, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        dialog.reject();
    });
    EXPECT_FALSE(cancelled.has_value());
}

// The Folder kind offers only directories. An absolute folder path that is selected and accepted
// comes back unchanged.
TEST_F(FileDialogQtTest, FolderDialogOffersFoldersOnly) {
    RFileDialogRequest request;
    request.Kind = TFileDialogKind::Folder;
    request.Title = u"Pick";
    request.InitialDir = Folder.u16string();
    request.PathMustExist = true;
    const auto chosen = Run(request, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(dialog.directory().absolutePath(), Q(Folder));
        dialog.selectFile(Q(Folder / "sub"));
        static_cast<QDialog&>(dialog).accept();
    });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (Folder / "sub").u16string());
}

} // namespace
