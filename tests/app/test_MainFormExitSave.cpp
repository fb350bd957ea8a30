// The exit save that fails: the window stays open and says monitoring is off, the next close
// tries again, and a pad that still cannot be saved goes to a recovery file that the log and
// the next start name.
#include "CoolTrayIcon.h"
#include "WrenCore.Encoding.h"
#include "WrenVcl.Visual.CheckBox.h"
#include "WrenVcl.Visual.Memo.h"
#include "support_MainFormTest.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

using WrenTest::Q;

class MainFormExitSaveTest : public WrenTest::MainFormTest {
protected:
    std::string SettingsFolder() const { return Path("home/.config/Wren Snipcase/"); }

    // The recovery files in the settings folder, by name.
    std::vector<std::string> RecoveryFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(SettingsFolder(), error))
            if (entry.path().filename().string().find("(unsaved ") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }

    // Starts with a pad of two captures, then puts a folder where the category file was, so
    // that no save can replace it.
    void StartWithUnsavablePad() {
        Clipboard.CopyText(u"one");
        StartForm();
        Copy(u"two");
        ASSERT_EQ(ReadCategory("Main category.txt"), "one\r\ntwo\r\n");
        std::filesystem::remove(CategoryPath("Main category.txt"));
        MakeFolder(CategoryPath("Main category.txt"));
        Form->mmoClipboard->SetText(u"one\r\ntwo\r\nedited");
    }

    bool LogNames(const std::string& fileName) const {
        for (const auto& line : LogLines(WrenCore::lvErrors))
            if (line.find(WrenCore::Utf8ToUtf16(fileName)) != std::u16string::npos)
                return true;
        return false;
    }
};

TEST_F(MainFormExitSaveTest, AFailedCloseShowsMonitoringStoppedAndTheNextCloseSavesAgain) {
    StartWithUnsavablePad();
    ASSERT_TRUE(Form->Monitoring());
    Form->mmoSeparator->SetText(u"--");
    EXPECT_FALSE(Form->close());
    ASSERT_EQ(Frame.Errors.size(), 1u);
    ASSERT_FALSE(Form.isNull());
    EXPECT_TRUE(Form->isVisible());
    // Nothing listens any more, and nothing may say it does.
    EXPECT_EQ(Clipboard.HandlerCount(), 0u);
    EXPECT_FALSE(Form->Monitoring());
    EXPECT_FALSE(Form->TrayIcon->CycleIcons());
    EXPECT_FALSE(Form->Released());
    EXPECT_EQ(ReadBytes(SettingsFolder() + "Separator.data"), "--");
    EXPECT_TRUE(RecoveryFiles().empty());

    // The user clears the way; the next close saves into the category and ends the window.
    std::filesystem::remove(CategoryPath("Main category.txt"));
    CloseForm();
    EXPECT_EQ(ReadCategory("Main category.txt"), "one\r\ntwo\r\nedited");
    EXPECT_EQ(Frame.Errors.size(), 1u);
    EXPECT_TRUE(RecoveryFiles().empty());
}

TEST_F(MainFormExitSaveTest, ASecondFailureKeepsThePadInARecoveryFileThatTheNextStartNames) {
    StartWithUnsavablePad();
    EXPECT_FALSE(Form->close());
    ASSERT_FALSE(Form.isNull());
    CloseForm();
    EXPECT_EQ(Frame.Errors.size(), 1u) << "the second close quits without another box";

    const std::vector<std::string> files = RecoveryFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        files[0], std::regex(R"(Main category \(unsaved \d{4}-\d\d-\d\d \d{6}\)\.txt)")))
        << files[0];
    EXPECT_EQ(ReadBytes(SettingsFolder() + files[0]), "one\r\ntwo\r\nedited");
    EXPECT_TRUE(LogNames(SettingsFolder() + files[0]));

    // The next start names the file once, in the log and the status line.
    RestartCore();
    StartForm();
    const auto warnings = LogLines(WrenCore::lvWarnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(WrenCore::Utf8ToUtf16(SettingsFolder() + files[0])),
              std::u16string::npos);
    EXPECT_NE(Form->StatusText().find(WrenCore::Utf8ToUtf16(files[0])), std::u16string::npos);
    CloseForm();
    RestartCore();
    StartForm();
    EXPECT_TRUE(LogLines(WrenCore::lvWarnings).empty());
}

