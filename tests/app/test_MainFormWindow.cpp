// Window-level behaviour: the date option and global duplicates, opacity, hints, the tray,
// closing twice, dropping files (on the window and on its controls), the wording of the System
// group, starting at login and the desktop launcher.
#include "CategoryButton.h"
#include "CoolTrayIcon.h"
#include "HintSystem.h"
#include "Platform.HotKey.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.LogTypes.h"
#include "WrenVcl.Visual.CheckBox.h"
#include "WrenVcl.Visual.Memo.h"
#include "WrenVcl.Visual.MemoFindBar.h"
#include "WrenVcl.Visual.PathEdit.h"
#include "WrenVcl.Visual.RadioButton.h"
#include "support_MainFormTest.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

using Snipcase::TCategoryButton;
using WrenTest::Q;

// Fixture for the window tests: each test calls Start, which puts text on the clipboard and opens
// the form, and the helpers below drive the window the way the desktop would.
class MainFormWindowTest : public WrenTest::MainFormTest {
protected:
    // The clipboard is filled before the form opens, so the form starts with text already waiting
    // to be captured, as the tray tests show with a pad that begins "first\r\n".
    void Start() {
        Clipboard.CopyText(u"first");
        StartForm();
    }
    void Minimize() {
        // Minimizing only requests a state change; the processEvents call lets the form's reaction
        // (hiding to the tray or staying visible) run before the caller checks visibility.
        Form->showMinimized();
        QCoreApplication::processEvents();
    }
    void Hover(QWidget* control) {
        // The same point is given as local, scene and global position; sending the enter event
        // straight to the control runs its hint handling without moving the real pointer.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(control, &enter);
    }
};

// While the date option is ticked, global duplicate search cannot be turned off: the second
// setChecked(false) is undone at once, and only after the date is unticked does unticking stick.
TEST_F(MainFormWindowTest, TheDateOptionKeepsGlobalDuplicateSearchOn) {
    Start();
    Form->chkDate->setChecked(true);
    EXPECT_TRUE(Form->chkWeakDupe->isChecked());
    Form->chkWeakDupe->setChecked(false);
    EXPECT_TRUE(Form->chkWeakDupe->isChecked());
    Form->chkDate->setChecked(false);
    Form->chkWeakDupe->setChecked(false);
    EXPECT_FALSE(Form->chkWeakDupe->isChecked());

    // Restoring a ticked date option from the settings file ticks global search as well.
    CloseForm();
    // The settings file is overwritten while the form is closed, so the next start reads a ticked
    // date option next to an unticked global search and must repair the pair on load.
    WriteBytes(WrenCore::Utf16ToUtf8(WrenCore::TAppDataCore::IniFile()),
               "[MainForm]\r\nchkDate=1\r\nchkWeakDupe=0\r\n");
    // RestartCore makes the core read the settings file again rather than reusing values already
    // loaded.
    RestartCore();
    StartForm();
    EXPECT_TRUE(Form->chkDate->isChecked());
    EXPECT_TRUE(Form->chkWeakDupe->isChecked());
}

TEST_F(MainFormWindowTest, AHotKeyRestoredFromTheSettingsIsRegisteredOnce) {
    std::vector<std::u16string> refused;
    // Every refusal message from the hot-key layer is collected, so a key registered twice or
    // refused shows up as a non-empty list.
    HotKeys.SetVerboseLog(
        [&refused](const std::u16string& message) { refused.push_back(message); });
    // Ctrl+F10 instead of the design's Ctrl+F9.
    WriteBytes(WrenCore::Utf16ToUtf8(WrenCore::TAppDataCore::IniFile()),
               "[MainForm]\r\nhotMonitor=16505\r\n");
    RestartCore();
    Start();
    // The streamed message is only evaluated when the check fails, which is exactly when the
    // vector has a first element to print.
    EXPECT_TRUE(refused.empty()) << WrenCore::Utf16ToUtf8(refused.front());
    // Two keys are grabbed after start; a key restored from the settings must replace the design's
    // key, not be added beside it.
    EXPECT_EQ(HotKeys.Grabbed.size(), 2u); // the monitoring and the recall keys
    ASSERT_TRUE(Form->Monitoring());
    // Press answers true only when a grabbed key matches the modifier and key given.
    ASSERT_TRUE(HotKeys.Press(WrenPlatform::MOD_CONTROL, 0x79));
    // The hot-key press arrives as a posted event; sending the posted events of that type to the
    // form delivers it now, so the monitoring state can be checked on the next line.
    QCoreApplication::sendPostedEvents(Form, WrenPlatform::THotKeyEvent::EventType());
    EXPECT_FALSE(Form->Monitoring());
    CloseForm();
    // Closing the form must release both grabbed keys.
    EXPECT_TRUE(HotKeys.Grabbed.empty());
    EXPECT_TRUE(refused.empty());
    HotKeys.SetVerboseLog({});
}

