/*
 * Tests for the message-box and file-dialog helpers, run against fakes rather than real windows.
 * Each fixture installs its fake through a TScopedService member for the test's lifetime. The fake
 * records every request (Boxes.Shown, Dialogs.Requests), and a test can prime its next answer,
 * file name or cancel before the call. The tests then compare the recorded request and the
 * helper's return value. MessageBoxTest fixes the application name because captions are built from
 * it. PromptTest works inside a fresh temporary folder that holds one file.
 */
#include "Platform.FileDialogFake.h"
#include "Platform.MessageBoxFake.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.IO.h"
#include "WrenVcl.Common.Dialogs.h"
#include "WrenVcl.Common.WinVersion.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace WrenVcl;
using WrenPlatform::RFileDialogRequest;
using WrenPlatform::TFileDialogKind;
using WrenPlatform::TMsgBoxIcon;

// Captions are built from the application name, so SetUp sets a known one and TearDown puts the
// previous name back for later tests.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        FOldName = QGuiApplication::applicationName();
        QGuiApplication::setApplicationName(QStringLiteral("Wren Snipcase"));
    }
    void TearDown() override { QGuiApplication::setApplicationName(FOldName); }

    QString FOldName;

    WrenPlatform::TFakeMessageBoxService Boxes;
    // Members are built in declaration order, so Boxes exists before Guard hands it over as the
    // message-box service, and Guard is destroyed before Boxes.
    WrenPlatform::TScopedService<WrenPlatform::IMessageBoxService> Guard{
        WrenPlatform::MessageBoxService(), Boxes};
};

