// Monitoring and capture: clipboard changes into the selected category's file, the warning beep
// and the backup while monitoring is off, secret contents, failed reads, an empty clipboard at
// start, the backup's permissions, the hot key.
#include "CategoryButton.h"
#include "Platform.ClockFake.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.LogTypes.h"
#include "WrenVcl.Visual.CheckBox.h"
#include "WrenVcl.Visual.HotKey.h"
#include "WrenVcl.Visual.Memo.h"
#include "WrenVcl.Visual.PathEdit.h"
#include "support_MainFormTest.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <sys/stat.h>

namespace {

using WrenPlatform::RToneEvent;

class MainFormCaptureTest : public WrenTest::MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        // The clipboard is filled before StartForm so that the start of monitoring has a text to
        // capture; every later check that the main file still reads "first\r\n" rests on this
        // capture made at start.
        Clipboard.CopyText(u"first");
        StartForm();
        ASSERT_TRUE(Form->Monitoring());
    }
    // The default backup sits in the categories folder under this name, which begins with a blank;
    // the restart check at the end of the second test compares the path field against it.
    std::string BackupPath() const { return CategoryPath(" ClipboardItems backup.temp"); }
    // Sending the posted events hands the hot key's effect to the form within this call, so the
    // caller can check Monitoring() right after.
    void PressHotKey(unsigned modifiers, unsigned key) {
        HotKeys.Press(modifiers, key);
        QCoreApplication::sendPostedEvents(Form);
    }
};

TEST_F(MainFormCaptureTest, EveryCopyLandsInTheSelectedCategoryFile) {
    Copy(u"second");
    Copy(u"  third \r\n");
    // The blanks around "  third \r\n" and its trailing break are dropped, and each item is
    // written followed by CR LF; the count of 3 includes the "first" captured at start.
    EXPECT_EQ(ReadCategory("Main category.txt"), "first\r\nsecond\r\nthird\r\n");
    EXPECT_EQ(Form->StatusText(), u"Collected items: 3");

    // A duplicate (letters compared without case) is skipped with the error signal.
    Tones.Events.clear();
    Copy(u"SECOND");
    EXPECT_EQ(ReadCategory("Main category.txt"), "first\r\nsecond\r\nthird\r\n");
    EXPECT_EQ(Form->StatusText(), u"Duplicate item: SECOND");
    EXPECT_EQ(Tones.Events, (std::vector<RToneEvent>{{700, 50}, {0, 5}, {400, 110}}));

    // Another category: its file is loaded and receives the next captures.
    Form->CategoryButtons()[1]->click();
    Copy(u"elsewhere");
    // The second category's file begins with its bracketed name as a heading, and the capture
    // follows it; the main file is not touched.
    EXPECT_EQ(ReadCategory("Category 2.txt"), "[Category 2]\r\nelsewhere\r\n");
    EXPECT_EQ(ReadCategory("Main category.txt"), "first\r\nsecond\r\nthird\r\n");
    // The total counts captures over all categories: three in the main category plus one here.
    EXPECT_EQ(Form->TotalCollectedItems(), 4);
}

TEST_F(MainFormCaptureTest, WhileOffACopyBeepsAndReachesOnlyTheBackup) {
    // Triggering the action turns monitoring off, and its caption switches to offer starting it
    // again.
    Form->actToggleMonitor->trigger();
    ASSERT_FALSE(Form->Monitoring());
    EXPECT_EQ(Form->actToggleMonitor->text(), QStringLiteral("Monitor clipboard"));
    Form->chkBackup->setChecked(true);
    Tones.Events.clear();

    Copy(u"one");
    Copy(u" two ");
    Clipboard.CopyFormats({{"image/png", "\x89PNG"}});
    DeliverClipboardEvents();

    // Only the two texts beep; the clipboard holding just an image neither beeps nor reaches the
    // backup. Each backup append writes CR LF before the text and keeps the text as copied, so "
    // two " keeps its blanks, unlike a category capture.
    EXPECT_EQ(Tones.Events, (std::vector<RToneEvent>{{400, 30}, {400, 30}}));
    EXPECT_EQ(ReadBytes(BackupPath()), "\r\none\r\n two ");
    struct stat info {};
    ASSERT_EQ(::stat(BackupPath().c_str(), &info), 0);
    // Files made under the process umask could be readable by others, so this checks the backup's
    // own mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the backup holds everything the user copied";
    EXPECT_EQ(ReadCategory("Main category.txt"), "first\r\n");

    // Starting again captures what the clipboard holds now.
    Clipboard.CopyText(u"now");
    Form->btnMonitor->click();
    EXPECT_TRUE(Form->Monitoring());
    EXPECT_EQ(Form->actToggleMonitor->text(), QStringLiteral("Stop monitoring"));
    EXPECT_EQ(ReadCategory("Main category.txt"), "first\r\nnow\r\n");

    // A path the user picks holds until exit (its folders are made); every start goes back to
    // the default.
    DeliverClipboardEvents();
    const std::string picked = Path("elsewhere/picked.temp");
    Form->PathBackup->SetPath(WrenCore::Utf8ToUtf16(picked));
    Copy(u"three");
    // Monitoring is on here, yet the copy also reaches the backup: with the box ticked the backup
    // takes texts in both states.
    EXPECT_EQ(ReadBytes(picked), "\r\nthree");
    CloseForm();
    RestartCore();
    StartForm();
    // After a restart the field holds the default path again, not the one picked before.
    EXPECT_EQ(Form->PathBackup->Path(), WrenCore::Utf8ToUtf16(BackupPath()));
}