TEST_F(MainFormWindowTest, TheSettingsFileKeepsTheStatesOfSettingsNotTexts) {
    Start();
    CloseForm();
    std::set<std::string> keys;
    // IniText holds the settings file as the closed form left it, with CRLF line ends.
    std::istringstream ini(IniText());
    bool inForm = false;
    // Keys are collected only inside the [MainForm] section: each header line resets inForm, so
    // "[MainForm]" turns it on and any other header, such as "[Other]", turns it off until the
    // next header.
    for (std::string line; std::getline(ini, line);) {
        // Lines end in "\r\n"; getline keeps the '\r', which would otherwise become part of the
        // last key or spoil the header comparison.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[')
            inForm = line == "[MainForm]";
        else if (inForm && line.find('=') != std::string::npos)
            keys.insert(line.substr(0, line.find('=')));
    }
    // The pad, the list and the separator live in files of their own; labels, buttons, group
    // boxes and the status bar have no state.
    const std::set<std::string> expected = {"WindowState",
                                            "Top",
                                            "Left",
                                            "Width",
                                            "Height",
                                            "MainFormFont",
                                            "MainFormFontName",
                                            "MainFormFontCharSet",
                                            "MainFormFontColor",
                                            "MainFormFontSize",
                                            "MainFormFontStyle",
                                            "LastUsedFolder",
                                            "PageControl",
                                            "SplitterLeft",
                                            "radHintsOff",
                                            "radHintsTooltips",
                                            "radHintsStatBar",
                                            "spnHideHint",
                                            "chkAutoStartUp",
                                            "chkTrayIcon",
                                            "spnOpacity",
                                            "chkClearClpbrd",
                                            "chkClearOnStart",
                                            "chkAutoMonitor",
                                            "chkMonitorWarn",
                                            "chkTrim",
                                            "chkDate",
                                            "hotMonitor",
                                            "hotRecall",
                                            "edtIgnoreCopiesFrom",
                                            "chkBackup",
                                            "PathBackup",
                                            "chkNoDuplicate",
                                            "chkDuplicateBip",
                                            "chkWeakDupe",
                                            "chkMatchCase",
                                            "mnuFile",
                                            "mnuExit2",
                                            "mnuCollectedtext",
                                            "mnuSave",
                                            "mnuSaveAs",
                                            "N2",
                                            "mnuClrMemo",
                                            "mnuSortLines",
                                            "mnuOp",
                                            "mnuMonitor",
                                            "mnuClearClipboard",
                                            "mnuHelp",
                                            "mnuProgramPage",
                                            "mnuCompanyPage",
                                            "mnuManual",
                                            "N4",
                                            "mnuShowLog",
                                            "mnuKeptFiles",
                                            "mnuCopy",
                                            "mnuClear",
                                            "N3",
                                            "mnuExit",
                                            "actToggleMonitor",
                                            "actSaveAs",
                                            "actSave",
                                            "actClearText",
                                            "actSortLines"};
    // Comparing sets ignores order and repeats, so the test fails on any key that is missing or
    // any extra key written, such as the text of a memo.
    EXPECT_EQ(keys, expected);
}

TEST_F(MainFormWindowTest, OpacityBlendsBelow255) {
    Start();
    // At 255 the window is fully opaque and blending is off; any lower value such as 254 turns
    // blending on and lowers windowOpacity below 1.0.
    Form->spnOpacity->setValue(255);
    EXPECT_FALSE(Form->AlphaBlend());
    EXPECT_EQ(Form->windowOpacity(), 1.0);
    Form->spnOpacity->setValue(254);
    EXPECT_TRUE(Form->AlphaBlend());
    EXPECT_EQ(Form->AlphaBlendValue(), 254);
    EXPECT_LT(Form->windowOpacity(), 1.0);
}

