/*
 * These tests check a path box: a line edit with a browse button, plus Create, locate and Apply
 * buttons, for its validation texts, the delimiter kept on folder paths, a background colour that
 * shows whether the path exists, and the folders and files it creates. The fixture installs fake
 * message box, file dialog and desktop shell services through scoped guards, so the tests read
 * what would have been shown or requested instead of opening real windows. Each test works inside
 * a fresh temporary folder that TearDown removes. The box is driven the way a user would drive it:
 * key clicks, mouse clicks and the Return and Enter keys.
 */
#include "Platform.DesktopShellFake.h"
#include "Platform.FileDialogFake.h"
#include "Platform.MessageBoxFake.h"
#include "WrenVcl.Visual.PathEdit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace WrenVcl;
using WrenPlatform::TFileDialogKind;
using TShellCall = WrenPlatform::TFakeDesktopShell::RCall;
using TShellRequest = WrenPlatform::TFakeDesktopShell::TRequest;

class PathEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array; Folder
        // copies the result before the array goes out of scope.
        char pattern[] = "/tmp/snipcase-pathedit-XXXXXX";
        Folder = mkdtemp(pattern);
        // The box is shown because isVisible stays false for every child of a hidden widget, and
        // the button visibility checks depend on it.
        Box.show();
    }
    void TearDown() override { fs::remove_all(Folder); }

    // The field is found by its object name, the buttons by theirs, and the browse button as the
    // only tool button inside the field.
    QLineEdit* Edit() { return Box.findChild<QLineEdit*>(QStringLiteral("PathEdit")); }
    QPushButton* Button(const char* name) {
        return Box.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QToolButton* BrowseButton() { return Edit()->findChild<QToolButton*>(); }
    // Typing clears the field and then sends one key click per character, so the box reacts as it
    // would to a user rather than to a single setText.
    void Type(const std::u16string& text) {
        Edit()->clear();
        QTest::keyClicks(Edit(), QString::fromStdU16String(text));
    }
    void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    QColor Background() { return Edit()->palette().color(QPalette::Base); }
    std::u16string In(const std::string& name) { return (Folder / name).u16string(); }
    // Folder paths are expected with a trailing "/", which is why this helper adds one to the
    // temporary folder.
    std::u16string FolderPath() { return Folder.u16string() + u"/"; }

    fs::path Folder;
    WrenPlatform::TFakeMessageBoxService Boxes;
    // Members are destroyed in reverse order of declaration, so Box goes first, then each guard,
    // and only then the fake it guards; a fake therefore outlives every use of it.
    WrenPlatform::TScopedService<WrenPlatform::IMessageBoxService> BoxGuard{
        WrenPlatform::MessageBoxService(), Boxes};
    WrenPlatform::TFakeFileDialogService Dialogs;
    WrenPlatform::TScopedService<WrenPlatform::IFileDialogService> DialogGuard{
        WrenPlatform::FileDialogService(), Dialogs};
    WrenPlatform::TFakeDesktopShell Desktop;
    WrenPlatform::TScopedService<WrenPlatform::IDesktopShell> DesktopGuard{
        WrenPlatform::DesktopShellService(), Desktop};
    TTesselPathEdit Box;
};