TEST_F(MainFormCaptureTest, StartingCapturesOrEmptiesTheClipboardAndAutoStartNeverStops) {
    // Unticking the automatic start leaves monitoring on; ticking it starts monitoring at once,
    // which captures the clipboard (here a duplicate, so the file stays as it was).
    Form->chkAutoMonitor->setChecked(false);
    // Unticking the automatic start does not stop monitoring.
    EXPECT_TRUE(Form->Monitoring());
    // Monitoring is turned off first, so ticking the box below makes a real start.
    Form->actToggleMonitor->trigger();
    Form->chkAutoMonitor->setChecked(true);
    EXPECT_TRUE(Form->Monitoring());
    // The start captured "first" again, and the duplicate check rejected it.
    EXPECT_EQ(Form->StatusText(), u"Duplicate item: first");

    // Emptying instead of capturing: the clipboard ends empty, and the change is ignored.
    Form->actToggleMonitor->trigger();
    // With this box ticked, a start empties the clipboard instead of capturing it.
    Form->chkClearOnStart->setChecked(true);
    Clipboard.CopyText(u"waiting");
    // The copy arrives while monitoring is off, so "waiting" is not captured.
    DeliverClipboardEvents();
    Tones.Events.clear();
    Form->actToggleMonitor->trigger();
    EXPECT_TRUE(Form->Monitoring());
    EXPECT_TRUE(Clipboard.Data.empty());
    // The change caused by emptying the clipboard is delivered here, and it captures nothing and
    // makes no sound.
    DeliverClipboardEvents();
    EXPECT_EQ(ReadCategory("Main category.txt"), "first\r\n");
    EXPECT_TRUE(Tones.Events.empty());
}