TEST_F(MainFormWindowTest, HintsFollowTheHelpChoice) {
    Start();
    // A control with a hint of its own puts that hint on the status line when the pointer enters
    // it.
    Hover(Form->chkTrim);
    EXPECT_EQ(Form->StatusText(), u"Trim empty spaces at the ends of the collected text.");
    // A control without a hint of its own shows the hint around it.
    Hover(Form->spnHideHint);
    EXPECT_EQ(Q(Form->StatusText()), Form->lblHintHide->toolTip());
    EXPECT_TRUE(Form->ApplicationEvents->ShowHints());

    // With hints off, hovering another control does not update the status line, so it still holds
    // the text from the previous hover.
    Form->radHintsOff->setChecked(true);
    Hover(Form->chkDate);
    EXPECT_EQ(Q(Form->StatusText()), Form->lblHintHide->toolTip()) << "the status line stays";
    EXPECT_FALSE(Form->ApplicationEvents->ShowHints());

    // Switching to tooltips turns application hints back on, but the status line is no longer
    // updated by hovering.
    Form->radHintsTooltips->setChecked(true);
    Hover(Form->chkTrim);
    EXPECT_TRUE(Form->ApplicationEvents->ShowHints());
    EXPECT_EQ(Q(Form->StatusText()), Form->lblHintHide->toolTip());

    // The hide-hint spin box feeds its value straight into the hint timeout, 900 in and 900 out.
    Form->spnHideHint->setValue(900);
    EXPECT_EQ(Form->ApplicationEvents->HideTimeout(), 900);
}

TEST_F(MainFormWindowTest, MinimizingGoesToTheTrayOnlyWhenThereIsOne) {
    Start();
    // SystemTrayAvailable is replaced by a lambda, so the test decides whether a notification area
    // exists instead of asking the desktop.
    Form->TrayIcon->SystemTrayAvailable = [] { return false; };
    Minimize();
    EXPECT_TRUE(Form->isVisible()) << "without a notification area the window stays reachable";
    EXPECT_FALSE(Form->TrayIcon->IconVisible());

    Form->showNormal();
    Form->TrayIcon->SystemTrayAvailable = [] { return true; };
    // With a tray present, minimizing hides the window and shows the icon; clicking the icon
    // reverses both and leaves the window in its normal state.
    Minimize();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Form->TrayIcon->IconVisible());
    // The click handler is called directly with the icon as its sender, as the icon itself would
    // call it.
    Form->TrayIconClick(Form->TrayIcon);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->isMinimized());
    EXPECT_FALSE(Form->TrayIcon->IconVisible());

    // Unticking the tray option makes minimizing behave as if there were no tray, even though one
    // is available.
    Form->chkTrayIcon->setChecked(false);
    Minimize();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->TrayIcon->IconVisible());
}

TEST_F(MainFormWindowTest, TheTrayIconCyclesOnlyWhileMonitoring) {
    Start();
    // While monitoring, the icon cycles with an interval of 120.
    EXPECT_TRUE(Form->TrayIcon->CycleIcons());
    EXPECT_EQ(Form->TrayIcon->CycleInterval(), 120);
    Form->actToggleMonitor->trigger();
    EXPECT_FALSE(Form->TrayIcon->CycleIcons());
    const int shown = Form->TrayIcon->IconIndex();
    // The wait of 300 is longer than the 120 interval checked above, so a cycle still running
    // would have changed the index.
    QTest::qWait(300);
    EXPECT_EQ(Form->TrayIcon->IconIndex(), shown);
    Form->actToggleMonitor->trigger();
    EXPECT_TRUE(Form->TrayIcon->CycleIcons());
    // Resuming monitoring starts the cycle again from the first icon.
    EXPECT_EQ(Form->TrayIcon->IconIndex(), 0);
}