TEST_F(PathEditTest, StartsAsAFolderBoxWithNamedButtons) {
    ASSERT_NE(Edit(), nullptr);
    EXPECT_EQ(Box.InputType(), itFolder);
    EXPECT_EQ(Box.title(), QStringLiteral("Folder"));
    EXPECT_EQ(Edit()->text(), QString());
    EXPECT_EQ(BrowseButton()->toolTip(), QStringLiteral("Browse for a folder"));

    QPushButton* create = Button("ButtonCreate");
    QPushButton* locate = Button("ButtonExplore");
    QPushButton* apply = Button("ButtonApply");
    ASSERT_TRUE(create && locate && apply);
    EXPECT_EQ(create->text(), QStringLiteral("Create"));
    EXPECT_EQ(create->toolTip(), QStringLiteral("Create folder"));
    EXPECT_TRUE(create->isVisible());
    EXPECT_FALSE(create->isEnabled());
    EXPECT_EQ(locate->text(), QStringLiteral("^"));
    EXPECT_EQ(locate->toolTip(), QStringLiteral("Locate this folder in the file manager"));
    EXPECT_TRUE(locate->isVisible());
    EXPECT_EQ(apply->text(), QStringLiteral("Apply"));
    EXPECT_EQ(apply->toolTip(), QStringLiteral("Apply changes"));
    EXPECT_FALSE(apply->isVisible());

    // Tab goes field, Apply, locate, Create.
    const auto nextTabStop = [](QWidget* widget) {
        // The do-while skips the starting widget itself, and widgets without tab focus are stepped
        // over; visibility is not checked, so the hidden Apply button still counts.
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus));
        return widget;
    };
    EXPECT_EQ(nextTabStop(Edit()), apply);
    EXPECT_EQ(nextTabStop(apply), locate);
    EXPECT_EQ(nextTabStop(locate), create);

    Box.SetShowCreateBtn(false);
    Box.SetShowOpenSrc(false);
    Box.SetShowApplyBtn(true);
    EXPECT_FALSE(create->isVisible());
    EXPECT_FALSE(locate->isVisible());
    EXPECT_TRUE(apply->isVisible());
}

TEST_F(PathEditTest, InputTypeChangesHintsAndOnlyTheGenericCaption) {
    // Only the generic captions "Folder" and "File" follow the input type; a caption set by the
    // owner, such as "File/Folder", is kept.
    Box.SetInputType(itFile);
    EXPECT_EQ(Box.title(), QStringLiteral("File"));
    EXPECT_EQ(BrowseButton()->toolTip(), QStringLiteral("Browse for a file"));
    EXPECT_EQ(Button("ButtonExplore")->toolTip(),
              QStringLiteral("Locate this file in the file manager"));
    Box.SetInputType(itFolder);
    EXPECT_EQ(Box.title(), QStringLiteral("Folder"));

    Box.setTitle(QStringLiteral("File/Folder"));
    Box.SetInputType(itFile);
    EXPECT_EQ(Box.title(), QStringLiteral("File/Folder"));
}

struct RValidationCase {
    TInputType Type;
    std::u16string Text;
    std::u16string Expected;
};

TEST_F(PathEditTest, ValidationTextsAndTheCreateButton) {
    // The limits differ: a 247-unit file path passes and 248 fails, while a 248-unit folder path
    // passes with its trailing "/" and fails without it.
    const std::u16string file247 = u"/" + std::u16string(246, u'a');
    const std::u16string file248 = file247 + u"b";
    const std::u16string folder248 = u"/" + std::u16string(246, u'a') + u"/";
    const std::u16string folderNoDelimiter248 = u"/" + std::u16string(247, u'a');
    const std::vector<RValidationCase> cases = {
        {itFile, u"", u"The path is empty!"},
        {itFile, u"   ", u"The path is empty!"},
        {itFolder, u" \t ", u"The path is empty!"},
        {itFile, file247, u""},
        {itFile, file248, u"Path is too long: \r\n" + file248},
        {itFolder, folder248, u""},
        {itFolder, folderNoDelimiter248, u"Path is too long: \r\n" + folderNoDelimiter248},
        {itFile, u"C:\\a\\b|c.txt", u"The path has invalid characters!"},
        {itFile, u"/tmp/notes?.txt", u"The path has invalid characters!"},
        {itFile, u"/tmp/a:b.txt", u"The path has invalid characters!"},
        {itFile, u"/tmp/x y/notes.txt ", u""},
        {itFolder, u"/tmp/a<b", u"Invalid characters in path!"},
        {itFolder, u"/tmp/a*", u"Invalid characters in path!"},
        {itFolder, u"/tmp/a:b", u""}, // a colon is an ordinary character here
        {itFolder, u"relative/folder", u""},
    };
    // One box serves every case, and Create is expected to be enabled exactly when the validation
    // text is empty.
    for (const auto& c : cases) {
        // The trace narrows each char16_t by plain conversion, which is enough for the ASCII case
        // texts.
        SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
        Box.SetInputType(c.Type);
        Edit()->setText(QString::fromStdU16String(c.Text));
        EXPECT_EQ(Box.PathHasValidChars(), c.Expected);
        EXPECT_EQ(Button("ButtonCreate")->isEnabled(), c.Expected.empty());
    }

    // Typed by the user, key by key.
    Box.SetInputType(itFile);
    Type(u"C:\\a\\b|c.txt");
    EXPECT_EQ(Box.PathHasValidChars(), u"The path has invalid characters!");
    EXPECT_FALSE(Button("ButtonCreate")->isEnabled());
    // PathIsValidMsg reports failure through the fake message box, and Last reads the text it
    // would have shown.
    EXPECT_FALSE(Box.PathIsValidMsg());
    EXPECT_EQ(Boxes.Last().Text, u"The path has invalid characters!");
}

