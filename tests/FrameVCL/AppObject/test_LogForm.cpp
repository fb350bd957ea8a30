/*
 * Checks the application's log window end to end: each test calls the fixture's Start, takes the
 * form from ExistingFormLog, and drives its check boxes, menu items, button and keys. Each action
 * is then checked against App->RamLog, the settings file, a recording clipboard or the window's
 * geometry. Tests that need a second run call Stop so the settings are written, then
 * ResetProcessState, then Start again. When Start is given true, messages from a worker thread
 * reach the window only through the event loop, so those tests wait for the result instead of
 * checking at once.
 */
#include "support_AppObjectTest.h"

#include "WrenCore.Encoding.h"

#include <algorithm>

#include "LogViewerTestSupport.h"
#include "WrenCore.AppDataTesting.h"
#include "WrenVcl.Common.LogFilter.h"
#include "WrenVcl.Common.LogViewer.h"

#include "WrenVcl.Common.LogGrid.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>

#include <thread>

using namespace WrenTest;
using WrenVcl::TfrmRamLog;

namespace {

// Adds two shortcuts for reaching the log form and its newest line to the application-object
// fixture.
class LogFormTest : public AppObjectTest {
protected:
    // Dereferences without a check, so it is used only after Start has created the form.
    TfrmRamLog& LogWindow() { return *App->ExistingFormLog(); }
    // Reads the item at Count() - 1, so callers log at least one line before asking.
    std::u16string NewestViewerLine() {
        const auto& lines = App->RamLog->Lines();
        return lines.Items(lines.Count() - 1)->Msg;
    }
};

TEST_F(LogFormTest, AFirstRunShowsDateAndTimeScrollsDownPopsUpAndFiltersAtHints) {
    Start();
    TfrmRamLog& log = LogWindow();
    EXPECT_EQ(log.objectName(), "frmRamLog");
    EXPECT_EQ(log.windowTitle(), "Log");
    ASSERT_NE(log.Log, nullptr);
    EXPECT_EQ(log.Log->RamLog(), App->RamLog.get()) << "the viewer shows the application log";
    EXPECT_EQ(App->RamLog->LogObserver(), log.Log);
    EXPECT_TRUE(log.chkShowDate->isChecked());
    EXPECT_TRUE(log.chkShowTime->isChecked());
    EXPECT_TRUE(log.chkScrollDown->isChecked());
    EXPECT_TRUE(log.chkLogOnError->isChecked());
    EXPECT_TRUE(App->RamLog->ShowOnError) << "the log window's section decides";
    // Hints is the default level when nothing is stored, and later tests depend on it.
    EXPECT_EQ(log.Log->Verbosity(), WrenCore::lvHints);
    EXPECT_EQ(log.LogFilter->Log(), log.Log);
    EXPECT_EQ(log.LogFilter->parentWidget(), log.pnlBottom);
}

TEST_F(LogFormTest, AWarningPopsTheWindowUpClosingOnlyHidesItAndAnErrorBringsItBack) {
    Start();
    TfrmRamLog& log = LogWindow();
    ASSERT_FALSE(log.isVisible());
    App->LogWarn(u"The backup folder is missing");
    EXPECT_TRUE(log.isVisible());

    // close() hides the form; the same object stays owned by App, so later messages can show it
    // again.
    ASSERT_TRUE(log.close());
    EXPECT_FALSE(log.isVisible());
    EXPECT_EQ(App->ExistingFormLog(), &log) << "closing does not free the window";

    App->LogError(u"Cannot save the pad");
    EXPECT_TRUE(log.isVisible());
    // The check is against Msg, which holds the message text alone without the date and time shown
    // in the grid.
    EXPECT_EQ(NewestViewerLine(), u"Cannot save the pad");
}

TEST_F(LogFormTest, UncheckingShowLogOnErrorStopsPopUpsAndIsRememberedAcrossRuns) {
    Start();
    // The click changes RamLog->ShowOnError at once, so the error below already stays quiet.
    LogWindow().chkLogOnError->click();
    EXPECT_FALSE(App->RamLog->ShowOnError);
    App->LogError(u"quiet");
    EXPECT_FALSE(LogWindow().isVisible());
    LogWindow().chkShowDate->click();
    // Stop writes the settings, including ShowDate=0 from the click above.
    Stop();

    const std::string ini = ReadBytes(IniPath());
    EXPECT_NE(ini.find("[Log Settings]\r\n"
                       "ShowOnError=0\r\n"
                       "ShowTime=1\r\n"
                       "ShowDate=0\r\n"
                       "AutoScroll=1\r\n"
                       "Verbosity=2\r\n"),
              std::string::npos)
        << ini;

    // Clears process-wide state so the next Start reads the file as a fresh run would.
    WrenCore::AppDataTesting::ResetProcessState();
    Start();
    EXPECT_FALSE(LogWindow().chkLogOnError->isChecked());
    EXPECT_FALSE(App->RamLog->ShowOnError);
    EXPECT_FALSE(LogWindow().Log->ShowDate());
    EXPECT_FALSE(LogWindow().chkShowDate->isChecked());
}

// A level that does not exist is a damaged value: reported, and the default level stays.
TEST_F(LogFormTest, ASavedVerbosityOfFiveShowsOnlyWarningsAndErrors) {
    // Five lies within 0..6 and is taken; 99 and -3 lie outside it, so Hints stays and a bad-value
    // message is logged.
    for (const auto& [stored, expected] :
         {std::pair{"5", WrenCore::lvWarnings}, std::pair{"99", WrenCore::lvHints},
          std::pair{"-3", WrenCore::lvHints}}) {
        SCOPED_TRACE(stored);
        // Written before ResetProcessState and Start so this run reads exactly this one key.
        WriteIni(std::string("[Log Settings]\r\nVerbosity=") + stored + "\r\n");
        WrenCore::AppDataTesting::ResetProcessState();
        Start();
        EXPECT_EQ(LogWindow().Log->Verbosity(), expected);
        if (expected == WrenCore::lvWarnings) {
            EXPECT_EQ(LogWindow().LogFilter->Verbosity(), expected) << "the track bar follows";
        } else {
            const std::vector<std::u16string> messages = LogMessages();
            EXPECT_NE(std::find(messages.begin(), messages.end(),
                                u"Bad value in the settings file " +
                                    WrenCore::Utf8ToUtf16(IniPath()) +
                                    u": [Log Settings] Verbosity=" + WrenCore::Utf8ToUtf16(stored) +
                                    u" is not within 0..6; the default is kept."),
                      messages.end());
        }
        // Stopping each round lets the next round start from its own settings file.
        Stop();
    }
}

TEST_F(LogFormTest, ClearEmptiesTheApplicationLogAndTheCopyMenuCopiesFromTheViewer) {
    Start();
    LogViewerTest::TRecordingClipboard clipboard;
    const std::vector<std::u16string>& copied = clipboard.Texts;
    // A verbose line lies below the Hints filter: the filtered copy leaves it out, while the full
    // copy includes it.
    App->LogVerb(u"hidden by the filter");
    App->LogInfo(u"shown");
    LogWindow().mnuCopyFiltered->trigger();
    LogWindow().mnuCopyAll->trigger();
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[0].find(u"hidden by the filter"), std::u16string::npos);
    EXPECT_NE(copied[0].find(u"shown"), std::u16string::npos);
    EXPECT_NE(copied[1].find(u"hidden by the filter"), std::u16string::npos);