TEST_F(MainFormWindowTest, ShortcutsReachTheirCommandsWhileThePadHasTheFocus) {
    Start();
    // The pad must have keyboard focus in an active window, or the key clicks below would not
    // reach the shortcuts.
    Form->PageControl->setCurrentWidget(Form->tabMain);
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
    Form->mmoClipboard->setFocus();
    ASSERT_TRUE(Form->Monitoring());

    Form->mmoClipboard->SetText(u"one two");
    Form->mmoClipboard->MoveCaretToChar(0);
    // Ctrl+Del inside a text editor usually deletes a word; here the form's shortcut takes it
    // first, empties the clipboard once and leaves the pad's text untouched.
    QTest::keyClick(Form->mmoClipboard, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Form->mmoClipboard->Text(), u"one two") << "Ctrl+Del clears the clipboard, not words";
    EXPECT_EQ(Clipboard.Empties, 1);
    // Ctrl+D clears the pad and F9 toggles monitoring, both while the pad has focus.
    QTest::keyClick(Form->mmoClipboard, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(Form->mmoClipboard->Text(), u"");
    QTest::keyClick(Form->mmoClipboard, Qt::Key_F9);
    EXPECT_FALSE(Form->Monitoring());
    // F1 opens the manual, here one in the user's data folder.
    std::filesystem::create_directories(Path("home/.local/share/snipcase"));
    WriteBytes(Path("home/.local/share/snipcase/manual.html"), "<html></html>");
    QTest::keyClick(Form->mmoClipboard, Qt::Key_F1);
    ASSERT_EQ(Desktop.Calls.size(), 1u);
    // The request recorded for F1 is kept so the two Help items can be compared against it.
    const auto homePage = Desktop.Calls[0];
    EXPECT_EQ(homePage.Request, WrenPlatform::TFakeDesktopShell::TRequest::OpenUrl);
    // Every Help item opens the same home page.
    Form->mnuProgramPage->trigger();
    Form->mnuCompanyPage->trigger();
    // Three identical calls are expected: one from F1 and one from each Help item.
    EXPECT_EQ(Desktop.Calls, std::vector(3, homePage));

    Form->mnuExit2->trigger();
    // Flushing the deferred deletions destroys the closed window now, so Form reads as null on the
    // next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form.isNull());
}

TEST_F(MainFormWindowTest, TheFindBarOpensAboveThePadAndEnterInItLeavesMonitoringAlone) {
    Start();
    Form->PageControl->setCurrentWidget(Form->tabMain);
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
    ASSERT_TRUE(Form->Monitoring());
    Form->mmoClipboard->SetText(u"alpha\r\nbeta\r\ngamma\r\n");
    Form->mmoClipboard->setFocus();

    EXPECT_FALSE(Form->pnlFind->isVisible());
    // Ctrl+F on the pad shows the find bar; its bottom edge must lie above the pad's top edge, so
    // the bar does not cover any text.
    QTest::keyClick(Form->mmoClipboard, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Form->pnlFind->isVisible());
    EXPECT_LT(Form->pnlFind->geometry().bottom(), Form->mmoClipboard->geometry().top());
    // Typing "BETA" must select "beta", so the search ignores case here.
    QTest::keyClicks(Form->pnlFind->Field(), "BETA");
    // Return in the find field must run the search only; if the window's default button took the
    // key, monitoring would stop.
    QTest::keyClick(Form->pnlFind->Field(), Qt::Key_Return);
    EXPECT_EQ(Form->mmoClipboard->SelText(), u"beta");
    EXPECT_TRUE(Form->Monitoring()) << "Enter in the find field must not press the monitor button";
    // Escape hides the bar and hands the focus back to the pad.
    QTest::keyClick(Form->pnlFind->Field(), Qt::Key_Escape);
    EXPECT_FALSE(Form->pnlFind->isVisible());
    EXPECT_TRUE(Form->mmoClipboard->hasFocus());
}

TEST_F(MainFormWindowTest, TheWindowKeepsTheDesktopsFontAndCutsNoCaption) {
    Start();
    Form->PageControl->setCurrentWidget(Form->tabMain);
    QCoreApplication::processEvents();
    // The window keeps the application's font family and size instead of a font fixed in the
    // design.
    EXPECT_EQ(Form->font().family(), QApplication::font().family());
    EXPECT_EQ(Form->font().pointSize(), QApplication::font().pointSize());
    // Columns of copied text line up when every character of a line takes the same width. The
    // font's own fixed-pitch flag is not asked: fontconfig leaves it off for monospaced families
    // that also hold a few double-width symbols (Noto Sans Mono).
    const QFontMetricsF padMetrics(Form->mmoClipboard->font());
    // Narrow and wide glyphs, digits, space and punctuation must each advance exactly as far as
    // 'x', which holds only for a fixed-width font.
    for (const QChar c : QStringLiteral("iWm0 .|_"))
        EXPECT_EQ(padMetrics.horizontalAdvance(c), padMetrics.horizontalAdvance(QLatin1Char('x')))
            << "the pad falls back to a fixed-width font, not "
            << QFontInfo(Form->mmoClipboard->font()).family().toStdString() << " ('"
            << QString(c).toStdString() << "')";

    // Checks every button in the side panel: at least its size hint, the caption plus 8 pixels of
    // margin inside its width (a 100-pixel caption needs a width of 108), fully inside Panel2, and
    // stacked below the previous button without overlap.
    const auto expectCaptionsFit = [&](const char* when) {
        QPushButton* above = nullptr;
        for (QPushButton* button :
             {Form->btnMonitor, Form->ButtonCLEAR, Form->btnSave, Form->btnSaveAs, Form->btnSort}) {
            const int caption = QFontMetrics(button->font()).horizontalAdvance(button->text());
            EXPECT_GE(button->width(), button->sizeHint().width())
                << when << ": " << button->text().toStdString();
            EXPECT_LE(caption + 8, button->width()) << when << ": " << button->text().toStdString();
            EXPECT_GE(button->height(), button->sizeHint().height()) << when;
            EXPECT_TRUE(Form->Panel2->rect().contains(button->geometry()))
                << when << ": " << button->text().toStdString();
            if (above) {
                EXPECT_GT(button->y(), above->geometry().bottom()) << when;
            }
            above = button;
        }
    };
    ASSERT_TRUE(Form->Monitoring());
    // The monitor button's caption changes with the state, so the fit is checked for both
    // captions.
    ASSERT_EQ(Form->btnMonitor->text(), "Stop monitoring");
    expectCaptionsFit("monitoring");
    Form->actToggleMonitor->trigger();
    ASSERT_EQ(Form->btnMonitor->text(), "Monitor clipboard");
    expectCaptionsFit("stopped");
    // A desktop with large letters.
    QFont large = Form->font();
    // Doubling the point size stands in for a desktop with large letters; the layout must grow the
    // buttons to fit.
    large.setPointSize(large.pointSize() * 2);
    Form->setFont(large);
    QCoreApplication::processEvents();
    expectCaptionsFit("large font");
}

TEST_F(MainFormWindowTest, TheTestControlsShowOnlyToBetaTesters) {
    Start();
    // Without the marker file the test button and the test memo are hidden.
    EXPECT_TRUE(Form->btnCrashTest->isHidden());
    EXPECT_TRUE(Form->mmoTestBT->isHidden());
    CloseForm();

    // An empty file named "betatester" in the application folder is enough to show the test
    // controls on the next start.
    WriteBytes(AppFolder() + "betatester", "");
    StartForm();
    EXPECT_FALSE(Form->btnCrashTest->isHidden());
    EXPECT_FALSE(Form->mmoTestBT->isHidden());
    // CrashMe reports its error through the top-level handler and the program goes on.
    Form->btnCrashTest->click();
    // The crash button's error reaches the top-level handler as one recorded error, and the form
    // survives it.
    EXPECT_EQ(Frame.Errors.size(), 1u);
    EXPECT_FALSE(Form.isNull());
}

TEST_F(MainFormWindowTest, ClosingTwiceSavesOnce) {
    Start();
    Form->mmoClipboard->SetText(u"pad");
    Form->mmoSeparator->SetText(u"--");
    // CloseQuery saves the pad to the category file and the separator to its data file, and
    // removes the clipboard listener.
    ASSERT_TRUE(Form->CloseQuery());
    EXPECT_EQ(ReadCategory("Main category.txt"), "pad");
    const std::string separator = Path("home/.config/Wren Snipcase/Separator.data");
    EXPECT_EQ(ReadBytes(separator), "--");
    EXPECT_EQ(Clipboard.HandlerCount(), 0u) << "the listener is gone";

    // After the first close has saved, changed texts are not written again: the second close
    // leaves both files as they were.
    Form->mmoClipboard->SetText(u"changed");
    Form->mmoSeparator->SetText(u"changed");
    CloseForm();
    EXPECT_EQ(ReadCategory("Main category.txt"), "pad");
    EXPECT_EQ(ReadBytes(separator), "--");
    EXPECT_TRUE(Frame.Errors.empty());
}

TEST_F(MainFormWindowTest, AFailingStartUpStepLeavesTheOthersAndAFailedExitSaveIsTriedAgain) {
    // A list "file" that cannot be read is reported; the listener and monitoring start anyway.
    MakeFolder(CategoryPath("Categories.list"));
    Start();
    EXPECT_EQ(Frame.Errors.size(), 1u);
    EXPECT_EQ(Clipboard.HandlerCount(), 1u);
    EXPECT_TRUE(Form->Monitoring());
    // Four category buttons still exist after the list could not be read.
    EXPECT_EQ(Form->CategoryButtons().size(), 4u);

    // Without a category the exit save fails; the separator is still written, and the window
    // stays open, no longer monitoring. The next close tries again and, failing, keeps the pad.
    for (TCategoryButton* button : Form->CategoryButtons())
        delete button;
    Form->mmoSeparator->SetText(u"--");
    // The failed save keeps the window open and stops monitoring; the separator is written anyway.
    Form->close();
    ASSERT_EQ(Frame.Errors.size(), 2u);
    EXPECT_NE(Frame.Errors[1].find(u"No category selected!"), std::u16string::npos);
    EXPECT_FALSE(Form->Monitoring());
    EXPECT_TRUE(Exists(Path("home/.config/Wren Snipcase/Separator.data")));
    CloseForm();
    // CloseForm ends the test's form without adding a third entry to the recorded errors.
    EXPECT_EQ(Frame.Errors.size(), 2u);
}

TEST_F(MainFormWindowTest, DroppingTwoFilesLeavesTheSecondInThePad) {
    Start();
    WriteBytes(Path("drop/a.txt"), "A1");
    WriteBytes(Path("drop/b.txt"), "B2");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("drop/a.txt"))),
                  QUrl::fromLocalFile(QString::fromStdString(Path("drop/b.txt")))});
    // Qt delivers a drop to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form, &enter);
    // On failure the message shows whether the form accepts drops at all.
    ASSERT_TRUE(enter.isAccepted()) << Form->acceptDrops();
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form, &drop);

    // Each dropped file is loaded in turn and replaces the pad, so only the second file's text
    // remains and the title names that file.
    EXPECT_EQ(Form->mmoClipboard->Text(), u"B2");
    EXPECT_EQ(Form->windowTitle(), QString::fromStdString(Path("drop/b.txt")));
    Copy(u"new");
    // A capture after the load is appended to the loaded text, and the category file is saved with
    // that content.
    EXPECT_EQ(ReadCategory("Main category.txt"), "B2\r\nnew");

    // A file that is gone leaves the pad alone; its path still shows.
    const std::string gone = Path("drop/gone.txt");
    // The same mime data is reused with a single address of a file that does not exist.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(gone))});
    QDragEnterEvent enterGone(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
    QCoreApplication::sendEvent(Form, &enterGone);
    QDropEvent dropGone(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form, &dropGone);
    // The pad keeps its text and no error is recorded, but the title changes to the missing file's
    // path.
    EXPECT_EQ(Form->mmoClipboard->Text(), u"B2\r\nnew");
    EXPECT_EQ(Form->windowTitle(), QString::fromStdString(gone));
    EXPECT_TRUE(Frame.Errors.empty());
}