TEST_F(MainFormCaptureTest, ABackupReadableByOthersIsNarrowedBeforeTheNextAppend) {
    // A backup left from before, opened to others with mode 0644.
    WriteBytes(BackupPath(), "\r\nold");
    ASSERT_EQ(::chmod(BackupPath().c_str(), 0644), 0);
    Form->chkBackup->setChecked(true);
    Copy(u"secret-ish");
    struct stat info {};
    ASSERT_EQ(::stat(BackupPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The new text follows the old content, with CR LF written before it.
    EXPECT_EQ(ReadBytes(BackupPath()), "\r\nold\r\nsecret-ish");
    // Counts the warning lines carrying this phrase, so the checks see exactly one narrowing.
    const auto narrowedLines = [this] {
        const auto warnings = LogLines(WrenCore::lvWarnings);
        return std::count_if(warnings.begin(), warnings.end(), [](const std::u16string& line) {
            return line.find(u"backup file was readable by other users") != std::u16string::npos;
        });
    };
    EXPECT_EQ(narrowedLines(), 1);
    Copy(u"more");
    // The second append finds the file already 0600 and logs no further warning.
    EXPECT_EQ(narrowedLines(), 1) << "a private file is left as it is";
}

TEST_F(MainFormCaptureTest, TheBackupPathsCreateButtonMakesAPrivateFile) {
    const std::string picked = Path("picked/backup.temp");
    Form->PathBackup->SetPath(WrenCore::Utf8ToUtf16(picked));
    auto* create = Form->PathBackup->findChild<QPushButton*>(QStringLiteral("ButtonCreate"));
    ASSERT_NE(create, nullptr);
    // Under umask 022 a plain file creation would give 0644, so the button must set 0600 itself.
    // The old mask is restored right after the click.
    const mode_t oldMask = ::umask(022);
    create->click();
    ::umask(oldMask);
    struct stat info {};
    ASSERT_EQ(::stat(picked.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(MainFormCaptureTest, AReadThatFailsCapturesNothingAndIsLogged) {
    // A locked clipboard is waited for on a clock of the test's own, not for seconds.
    WrenPlatform::TFakeClock clock;
    // For the life of useClock the clock service answers from the fake clock, so waiting for a
    // locked clipboard costs no real time.
    WrenPlatform::TScopedService<WrenPlatform::IClock> useClock{WrenPlatform::ClockService(),
                                                                clock};
    struct FailureCase {
        const char* name;
        std::function<void()> fail;
    };
    // The case names say what each failure stands for: LockedReads = -1 for an owner that never
    // answers, and a BeforeRead that throws for a read that breaks with an I/O error.
    const FailureCase cases[] = {
        {"owner never answers", [this] { Clipboard.LockedReads = -1; }},
        {"read breaks",
         [this] { Clipboard.BeforeRead = [] { throw WrenCore::EInOutError(u"broken pipe"); }; }},
    };
    Form->chkBackup->setChecked(true);
    // Both states are tried, because a capture and a backup append are separate paths; the action
    // is toggled only when the state differs from the one wanted.
    for (bool monitoring : {true, false}) {
        if (Form->Monitoring() != monitoring)
            Form->actToggleMonitor->trigger();
        for (const FailureCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (monitoring ? ", monitoring" : ", not monitoring"));
            Clipboard.CopyText(u"unread");
            c.fail();
            Tones.Events.clear();
            const std::size_t warnings = LogLines(WrenCore::lvWarnings).size();
            DeliverClipboardEvents();
            // The failure is reset right after delivery, so the next case starts with a working
            // clipboard.
            Clipboard.LockedReads = 0;
            Clipboard.BeforeRead = nullptr;
            EXPECT_EQ(ReadCategory("Main category.txt"), "first\r\n");
            // The backup's CR LF is written only together with a text, so a read that fails must
            // not even create the file.
            EXPECT_FALSE(Exists(BackupPath())) << "no bare line break for a text never read";
            EXPECT_TRUE(Tones.Events.empty());
            // Each failed read adds exactly one warning and nothing to the frame's errors.
            EXPECT_EQ(LogLines(WrenCore::lvWarnings).size(), warnings + 1);
            EXPECT_TRUE(Frame.Errors.empty());
        }
    }
    // Starting to monitor meets the same failure: no empty line, no duplicate beep.
    Clipboard.LockedReads = -1;
    // A start captures the clipboard, so it meets the same lock; monitoring still ends up on.
    Form->actToggleMonitor->trigger();
    ASSERT_TRUE(Form->Monitoring());
    Clipboard.LockedReads = 0;
    EXPECT_EQ(ReadCategory("Main category.txt"), "first\r\n");
    EXPECT_TRUE(Tones.Events.empty());
    // The last warning names the case of an owner that did not answer in time.
    EXPECT_EQ(LogLines(WrenCore::lvWarnings).back(),
              u"Could not read the clipboard (the program that holds it did not answer in "
              u"time); nothing was captured.");
}

// Unlike MainFormCaptureTest this fixture does not start the form, so each case arranges the
// clipboard before its own start.
class MainFormEmptyClipboardTest : public WrenTest::MainFormTest {};

TEST_F(MainFormEmptyClipboardTest, StartingWithoutTextCapturesNothing) {
    struct StartCase {
        const char* name;
        std::function<void(WrenPlatform::TFakeClipboard&)> arrange;
    };
    // Three clipboards that hold no text to capture: empty, an image only, and a text of length
    // zero.
    const StartCase cases[] = {
        {"nobody holds it", [](WrenPlatform::TFakeClipboard& c) { c.Empty(); }},
        {"an image",
         [](WrenPlatform::TFakeClipboard& c) {
             c.CopyFormats({{"image/png", "P"}});
         }},
        {"an empty text", [](WrenPlatform::TFakeClipboard& c) { c.CopyText(u""); }},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(Clipboard);
        // Twice: the first run's start once added an empty line, every later one beeped over it.
        for (int run = 0; run < 2; ++run) {
            // Cleared before each start, so the check below sees only that start's tones.
            Tones.Events.clear();
            StartForm();
            ASSERT_TRUE(Form->Monitoring());
            EXPECT_TRUE(Tones.Events.empty());
            EXPECT_EQ(Form->TotalCollectedItems(), 0);
            EXPECT_EQ(Form->StatusText().find(u"Duplicate"), std::u16string::npos);
            CloseForm();
            // RestartCore between runs makes the second start behave like a new launch that finds
            // the files of the first.
            RestartCore();
        }
        // After both runs the main category file is still empty, with no blank line in it.
        EXPECT_EQ(ReadCategory("Main category.txt"), "");
    }
    // What is copied later is captured as ever.
    StartForm();
    Copy(u"later");
    EXPECT_EQ(ReadCategory("Main category.txt"), "later\r\n");
}

// Each case maps clipboard format names to their contents; secret tells whether the text must be
// skipped.
struct SecretCase {
    const char* name;
    std::map<std::string, std::string> formats;
    bool secret;
};

TEST_F(MainFormCaptureTest, TextMarkedSecretIsNeitherCapturedNorBackedUpNorBeepedFor) {
    // The hint format marks a text only with the value given in the first case, while the
    // concealed type marks it by its presence alone, even with empty content.
    const SecretCase cases[] = {
        {"password manager",
         {{"text/plain", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}},
         true},
        {"concealed",
         {{"text/plain", "hunter3"}, {"application/x-nspasteboard-concealed-type", ""}},
         true},
        {"another hint value",
         {{"text/plain", "public"}, {"x-kde-passwordManagerHint", "other"}},
         false},
    };
    Form->chkBackup->setChecked(true);
    for (bool monitoring : {true, false}) {
        if (Form->Monitoring() != monitoring)
            Form->actToggleMonitor->trigger();
        for (const SecretCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (monitoring ? ", monitoring" : ", not monitoring"));
            // The pad and the backup are read before the copy, so each case compares against the
            // state just before it.
            const std::string pad = ReadCategory("Main category.txt");
            const std::string backup = Exists(BackupPath()) ? ReadBytes(BackupPath()) : "";
            Tones.Events.clear();
            Clipboard.CopyFormats(c.formats);
            DeliverClipboardEvents();
            const std::string text = c.formats.at("text/plain");
            if (c.secret) {
                EXPECT_EQ(ReadCategory("Main category.txt"), pad);
                EXPECT_EQ(Exists(BackupPath()) ? ReadBytes(BackupPath()) : "", backup);
                EXPECT_TRUE(Tones.Events.empty());
            } else {
                // A text that is not secret reaches the backup in both states, but the category
                // file only while monitoring.
                EXPECT_EQ(ReadBytes(BackupPath()), backup + "\r\n" + text);
                if (monitoring) {
                    EXPECT_EQ(ReadCategory("Main category.txt"), pad + text + "\r\n");
                }
            }
        }
    }
    // Two secret cases in two states give four skips, each logged at verbose level.
    const auto verbose = LogLines(WrenCore::lvVerbose);
    EXPECT_EQ(
        std::count(verbose.begin(), verbose.end(), u"Skipped a clipboard text marked as secret."),
        4);
}

TEST_F(MainFormCaptureTest, TheHotKeyTogglesUntilTheWindowIsReleased) {
    // Ctrl+F9 is the combination grabbed at start; each press toggles monitoring.
    PressHotKey(WrenPlatform::MOD_CONTROL, WrenPlatform::VK_F9);
    EXPECT_FALSE(Form->Monitoring());
    PressHotKey(WrenPlatform::MOD_CONTROL, WrenPlatform::VK_F9);
    EXPECT_TRUE(Form->Monitoring());

    // A new combination replaces the old one at once.
    Form->hotMonitor->SetHotKey(WrenVcl::scAlt | WrenVcl::scShift | 'M');
    // Press returns false when no grab matches, which shows the old combination was released as
    // soon as the new one was set.
    EXPECT_FALSE(HotKeys.Press(WrenPlatform::MOD_CONTROL, WrenPlatform::VK_F9));
    PressHotKey(WrenPlatform::MOD_ALT | WrenPlatform::MOD_SHIFT, 'M');
    EXPECT_FALSE(Form->Monitoring());

    // After CloseQuery every key is released and the action is disabled, so a late trigger no
    // longer changes monitoring.
    ASSERT_TRUE(Form->CloseQuery());
    EXPECT_TRUE(HotKeys.Grabbed.empty());
    EXPECT_FALSE(Form->actToggleMonitor->isEnabled());
    Form->actToggleMonitor->trigger();
    EXPECT_FALSE(Form->Monitoring());
}

} // namespace