    LogWindow().btnClear->click();
    EXPECT_EQ(App->RamLog->Lines().Count(), 0);
    LogWindow().mnuCopyAll->trigger();
    // After Clear, the full copy gives an empty string, not a missing entry.
    EXPECT_EQ(copied.back(), u"");
}

// Messages from another thread reach the window through Qt's event loop.
TEST_F(LogFormTest, AWarningFromAnotherThreadPopsTheWindowUpOnTheMainThread) {
    Start(/*MultiThreaded=*/true);
    std::thread worker([this] { App->LogWarn(u"from a worker"); });
    // join only means the message was posted; WaitUntil then runs the event loop until the window
    // shows.
    worker.join();
    EXPECT_TRUE(WaitUntil([&] { return LogWindow().isVisible(); }));
}

} // namespace

TEST_F(LogFormTest, ShownOnRequestItFitsTheScreenAndShowsTheSelectedLineWhole) {
    Start();
    TfrmRamLog& log = LogWindow();
    // Larger than the screen and above it, as a window saved on a bigger monitor comes back.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A window larger than the screen and partly above it has to be pulled back on screen by
    // ShowLog.
    log.resize(area.width() + 300, area.height() + 300);
    log.move(area.left() + 40, area.top() - 200);
    const std::u16string longLine =
        u"Cannot save the pad into /home/user/Documents/Wren Snipcase/" +
        std::u16string(400, u'x') + u".txt: No space left on device";
    // With pop-ups off, the error leaves the window hidden, so only ShowLog makes it visible.
    App->RamLog->ShowOnError = false;
    App->LogError(longLine);
    App->LogInfo(u"the newest line");
    ASSERT_FALSE(log.isVisible());

    log.ShowLog();
    ASSERT_TRUE(log.isVisible());
    EXPECT_GE(log.y(), area.top()) << "the title bar on the screen";
    // Top to bottom on the screen; the width stays at least what the bottom bar's options need.
    EXPECT_LE(log.frameGeometry().bottom(), area.bottom()) << "the bottom bar on the screen";
    // The newest line is selected and shown whole below the grid.
    EXPECT_EQ(log.mmoLogLine->toPlainText(), QStringLiteral("the newest line"));
    EXPECT_EQ(log.mmoLogLine->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Moving the selection one line up shows the long line, all of it.
    QTest::keyClick(&log.Log->Grid(), Qt::Key_Up);
    EXPECT_EQ(log.mmoLogLine->toPlainText().toStdU16String(), longLine);
}