// Drags the mime data over Target and drops it there, as Qt delivers a drag to the control
// under the pointer; true when the drop was accepted.
bool DropOn(QWidget* Target, const QMimeData& Mime) {
    // Enter, move and drop are sent in Qt's order, so a control that decides acceptance in its
    // drag-move handler sees the same sequence as with a real drag.
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &Mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &Mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &Mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &drop);
    // Only the drop event's acceptance is returned; the enter and move results are not checked.
    return drop.isAccepted();
}

TEST_F(MainFormWindowTest, AFileDroppedOnThePadOrAnyControlIsLoadedNotInsertedAsText) {
    Start();
    WriteBytes(Path("drop/notes.txt"), "from the file\r\n");
    WriteBytes(Path("drop/other.txt"), "other file");
    const QUrl notes = QUrl::fromLocalFile(QString::fromStdString(Path("drop/notes.txt")));
    const QUrl other = QUrl::fromLocalFile(QString::fromStdString(Path("drop/other.txt")));

    // File managers offer the address as text too: the text must not be what lands.
    QMimeData files;
    files.setUrls({notes});
    // The file address is offered as text as well, so a control that inserted text would show the
    // address instead of the file's contents.
    files.setText(notes.toString());
    // A text editor receives drag events on its viewport, so the drop is aimed there rather than
    // at the editor itself.
    ASSERT_TRUE(DropOn(Form->mmoClipboard->viewport(), files));
    EXPECT_EQ(Form->mmoClipboard->Text(), u"from the file\r\n");
    EXPECT_EQ(Form->windowTitle(), QString::fromStdString(Path("drop/notes.txt")));
    Copy(u"next");
    EXPECT_EQ(ReadCategory("Main category.txt"), "from the file\r\nnext\r\n");

    // Elsewhere on the window: the category list, the separator, the backup path's field.
    const std::u16string categories = Form->mmoCategories->Text();
    QMimeData otherFile;
    otherFile.setUrls({other});
    otherFile.setText(other.toString());
    struct DropCase {
        const char* name;
        QWidget* target;
    };
    // The backup path control's inner line edit is found by its object name; the null check below
    // fails the case if that name changes.
    const DropCase cases[] = {
        {"category list", Form->mmoCategories->viewport()},
        {"separator", Form->mmoSeparator->viewport()},
        {"backup path", Form->PathBackup->findChild<QLineEdit*>(QStringLiteral("PathEdit"))},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.target, nullptr);
        // The pad is reset before each drop, so its text afterwards proves that the file was
        // loaded into it.
        Form->mmoClipboard->SetText(u"before");
        ASSERT_TRUE(DropOn(c.target, otherFile));
        EXPECT_EQ(Form->mmoClipboard->Text(), u"other file");
    }
    // The targets themselves keep their text: the list unchanged, the separator still empty and
    // the backup path without a file address in it.
    EXPECT_EQ(Form->mmoCategories->Text(), categories);
    EXPECT_EQ(Form->mmoSeparator->Text(), u"");
    EXPECT_EQ(Form->PathBackup->Path().find(u"file:"), std::u16string::npos);

    // Text dragged in, and addresses that are not local files, stay the pad's own text drops.
    struct TextCase {
        const char* name;
        QList<QUrl> urls;
        QString text;
    };
    const TextCase texts[] = {
        {"plain text", {}, QStringLiteral("dragged words")},
        {"web address",
         {QUrl(QStringLiteral("https://example.org/a.txt"))},
         QStringLiteral("https://example.org/a.txt")},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty pad, so the text left afterwards is exactly what the drop
        // inserted.
        Form->mmoClipboard->SetText(u"");
        QMimeData mime;
        // The plain text case has no addresses at all; a web address is a URL, but not a local
        // file, so it must land as text.
        if (!c.urls.isEmpty())
            mime.setUrls(c.urls);
        mime.setText(c.text);
        // Whether the drop was accepted is not asserted; only the pad's text is checked.
        DropOn(Form->mmoClipboard->viewport(), mime);
        EXPECT_EQ(Form->mmoClipboard->Text(), c.text.toStdU16String());
    }
    EXPECT_TRUE(Frame.Errors.empty());
}