TEST_F(PathEditTest, FolderPathsEndWithADelimiterFilePathsStayAsTyped) {
    // Folder paths are trimmed of surrounding spaces and given a delimiter, so "  X/sub  " reads
    // back as "X/sub/"; a file path keeps its spaces.
    Type(u"  " + Folder.u16string() + u"/sub  ");
    EXPECT_EQ(Box.Path(), Folder.u16string() + u"/sub/");
    Box.SetPath(Folder.u16string());
    EXPECT_EQ(Edit()->text().toStdU16String(), FolderPath());
    // The Qt property "Path" returns the same delimited text as Path().
    EXPECT_EQ(Box.property("Path").toString().toStdU16String(), FolderPath());

    Box.SetInputType(itFile);
    Type(u" /tmp/notes.txt ");
    EXPECT_EQ(Box.Path(), u" /tmp/notes.txt ");
    Box.SetPath(u"/tmp/a");
    EXPECT_EQ(Box.Path(), u"/tmp/a");
}

TEST_F(PathEditTest, BackgroundShowsWhetherThePathExists) {
    const QColor green(204, 255, 204), red(255, 208, 208);
    Type(Folder.u16string());
    EXPECT_EQ(Background(), green);
    Type(In("missing"));
    EXPECT_EQ(Background(), red);

    // The colour is checked again when the field is clicked.
    fs::create_directory(Folder / "missing");
    Click(Edit());
    EXPECT_EQ(Background(), green);

    // Changing the input type checks again: the same path now names a folder, which does not count
    // as a file.
    Box.SetInputType(itFile); // a folder is no file
    EXPECT_EQ(Background(), red);
    std::ofstream(Folder / "pad.txt") << "x";
    Type(In("pad.txt"));
    EXPECT_EQ(Background(), green);
}

TEST_F(PathEditTest, ApplyFollowsValidityAndReportsItsButton) {
    Box.SetShowApplyBtn(true);
    QObject* sender = nullptr;
    // The handler receives the Apply button as its sender, not the box.
    Box.OnApplyButton = [&](QObject* s) { sender = s; };
    QPushButton* apply = Button("ButtonApply");

    Type(In("missing"));
    EXPECT_EQ(Box.PathIsValid(), u"Folder does not exist: " + In("missing"));
    EXPECT_FALSE(apply->isEnabled());
    Type(Folder.u16string());
    EXPECT_EQ(Box.PathIsValid(), u"");
    ASSERT_TRUE(apply->isEnabled());
    Click(apply);
    EXPECT_EQ(sender, apply);
    // A successful apply disables the button again.
    EXPECT_FALSE(apply->isEnabled());
}

TEST_F(PathEditTest, CreateMakesTheFolderChain) {
    std::vector<std::string> events;
    // For Create the sender is the box itself, unlike Apply.
    Box.OnCreateFolder = [&](QObject* s) {
        EXPECT_EQ(s, &Box);
        events.push_back("create");
    };
    Box.OnPathChanged = [&](QObject*) { events.push_back("changed"); };
    Type(In("a/b/c"));
    events.clear();
    Click(Button("ButtonCreate"));
    EXPECT_TRUE(fs::is_directory(Folder / "a/b/c"));
    EXPECT_EQ(Background(), QColor(204, 255, 204));
    // Creating the chain "a/b/c" reports a path change before OnCreateFolder, and shows no
    // message.
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "create"}));
    EXPECT_TRUE(Boxes.Shown.empty());

    // A file in the way: the box explains, and the owner hears of no new folder.
    std::ofstream(Folder / "file") << "x";
    Type(In("file/sub"));
    events.clear();
    Click(Button("ButtonCreate"));
    // rfind with position 0 tests for a prefix; the message names the folder path with its
    // delimiter and may go on after it.
    EXPECT_EQ(Boxes.Last().Text.rfind(u"Cannot create folder: " + In("file/sub/"), 0), 0u);
    EXPECT_EQ(events, std::vector<std::string>{"changed"});
}

