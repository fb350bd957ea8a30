/*
 * Tests checked file helpers that report problems through message boxes or exceptions: creating
 * and checking folders, checking files, asking whether a file is locked, and moving items to the
 * trash or deleting them. CheckedIOTest gives each test a fresh temporary folder holding file.txt.
 * It routes message boxes to a fake through TScopedService, so the tests can read the text, icon,
 * caption and buttons shown. RecycleItemTest also points XDG_DATA_HOME into that folder, so the
 * trash is created there, and restores the variable afterwards.
 */
#include "Platform.FileLockFake.h"
#include "Platform.MessageBoxFake.h"
#include "WrenCore.Errors.h"
#include "WrenVcl.Common.Dialogs.h"
#include "WrenVcl.Common.IO.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace WrenVcl;
using WrenPlatform::TMsgBoxIcon;

class CheckedIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place and returns the path of the folder it created, so
        // the pattern must be a writable buffer.
        char pattern[] = "/tmp/snipcase-io-XXXXXX";
        Folder = mkdtemp(pattern);
        // file.txt is present in every test, both as an existing file and as a file that blocks a
        // folder path.
        std::ofstream(Folder / "file.txt") << "x";
    }
    void TearDown() override { fs::remove_all(Folder); }
    std::u16string Path(const char* name) const { return (Folder / name).u16string(); }
    bool NoBox() const { return Boxes.Shown.empty(); }
    const std::u16string& BoxText() const { return Boxes.Last().Text; }

    fs::path Folder;
    WrenPlatform::TFakeMessageBoxService Boxes;
    // The guard installs the fake as the message box service while the fixture lives. It is
    // declared after Boxes, so it is destroyed first.
    WrenPlatform::TScopedService<WrenPlatform::IMessageBoxService> Guard{
        WrenPlatform::MessageBoxService(), Boxes};
};

TEST_F(CheckedIOTest, ForceDirectoriesMsgCreatesOrExplains) {
    EXPECT_TRUE(ForceDirectoriesMsg(Folder.u16string()));
    EXPECT_TRUE(ForceDirectoriesMsg(Path("a/b/c")));
    EXPECT_TRUE(fs::is_directory(Folder / "a" / "b" / "c"));
    EXPECT_TRUE(NoBox());

    // A path below a regular file cannot be created, so the helper shows the full error text and
    // returns false.
    const std::u16string blocked = Path("file.txt/sub");
    EXPECT_FALSE(ForceDirectoriesMsg(blocked));
    EXPECT_EQ(Boxes.Last().Icon, TMsgBoxIcon::Error);
    EXPECT_EQ(BoxText(),
              u"Cannot create folder: " + blocked +
                  u"\r\nProbably you are trying to write to a folder to which you don't "
                  u"have write permissions, or, the folder you want to create is invalid.");
}

// An empty path fails an assertion and a path with "*" is an argument error; both come out as
// exceptions, and no box is shown.
TEST_F(CheckedIOTest, ForceDirectoriesMsgPassesArgumentErrorsOn) {
    EXPECT_THROW(ForceDirectoriesMsg(u""), WrenCore::EAssertionFailed);
    EXPECT_THROW(ForceDirectoriesMsg(Path("a*b")), WrenCore::EArgumentException);
    EXPECT_TRUE(NoBox());
}

// Every failing case returns false and shows its own text, and the caption is only checked to end
// in "Error".
TEST_F(CheckedIOTest, DirectoryExistMsgTellsWhyAFolderIsMissing) {
    EXPECT_TRUE(DirectoryExistMsg(Folder.u16string()));
    EXPECT_TRUE(NoBox());
    const struct {
        std::u16string Path;
        std::u16string Text;
    } cases[] = {
        {u"", u"DirectoryExistMsg: No folder specified!"},
        {u"/no/such/folder", u"Folder does not exist:\r\n/no/such/folder"},
        {u"C:\\no\\such", u"Folder does not exist:\r\nC:\\no\\such"},
        {u"data\\x", u"A relative path was provided instead of a full path!\r\ndata\\x"},
        {Path("file.txt"), u"Folder does not exist:\r\n" + Path("file.txt")},
    };
    // The POSIX path and the drive-letter path both count as full paths and get "does not exist".
    // Only "data\x" is called relative, and an existing file is no folder.
    for (const auto& c : cases) {
        EXPECT_FALSE(DirectoryExistMsg(c.Path));
        EXPECT_EQ(BoxText(), c.Text);
        EXPECT_EQ(Boxes.Last().Caption.substr(Boxes.Last().Caption.size() - 5), u"Error");
    }
}

TEST_F(CheckedIOTest, FileExistsMsgTellsWhenAFileIsMissing) {
    EXPECT_TRUE(FileExistsMsg(Path("file.txt")));
    EXPECT_TRUE(NoBox());
    EXPECT_FALSE(FileExistsMsg(u""));
    EXPECT_EQ(BoxText(), u"No file specified!");
    EXPECT_FALSE(FileExistsMsg(Path("missing.txt")));
    EXPECT_EQ(BoxText(), u"File does not exist!\r\n" + Path("missing.txt"));
    EXPECT_FALSE(FileExistsMsg(Folder.u16string())); // a folder is no file
}

