// Broken category storage at start-up: a list or a category file that is no file. It is
// reported once, and the listener, the hot key and monitoring start all the same.
#include "CategoryButton.h"
#include "WrenCore.Encoding.h"
#include "WrenVcl.Visual.Memo.h"
#include "support_MainFormTest.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

using Snipcase::TCategoryButton;

class MainFormBrokenStorageTest : public WrenTest::MainFormTest {
protected:
    // Starts, copies "later", and checks that everything meant to run at start-up did.
    void StartAndExpectMonitoring() {
        Clipboard.CopyText(u"at start");
        StartForm();
        EXPECT_EQ(Clipboard.HandlerCount(), 1u) << "the listener";
        EXPECT_EQ(HotKeys.Grabbed.size(), 2u) << "the hot keys";
        EXPECT_TRUE(Form->Monitoring());
    }
    std::u16string Selected() const {
        const TCategoryButton* button = Form->GetPressedButton();
        return button ? button->text().toStdU16String() : u"";
    }
};

TEST_F(MainFormBrokenStorageTest, ADamagedListIsReportedOnceLeftAloneAndCapturesGoOn) {
    // A folder, and a named pipe, where the list file should be; not the first run, whose
    // greeting would stand in the pad.
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "pipe" : "folder");
        CloseForm();
        std::filesystem::remove_all(Path("home/Documents"));
        MakeFolder(CategoryPath(""));
        if (pipe)
            ASSERT_EQ(::mkfifo(CategoryPath("Categories.list").c_str(), 0600), 0);
        else
            MakeFolder(CategoryPath("Categories.list"));
        RestartCore();
        Frame.Errors.clear();
        StartAndExpectMonitoring();
        ASSERT_EQ(Frame.Errors.size(), 1u);
        EXPECT_NE(Frame.Errors[0].find(u"Categories.list is not a regular file"),
                  std::u16string::npos)
            << WrenCore::Utf16ToUtf8(Frame.Errors[0]);
        // The window's own categories stand in for the list, which stays as it was.
        EXPECT_EQ(Selected(), u"Main category");
        EXPECT_EQ(ReadCategory("Main category.txt"), "[Main category]\r\nat start\r\n");
        Copy(u"later");
        EXPECT_EQ(ReadCategory("Main category.txt"), "[Main category]\r\nat start\r\nlater\r\n");
        EXPECT_EQ(std::filesystem::is_fifo(CategoryPath("Categories.list")), pipe);
        EXPECT_EQ(std::filesystem::is_directory(CategoryPath("Categories.list")), !pipe);
        EXPECT_EQ(Frame.Errors.size(), 1u);
    }
    // Once the user has cleared the way, applying a list writes it again.
    std::filesystem::remove(CategoryPath("Categories.list"));
    Form->mmoCategories->SetText(u"Work");
    Frame.Errors.clear();
    Form->btnApplyCateg->click();
    EXPECT_TRUE(Frame.Errors.empty()) << WrenCore::Utf16ToUtf8(Frame.Errors.front());
    ASSERT_TRUE(std::filesystem::is_regular_file(CategoryPath("Categories.list")));
    EXPECT_EQ(ReadCategory("Categories.list"), "Work\r\n");
}

TEST_F(MainFormBrokenStorageTest, ACategoryFileThatIsAFolderGetsNoButton) {
    WriteBytes(CategoryPath("Categories.list"), "Main category\r\nWork\r\nHome\r\n");
    MakeFolder(CategoryPath("Main category.txt"));
    MakeFolder(CategoryPath("Home.txt"));
    StartAndExpectMonitoring();
    ASSERT_EQ(Frame.Errors.size(), 1u) << "both in one report";
    EXPECT_NE(Frame.Errors[0].find(WrenCore::Utf8ToUtf16(CategoryPath("Main category.txt"))),
              std::u16string::npos);
    EXPECT_NE(Frame.Errors[0].find(WrenCore::Utf8ToUtf16(CategoryPath("Home.txt"))),
              std::u16string::npos);
    ASSERT_EQ(Form->CategoryButtons().size(), 1u);
    EXPECT_EQ(Selected(), u"Work");
    EXPECT_EQ(ReadCategory("Work.txt"), "at start\r\n") << "the first run's greeting gave way";
    EXPECT_EQ(ReadCategory("Categories.list"), "Main category\r\nWork\r\nHome\r\n")
        << "the names stay for the user to mend";
}

TEST_F(MainFormBrokenStorageTest, WithNoCategoryCapturesSayItOnceInABoxThenInTheStatusLine) {
    WriteBytes(CategoryPath("Categories.list"), "Main category\r\n");
    MakeFolder(CategoryPath("Main category.txt"));
    StartAndExpectMonitoring();
    EXPECT_EQ(Frame.Errors.size(), 1u);
    EXPECT_TRUE(Form->CategoryButtons().empty());
    ASSERT_EQ(Boxes.Shown.size(), 1u) << "the capture at start";
    EXPECT_EQ(Boxes.Last().Text, u"No category selected!");
    Copy(u"a");
    Copy(u"b");
    EXPECT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Form->StatusText(), u"No category selected!");
    EXPECT_EQ(Form->mmoClipboard->Text(), u"at start\r\na\r\nb\r\n") << "the pad keeps them";

    // Once there is a category again, captures go there; those made without one are kept in a
    // file of their own before the category's file takes the pad's place.
    Form->mmoCategories->SetText(u"Main category\r\nNew");
    Form->btnApplyCateg->click();
    Copy(u"c");
    EXPECT_EQ(ReadCategory("New.txt"), "[New]\r\nc\r\n");
    std::vector<std::string> kept;
    for (const auto& entry :
         std::filesystem::directory_iterator(Path("home/.config/Wren Snipcase")))
        if (entry.path().filename().string().starts_with("No category (unsaved "))
            kept.push_back(entry.path().string());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadBytes(kept[0]), "at start\r\na\r\nb\r\n");
}

TEST_F(MainFormBrokenStorageTest, ASeparatorFileThatIsAFolderIsReportedAndStartUpGoesOn) {
    MakeFolder(Path("home/.config/Wren Snipcase/Separator.data"));
    StartAndExpectMonitoring();
    ASSERT_EQ(Frame.Errors.size(), 1u);
    EXPECT_NE(Frame.Errors[0].find(u"Separator.data is not a regular file"), std::u16string::npos);
    EXPECT_EQ(ReadCategory("Main category.txt"), "at start\r\n");
}

} // namespace