TEST_F(MainFormWindowTest, NoTextNamesWindowsAndTheSystemSwitchesKeepTheirNames) {
    Start();
    // The visible caption is checked together with the object name, which is also the key the
    // setting is stored under.
    EXPECT_EQ(Form->chkAutoStartUp->text(), QStringLiteral("Start at login"));
    EXPECT_EQ(Form->chkAutoStartUp->objectName(), QStringLiteral("chkAutoStartUp"));
    auto* locate = Form->PathBackup->findChild<QPushButton*>(QStringLiteral("ButtonExplore"));
    ASSERT_NE(locate, nullptr);
    EXPECT_EQ(locate->toolTip(), QStringLiteral("Locate this file in the file manager"));
    // Every child widget is searched in its tooltip, status tip and, for buttons, labels and group
    // boxes, its visible text.
    for (QWidget* control : Form->findChildren<QWidget*>()) {
        QString text = control->toolTip() + control->statusTip();
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            text += button->text();
        if (auto* label = qobject_cast<QLabel*>(control))
            text += label->text();
        if (auto* box = qobject_cast<QGroupBox*>(control))
            text += box->title();
        EXPECT_FALSE(text.contains(QStringLiteral("Windows")))
            << control->objectName().toStdString() << ": " << text.toStdString();
    }
}