// The fake lock test answers from its Locked set and records each path it is asked about.
TEST_F(CheckedIOTest, FileIsLockedRAsksTheLockTestForExistingFilesOnly) {
    WrenPlatform::TFakeFileLockTest locks;
    WrenPlatform::TScopedService<WrenPlatform::IFileLockTest> guard(
        WrenPlatform::FileLockTestService(), locks);
    locks.Locked.insert(Path("file.txt"));
    EXPECT_TRUE(FileIsLockedR(Path("file.txt")));
    locks.Locked.clear();
    EXPECT_FALSE(FileIsLockedR(Path("file.txt")));

    for (const std::u16string& missing : {Path("missing.txt"), Folder.u16string()}) {
        try {
            FileIsLockedR(missing);
            ADD_FAILURE() << "no exception";
        } catch (const WrenCore::EFileError& error) {
            EXPECT_EQ(error.Message(), u"FileIsLockedR: File does not exist!\r\n" + missing);
        }
    }
    // A missing file or a folder throws before the lock test is asked, so only the two calls for
    // file.txt are recorded.
    EXPECT_EQ(locks.Asked.size(), 2u);
}

// Through the real lock test, an open ifstream on the file is enough to report it as locked.
TEST_F(CheckedIOTest, FileIsLockedRSeesOpenFilesOnThisSystem) {
    EXPECT_FALSE(FileIsLockedR(Path("file.txt")));
    std::ifstream held(Folder / "file.txt");
    EXPECT_TRUE(FileIsLockedR(Path("file.txt")));
}

class RecycleItemTest : public CheckedIOTest {
protected:
    void SetUp() override {
        CheckedIOTest::SetUp();
        // The trash of this test lives beside its files, on the same file system.
        const char* saved = std::getenv("XDG_DATA_HOME");
        // The old value, or the fact that there was none, is kept so TearDown can restore exactly
        // that state.
        SavedDataHome = saved ? std::optional<std::string>(saved) : std::nullopt;
        setenv("XDG_DATA_HOME", (Folder / "data").c_str(), 1);
        fs::create_directories(Folder / "tree" / "inner");
        // tree/inner/f makes a nested, non-empty folder to delete.
        std::ofstream(Folder / "tree" / "inner" / "f") << "y";
    }
    void TearDown() override {
        if (SavedDataHome)
            setenv("XDG_DATA_HOME", SavedDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        CheckedIOTest::TearDown();
    }
    std::optional<std::string> SavedDataHome;
};

// Answering No leaves the file in place, and the question offers exactly the Yes and No buttons.
TEST_F(RecycleItemTest, MovesToTheTrashAfterConfirmation) {
    Boxes.SetNextAnswer(IDNO);
    EXPECT_FALSE(RecycleItem(Path("file.txt")));
    EXPECT_TRUE(fs::exists(Folder / "file.txt"));
    EXPECT_EQ(Boxes.Last().Buttons, (std::vector<int>{IDYES, IDNO}));

    // The data folder does not exist yet; nothing may land in the working folder either.
    fs::create_directory(Folder / "work");
    // Running from an empty working folder shows that nothing is created relative to it.
    const fs::path savedWorkFolder = fs::current_path();
    fs::current_path(Folder / "work");
    Boxes.SetNextAnswer(IDYES);
    EXPECT_TRUE(RecycleItem(Path("file.txt")));
    fs::current_path(savedWorkFolder);
    EXPECT_FALSE(fs::exists(Folder / "file.txt"));
    // The trash uses the freedesktop layout: the item goes under files, and a .trashinfo record
    // goes under info.
    EXPECT_TRUE(fs::exists(Folder / "data" / "Trash" / "files" / "file.txt"));
    EXPECT_TRUE(fs::exists(Folder / "data" / "Trash" / "info" / "file.txt.trashinfo"));
    EXPECT_TRUE(fs::is_empty(Folder / "work"));
}

TEST_F(RecycleItemTest, DeletesForGoodWithoutAsking) {
    // Called with false, false, the tree is deleted outright: no trash folder appears and no box
    // is shown.
    EXPECT_TRUE(RecycleItem(Path("tree"), false, false));
    EXPECT_FALSE(fs::exists(Folder / "tree"));
    EXPECT_FALSE(fs::exists(Folder / "data" / "Trash"));
    EXPECT_TRUE(NoBox());
}

TEST_F(RecycleItemTest, MissingItemsAndEmptyNames) {
    // A missing item shows an error box; passing true as the fourth argument suppresses the box,
    // and the call still returns false.
    EXPECT_FALSE(RecycleItem(Path("missing"), true, false));
    EXPECT_EQ(BoxText(), u"Cannot delete, the item does not exist:\r\n" + Path("missing"));
    Boxes.Shown.clear();
    EXPECT_FALSE(RecycleItem(Path("missing"), true, false, true));
    EXPECT_TRUE(NoBox());
    try {
        // An empty name throws an argument exception whose message names the function.
        RecycleItem(u"");
        ADD_FAILURE() << "no exception";
    } catch (const WrenCore::EArgumentException& error) {
        EXPECT_EQ(error.Message(), u"RecycleItem: ItemName parameter cannot be empty");
    }
}

} // namespace