TEST_F(PathEditTest, EnterCreatesAMissingFileAndKeepsAnExistingOne) {
    Box.SetInputType(itFile);
    std::vector<std::string> events;
    Box.OnCreateFolder = [&](QObject*) { events.push_back("create"); };
    Box.OnPressEnter = [&](QObject*) { events.push_back("enter"); };

    Type(In("new/pad.txt"));
    // Return on a missing file creates its parent folder and an empty file, then OnCreateFolder
    // fires, then OnPressEnter.
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_TRUE(fs::is_regular_file(Folder / "new/pad.txt"));
    EXPECT_EQ(fs::file_size(Folder / "new/pad.txt"), 0u);
    EXPECT_EQ(events, (std::vector<std::string>{"create", "enter"}));

    std::ofstream(Folder / "kept.txt") << "captured";
    Type(In("kept.txt"));
    // The keypad Enter also goes through this path; an existing file is not truncated, so its
    // eight bytes remain.
    QTest::keyClick(Edit(), Qt::Key_Enter);
    std::stringstream content;
    content << std::ifstream(Folder / "kept.txt").rdbuf();
    EXPECT_EQ(content.str(), "captured");

    // An invalid path: nothing is created, the owner still hears of the key.
    events.clear();
    // For an invalid path Return creates nothing and shows no message, yet OnPressEnter still
    // fires.
    Type(In("bad|name.txt"));
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_FALSE(fs::exists(Folder / "bad|name.txt"));
    EXPECT_EQ(events, std::vector<std::string>{"enter"});
    EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(PathEditTest, PrivateFilesAreCreatedForTheOwnerOnlyWhicheverWay) {
    Box.SetInputType(itFile);
    const auto mode = [this](const char* name) {
        // Only the permission bits are kept, so the comparison ignores the file type.
        return fs::status(Folder / name).permissions() & fs::perms::all;
    };
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    // Whatever the umask lets through, a private file gets no more than its owner's rights.
    const mode_t oldMask = ::umask(0);
    Box.SetPrivateFiles(true);
    // The private files are made both ways, by the Create button and by Return, since each is a
    // separate way to create them.
    Type(In("clicked/backup.temp"));
    Click(Button("ButtonCreate"));
    Type(In("entered/backup.temp"));
    QTest::keyClick(Edit(), Qt::Key_Return);
    Box.SetPrivateFiles(false);
    Type(In("plain.txt"));
    Click(Button("ButtonCreate"));
    ::umask(oldMask);
    EXPECT_EQ(mode("clicked/backup.temp"), ownerOnly);
    EXPECT_EQ(mode("entered/backup.temp"), ownerOnly);
    // With a mask of 0 an ordinary file gets read rights for others, which shows that the
    // owner-only rule applies to private files only.
    EXPECT_NE(mode("plain.txt") & fs::perms::others_read, fs::perms::none);
    EXPECT_TRUE(Boxes.Shown.empty());

    // An existing file keeps its content: the Create action only makes missing files.
    std::ofstream(Folder / "kept.temp") << "captured";
    // The existing file is given group read before the private Create, so a rewrite of its content
    // would show in its size: "captured" is 8 bytes.
    fs::permissions(Folder / "kept.temp",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Box.SetPrivateFiles(true);
    Type(In("kept.temp"));
    Click(Button("ButtonCreate"));
    EXPECT_EQ(fs::file_size(Folder / "kept.temp"), 8u);
}

TEST_F(PathEditTest, ABareFileNameIsNotCreatedInTheWorkingFolder) {
    Box.SetInputType(itFile);
    bool created = false;
    Box.OnCreateFolder = [&](QObject*) { created = true; };
    // A bare name would resolve against the working folder; the box refuses it with a message that
    // has the name on a second line, and OnCreateFolder is not called.
    Type(u"snipcase-bare-name.txt");
    Click(Button("ButtonCreate"));
    EXPECT_EQ(Boxes.Last().Text,
              u"A relative path was provided instead of a full path!\r\nsnipcase-bare-name.txt");
    EXPECT_FALSE(fs::exists("snipcase-bare-name.txt"));
    EXPECT_FALSE(created);
}

TEST_F(PathEditTest, BrowseAsksTheDialogOfTheInputType) {
    Box.SetOpenDlgTitle(u"Backup file");
    Box.SetInputType(itFile);
    Type(In("pad.txt"));
    // The fake answers the next request with this name, and Requests records every call, including
    // the cancelled one below, which is why the folder dialog is the third.
    Dialogs.SetNextFileName(In("chosen.txt"));
    Click(BrowseButton());
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_EQ(Dialogs.Requests[0].Kind, TFileDialogKind::Open);
    EXPECT_EQ(Dialogs.Requests[0].Filter, u"All files (*.*)|*.*");
    EXPECT_EQ(Dialogs.Requests[0].Title, u"Backup file");
    // The initial folder is the typed file's folder, with its delimiter.
    EXPECT_EQ(Dialogs.Requests[0].InitialDir, FolderPath());
    EXPECT_EQ(Box.Path(), In("chosen.txt"));

    Dialogs.SetNextCancel();
    Click(BrowseButton());
    EXPECT_EQ(Box.Path(), In("chosen.txt"));

    Box.SetInputType(itFolder);
    // The filter is set here, but for a folder dialog it is not checked.
    Box.SetFileFilter(u"Text|*.txt");
    Box.SetPath(Folder.u16string());
    Dialogs.SetNextFileName(In("picked"));
    Click(BrowseButton());
    ASSERT_EQ(Dialogs.Requests.size(), 3u);
    EXPECT_EQ(Dialogs.Requests[2].Kind, TFileDialogKind::Folder);
    EXPECT_TRUE(Dialogs.Requests[2].PathMustExist);
    EXPECT_EQ(Dialogs.Requests[2].InitialDir, FolderPath());
    // A picked folder gets a delimiter like one that was typed.
    EXPECT_EQ(Box.Path(), In("picked") + u"/");
}

TEST_F(PathEditTest, LocateHandsThePathToTheFileManager) {
    // With an empty path the box explains and makes no shell call.
    Click(Button("ButtonExplore"));
    EXPECT_EQ(Boxes.Last().Text, u"No file/folder selected!");
    EXPECT_TRUE(Desktop.Calls.empty());

    Box.SetPath(Folder.u16string());
    Click(Button("ButtonExplore"));
    Box.SetInputType(itFile);
    std::ofstream(Folder / "pad.txt") << "x";
    Box.SetPath(In("pad.txt"));
    Click(Button("ButtonExplore"));
    // A folder is opened as it is, while a file is shown inside its folder.
    EXPECT_EQ(Desktop.Calls, (std::vector<TShellCall>{{TShellRequest::OpenFolder, FolderPath()},
                                                      {TShellRequest::ShowFile, In("pad.txt")}}));
}

TEST_F(PathEditTest, DisablingTheBoxDisablesFieldAndButtons) {
    Type(In("missing"));
    Box.setEnabled(false);
    EXPECT_FALSE(Edit()->isEnabled());
    EXPECT_FALSE(Button("ButtonCreate")->isEnabled());
    Box.setEnabled(true);
    EXPECT_TRUE(Edit()->isEnabled());
    // Create comes back enabled because the text "missing" is still a valid path.
    EXPECT_TRUE(Button("ButtonCreate")->isEnabled());

    // Back on, Create still follows the text.
    Type(u"");
    Box.setEnabled(false);
    Box.setEnabled(true);
    // Enabling the box again does not simply enable every button: with an empty text, Create stays
    // off.
    EXPECT_FALSE(Button("ButtonCreate")->isEnabled());

    Box.SetIsReadOnly(true);
    // Read-only blocks typed keys, so the field stays empty.
    QTest::keyClicks(Edit(), QStringLiteral("x"));
    EXPECT_EQ(Edit()->text(), QString());
}

} // namespace