TEST_F(MainFormWindowTest, StartAtLoginWritesAndRemovesTheAutostartEntry) {
    Start();
    // The entry is named after the running executable's base name inside the test home's autostart
    // folder.
    const std::string entry =
        Path("home/.config/autostart/" +
             QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString() +
             ".desktop");
    ASSERT_FALSE(Exists(entry));
    Form->chkAutoStartUp->click();
    ASSERT_TRUE(Exists(entry));
    // The Exec line holds the executable's full path in quotes.
    EXPECT_NE(ReadBytes(entry).find("Exec=\"" +
                                    QCoreApplication::applicationFilePath().toStdString() + "\""),
              std::string::npos);
    // The session's list of programs started at login shows the product's name and icon.
    EXPECT_NE(ReadBytes(entry).find("\nName=Snipcase\n"), std::string::npos) << ReadBytes(entry);
    EXPECT_NE(ReadBytes(entry).find("\nIcon=snipcase\n"), std::string::npos) << ReadBytes(entry);
    // Kept from run to run: the next start finds the box ticked and the entry in place.
    CloseForm();
    RestartCore();
    StartForm();
    // After a restart the box is ticked again, and the entry is still in place; unticking removes
    // it.
    EXPECT_TRUE(Form->chkAutoStartUp->isChecked());
    EXPECT_TRUE(Exists(entry));
    Form->chkAutoStartUp->click();
    EXPECT_FALSE(Exists(entry));
    EXPECT_TRUE(Frame.Errors.empty());

    // An autostart folder that cannot be made is reported, not passed over.
    std::filesystem::remove_all(Path("home/.config/autostart"));
    // A plain file where the autostart folder should be makes creating the folder fail.
    WriteBytes(Path("home/.config/autostart"), "a file in the way");
    Form->chkAutoStartUp->click();
    // The failure is logged as a warning naming the folder, not passed over in silence.
    ASSERT_FALSE(LogLines(WrenCore::lvWarnings).empty());
    EXPECT_EQ(LogLines(WrenCore::lvWarnings).back(),
              u"Could not write the login autostart entry in " + UPath("home/.config/autostart/"));
}