TEST_F(MainFormExitSaveTest, LoggingOutOrATerminationSignalKeepsThePadAtOnce) {
    StartWithUnsavablePad();
    Form->CloseForSessionEnd();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form.isNull()) << "nobody is there to close it a second time";
    ASSERT_EQ(RecoveryFiles().size(), 1u);
    EXPECT_EQ(ReadBytes(SettingsFolder() + RecoveryFiles()[0]), "one\r\ntwo\r\nedited");
    EXPECT_TRUE(Frame.Errors.empty());
}

TEST_F(MainFormExitSaveTest, WithNoCategoryThePadIsKeptUnderANameThatSaysSo) {
    WriteBytes(Path("home/Documents"), "in the way of the folder");
    Clipboard.CopyText(u"x");
    StartForm();
    Form->close();
    CloseForm();
    ASSERT_EQ(RecoveryFiles().size(), 1u);
    EXPECT_EQ(RecoveryFiles()[0].rfind("No category (unsaved ", 0), 0u) << RecoveryFiles()[0];
    EXPECT_EQ(ReadBytes(SettingsFolder() + RecoveryFiles()[0]), "x\r\n");
}

// The session manager asks for the program's data at checkpoints too, and a logout can be
// cancelled: the program saves and goes on monitoring, and the exit save runs in full later.
TEST_F(MainFormExitSaveTest, ASessionCheckpointSavesAndMonitoringGoesOn) {
    Clipboard.CopyText(u"one");
    StartForm();
    ASSERT_TRUE(Form->Monitoring());
    Form->mmoSeparator->SetText(u"--");
    Form->chkTrim->setChecked(false);
    Form->SaveForSessionCheckpoint();
    EXPECT_EQ(ReadCategory("Main category.txt"), "one\r\n");
    EXPECT_EQ(ReadBytes(SettingsFolder() + "Separator.data"), "--");
    const std::string iniFile = WrenCore::Utf16ToUtf8(WrenCore::TAppDataCore::IniFile());
    EXPECT_NE(ReadBytes(iniFile).find("chkTrim=0"), std::string::npos);
    EXPECT_FALSE(Form->Released());
    EXPECT_TRUE(Form->Monitoring());
    EXPECT_EQ(Clipboard.HandlerCount(), 1u);
    EXPECT_EQ(HotKeys.Grabbed.size(), 2u); // the monitoring and the recall keys

    // What comes after the checkpoint is captured, and the close saves it, settings included.
    Form->mmoSeparator->SetText(u"");
    Copy(u"two");
    EXPECT_EQ(ReadCategory("Main category.txt"), "one\r\ntwo\r\n");
    Form->mmoClipboard->SetText(u"one\r\ntwo\r\nedited");
    Form->mmoSeparator->SetText(u"++");
    Form->chkTrim->setChecked(true);
    CloseForm();
    EXPECT_EQ(ReadCategory("Main category.txt"), "one\r\ntwo\r\nedited");
    EXPECT_EQ(ReadBytes(SettingsFolder() + "Separator.data"), "++");
    EXPECT_NE(ReadBytes(iniFile).find("chkTrim=1"), std::string::npos);
    EXPECT_TRUE(Frame.Errors.empty());
}

// A cancelled logout leaves no trace: a later exit save that fails still leaves the window open
// for a second try instead of giving the pad up to a recovery file.
TEST_F(MainFormExitSaveTest, AfterACheckpointAFailedExitSaveStillGetsItsSecondChance) {
    StartWithUnsavablePad();
    Form->SaveForSessionCheckpoint();
    ASSERT_EQ(RecoveryFiles().size(), 1u) << "the checkpoint keeps what it cannot save";
    EXPECT_TRUE(Form->Monitoring());
    EXPECT_FALSE(Form->close());
    ASSERT_FALSE(Form.isNull());
    EXPECT_EQ(Frame.Errors.size(), 1u);
    EXPECT_EQ(RecoveryFiles().size(), 1u);
    std::filesystem::remove(CategoryPath("Main category.txt"));
    CloseForm();
    EXPECT_EQ(ReadCategory("Main category.txt"), "one\r\ntwo\r\nedited");
}

} // namespace