// Neither helper records a box for empty text; both return 0 instead of a button id.
TEST_F(MessageBoxTest, AnEmptyTextShowsNothing) {
    EXPECT_EQ(ShowErrorBox(u""), 0);
    EXPECT_EQ(ShowMsgBox(u"", u"Caption", MB_YESNO), 0);
    EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(MessageBoxTest, ErrorBoxHasTheErrorCaptionIconAndOneButton) {
    // The CRLF token becomes a CR LF pair, and the spaces on either side go with it: "a CRLF b"
    // gives "a\r\nb".
    EXPECT_EQ(ShowErrorBox(u"a CRLF b"), IDOK);
    const auto& box = Boxes.Last();
    EXPECT_EQ(box.Caption, u"Wren Snipcase - Error");
    EXPECT_EQ(box.Text, u"a\r\nb");
    EXPECT_EQ(box.Icon, TMsgBoxIcon::Error);
    EXPECT_EQ(box.Buttons, std::vector<int>{IDOK});

    // The second argument replaces "Error" after the dash in the caption.
    ShowErrorBox(u"x", u"Saving");
    EXPECT_EQ(Boxes.Last().Caption, u"Wren Snipcase - Saving");
}

TEST_F(MessageBoxTest, WarningBoxAndPlainBoxes) {
    ShowWarningBox(u"careful");
    EXPECT_EQ(Boxes.Last().Caption, u"Wren Snipcase - Warning");
    EXPECT_EQ(Boxes.Last().Icon, TMsgBoxIcon::Warning);

    // A negative flag word stands for the information icon; no caption leaves the bare title.
    ShowMsgBox(u"oneCRLFtwo", u"", -1);
    EXPECT_EQ(Boxes.Last().Caption, u"Wren Snipcase");
    EXPECT_EQ(Boxes.Last().Icon, TMsgBoxIcon::Information);
    EXPECT_EQ(Boxes.Last().Flags, MB_ICONINFORMATION);
    EXPECT_EQ(Boxes.Last().Text, u"one\r\ntwo");

    // The token is case-sensitive.
    ShowMsgBox(u"a crlf b", u"", MB_OK);
    EXPECT_EQ(Boxes.Last().Text, u"a crlf b");
}

TEST_F(MessageBoxTest, ThePressedButtonIsReturned) {
    // The primed answer is what the helper returns; MB_YESNO records the buttons as IDYES then
    // IDNO.
    Boxes.SetNextAnswer(IDNO);
    EXPECT_EQ(ShowMsgBox(u"Overwrite?", u"Confirm", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(Boxes.Last().Buttons, (std::vector<int>{IDYES, IDNO}));
    // Unanswered: the default button, as Enter would press it.
    EXPECT_EQ(ShowMsgBox(u"Overwrite?", u"Confirm", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

class PromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array and not a
        // literal.
        char pattern[] = "/tmp/snipcase-prompt-XXXXXX";
        Folder = mkdtemp(pattern);
        File = (Folder / "Work.txt").u16string();
        std::ofstream(Folder / "Work.txt") << "x";
    }
    void TearDown() override { fs::remove_all(Folder); }
    const RFileDialogRequest& Asked() const { return Dialogs.Requests.back(); }
    // A folder taken from a file name is expected with a trailing "/", as InitialDir shows below.
    std::u16string FolderName() const { return Folder.u16string() + u"/"; }

    fs::path Folder;
    std::u16string File;
    WrenPlatform::TFakeFileDialogService Dialogs;
    WrenPlatform::TScopedService<WrenPlatform::IFileDialogService> Guard{
        WrenPlatform::FileDialogService(), Dialogs};
};

// The whole request is compared field by field. A save turns on OverwritePrompt and ShowHidden,
// starts in the file's folder with its slash, and proposes the full file name.
TEST_F(PromptTest, SaveStartsInTheFolderOfTheFileAndProposesIt) {
    std::u16string name = File;
    Dialogs.SetNextFileName(FolderName() + u"Other.txt");
    EXPECT_TRUE(PromptToSaveFile(name, u"TXT file|*.TXT", u"txt", u"Save as..."));
    EXPECT_EQ(name, FolderName() + u"Other.txt");
    RFileDialogRequest expected;
    expected.Kind = TFileDialogKind::Save;
    expected.Title = u"Save as...";
    expected.Filter = u"TXT file|*.TXT";
    expected.DefaultExt = u"txt";
    expected.InitialDir = FolderName();
    expected.FileName = File;
    expected.OverwritePrompt = true;
    expected.ShowHidden = true;
    EXPECT_EQ(Asked(), expected);
}

TEST_F(PromptTest, CancelLeavesTheNameUnchanged) {
    std::u16string name = File;
    // After a cancel the helper returns false and leaves name untouched.
    Dialogs.SetNextCancel();
    EXPECT_FALSE(PromptToSaveFile(name, u"", u"txt", u"Save as..."));
    EXPECT_EQ(name, File);
    EXPECT_FALSE(PromptToLoadFile(name, u"", u"Open")); // nothing queued: cancelled
    EXPECT_EQ(name, File);
}

// A missing subfolder still yields its folder part with a slash. A folder given without a slash is
// used as given. An empty name or a name with no folder part falls back to the documents folder.
TEST_F(PromptTest, StartingFolderFollowsTheGivenName) {
    const struct {
        std::u16string Name;
        std::u16string InitialDir;
    } cases[] = {
        {u"", WrenCore::DocumentsFolder()},       // nothing given: the documents folder
        {Folder.u16string(), Folder.u16string()}, // a folder: that folder
        {FolderName() + u"missing/new.txt", FolderName() + u"missing/"},
        {u"bare.txt", WrenCore::DocumentsFolder()}, // no folder part
    };
    for (const auto& c : cases) {
        std::u16string name = c.Name;
        PromptToSaveFile(name, u"", u"", u"");
        EXPECT_EQ(Asked().InitialDir, c.InitialDir) << WrenCore::U8(c.Name);
        // The given name is always passed on as the proposed file name, whatever folder is chosen.
        EXPECT_EQ(Asked().FileName, c.Name);
    }
}

// With an empty filter, loading uses the all-files filter with no default extension. It requires
// the file to exist and never asks about overwriting.
TEST_F(PromptTest, LoadAcceptsExistingFilesOnlyWithTheDefaultFilter) {
    std::u16string name = File;
    Dialogs.SetNextFileName(File);
    EXPECT_TRUE(PromptToLoadFile(name, u"", u"Load pad"));
    EXPECT_EQ(Asked().Kind, TFileDialogKind::Open);
    EXPECT_TRUE(Asked().FileMustExist);
    EXPECT_FALSE(Asked().OverwritePrompt);
    EXPECT_TRUE(Asked().ShowHidden);
    EXPECT_EQ(Asked().Filter, u"All files (*.*)|*.*");
    EXPECT_EQ(Asked().DefaultExt, u"");
    EXPECT_EQ(Asked().Title, u"Load pad");
}

TEST_F(PromptTest, PromptForFileNameUsesTheGivenInitialFolder) {
    std::u16string name;
    // Here the starting folder is passed explicitly and used as given, even though the name is
    // empty.
    PromptForFileName(name, false, u"Logs|*.logbin", u"logbin", u"Open log", u"/var/tmp/");
    EXPECT_EQ(Asked().InitialDir, u"/var/tmp/");
    EXPECT_EQ(Asked().DefaultExt, u"logbin");
}

TEST_F(PromptTest, FolderPromptAddsTheTrailingDelimiter) {
    // Both version checks must report true here before the folder prompt is exercised.
    ASSERT_TRUE(IsWindowsVistaUp());
    ASSERT_TRUE(IsWindows8Up());
    std::u16string folder = Folder.u16string();
    Dialogs.SetNextFileName(Folder.u16string() + u"/sub");
    EXPECT_TRUE(PromptForFolder(
        folder, u"Choose",
        {fdoPickFolders, fdoForceFileSystem, fdoPathMustExist, fdoDefaultNoMiniMode}));
    // The chosen folder "…/sub" comes back with a "/" appended. The request's InitialDir is the
    // given folder unchanged, and fdoPathMustExist shows up as PathMustExist.
    EXPECT_EQ(folder, FolderName() + u"sub/");
    EXPECT_EQ(Asked().Kind, TFileDialogKind::Folder);
    EXPECT_EQ(Asked().InitialDir, Folder.u16string());
    EXPECT_EQ(Asked().Title, u"Choose");
    EXPECT_TRUE(Asked().PathMustExist);

    Dialogs.SetNextCancel();
    // A cancel keeps the earlier folder; an empty option set leaves PathMustExist off.
    EXPECT_FALSE(PromptForFolder(folder, u"", {}));
    EXPECT_EQ(folder, FolderName() + u"sub/");
    EXPECT_FALSE(Asked().PathMustExist);
}

} // namespace