TEST_F(MainFormWindowTest, TheDesktopShortcutIsMadeOnlyWhenAskedAndSaysWhere) {
    // Opening the program must not create a desktop folder.
    Start(); // the first run puts nothing on the desktop
    EXPECT_FALSE(Exists(Path("home/Desktop")));
    // The desktop folder comes from XDG_DESKTOP_DIR with $HOME expanded, so the launcher is
    // expected in the folder named there, not in "Desktop".
    WriteBytes(Path("home/.config/user-dirs.dirs"),
               "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    Form->btnDesktopShortcut->click();
    const std::string launcher = Path("home/Schreibtisch/snipcase.desktop");
    ASSERT_TRUE(Exists(launcher));
    const std::string text = ReadBytes(launcher);
    // rfind with a start position of 0 only matches at the beginning, so this checks that the file
    // starts with the group header.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(
        text.find("\nExec=\"" + QCoreApplication::applicationFilePath().toStdString() + "\"\n"),
        std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(launcher.c_str(), &info), 0);
    // Permission bits 0755 leave the launcher executable, with write access for the owner only.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    ASSERT_FALSE(Boxes.Shown.empty());
    // The message box tells the user where the launcher was written by giving its full path.
    EXPECT_NE(Boxes.Last().Text.find(WrenCore::Utf8ToUtf16(launcher)), std::u16string::npos);
    EXPECT_TRUE(Frame.Errors.empty());

    // A desktop folder that cannot be made is an error the user sees.
    WriteBytes(Path("home/blocked"), "a file");
    // The desktop folder named here lies below a regular file, so it cannot be created.
    WriteBytes(Path("home/.config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/blocked/Desktop\"\n");
    Form->btnDesktopShortcut->click();
    ASSERT_EQ(Frame.Errors.size(), 1u);
    // The error reported names the folder that could not be made.
    EXPECT_NE(Frame.Errors[0].find(u"blocked/Desktop"), std::u16string::npos);
}

} // namespace
