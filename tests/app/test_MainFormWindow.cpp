// Window-level behaviour: the date option and global duplicates, opacity, hints, the tray,
// closing twice, dropping files.
#include "CoolTrayIcon.h"
#include "HintSystem.h"
#include "WrenVcl.Visual.CheckBox.h"
#include "WrenVcl.Visual.Memo.h"
#include "WrenVcl.Visual.MemoFindBar.h"
#include "WrenVcl.Visual.RadioButton.h"
#include "support_MainFormTest.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

using WrenTest::Q;

class MainFormWindowTest : public WrenTest::MainFormTest {
protected:
    void Start() {
        Clipboard.CopyText(u"first");
        StartForm();
    }
    void Minimize() {
        Form->showMinimized();
        QCoreApplication::processEvents();
    }
    void Hover(QWidget* control) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(control, &enter);
    }
};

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
    WriteBytes(WrenCore::Utf16ToUtf8(WrenCore::TAppDataCore::IniFile()),
               "[MainForm]\r\nchkDate=1\r\nchkWeakDupe=0\r\n");
    RestartCore();
    StartForm();
    EXPECT_TRUE(Form->chkDate->isChecked());
    EXPECT_TRUE(Form->chkWeakDupe->isChecked());
}

TEST_F(MainFormWindowTest, TheSettingsFileKeepsTheStatesOfSettingsNotTexts) {
    Start();
    CloseForm();
    std::set<std::string> keys;
    std::istringstream ini(IniText());
    bool inForm = false;
    for (std::string line; std::getline(ini, line);) {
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
                                            "mnuCopy",
                                            "mnuClear",
                                            "N3",
                                            "mnuExit",
                                            "actToggleMonitor",
                                            "actSaveAs",
                                            "actSave",
                                            "actClearText",
                                            "actSortLines"};
    EXPECT_EQ(keys, expected);
}

TEST_F(MainFormWindowTest, OpacityBlendsBelow255) {
    Start();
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
    Hover(Form->chkTrim);
    EXPECT_EQ(Form->StatusText(), u"Trim empty spaces at the ends of the collected text.");
    // A control without a hint of its own shows the hint around it.
    Hover(Form->spnHideHint);
    EXPECT_EQ(Q(Form->StatusText()), Form->lblHintHide->toolTip());
    EXPECT_TRUE(Form->ApplicationEvents->ShowHints());

    Form->radHintsOff->setChecked(true);
    Hover(Form->chkDate);
    EXPECT_EQ(Q(Form->StatusText()), Form->lblHintHide->toolTip()) << "the status line stays";
    EXPECT_FALSE(Form->ApplicationEvents->ShowHints());

    Form->radHintsTooltips->setChecked(true);
    Hover(Form->chkTrim);
    EXPECT_TRUE(Form->ApplicationEvents->ShowHints());
    EXPECT_EQ(Q(Form->StatusText()), Form->lblHintHide->toolTip());

    Form->spnHideHint->setValue(900);
    EXPECT_EQ(Form->ApplicationEvents->HideTimeout(), 900);
}

TEST_F(MainFormWindowTest, MinimizingGoesToTheTrayOnlyWhenThereIsOne) {
    Start();
    Form->TrayIcon->SystemTrayAvailable = [] { return false; };
    Minimize();
    EXPECT_TRUE(Form->isVisible()) << "without a notification area the window stays reachable";
    EXPECT_FALSE(Form->TrayIcon->IconVisible());

    Form->showNormal();
    Form->TrayIcon->SystemTrayAvailable = [] { return true; };
    Minimize();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Form->TrayIcon->IconVisible());
    Form->TrayIconClick(Form->TrayIcon);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->isMinimized());
    EXPECT_FALSE(Form->TrayIcon->IconVisible());

    Form->chkTrayIcon->setChecked(false);
    Minimize();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->TrayIcon->IconVisible());
}

TEST_F(MainFormWindowTest, TheTrayIconCyclesOnlyWhileMonitoring) {
    Start();
    EXPECT_TRUE(Form->TrayIcon->CycleIcons());
    EXPECT_EQ(Form->TrayIcon->CycleInterval(), 120);
    Form->actToggleMonitor->trigger();
    EXPECT_FALSE(Form->TrayIcon->CycleIcons());
    const int shown = Form->TrayIcon->IconIndex();
    QTest::qWait(300);
    EXPECT_EQ(Form->TrayIcon->IconIndex(), shown);
    Form->actToggleMonitor->trigger();
    EXPECT_TRUE(Form->TrayIcon->CycleIcons());
    EXPECT_EQ(Form->TrayIcon->IconIndex(), 0);
}

TEST_F(MainFormWindowTest, ShortcutsReachTheirCommandsWhileThePadHasTheFocus) {
    Start();
    Form->PageControl->setCurrentWidget(Form->tabMain);
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
    Form->mmoClipboard->setFocus();
    ASSERT_TRUE(Form->Monitoring());

    Form->mmoClipboard->SetText(u"one two");
    Form->mmoClipboard->moveCursor(QTextCursor::Start);
    QTest::keyClick(Form->mmoClipboard, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Form->mmoClipboard->Text(), u"one two") << "Ctrl+Del clears the clipboard, not words";
    EXPECT_EQ(Clipboard.Empties, 1);
    QTest::keyClick(Form->mmoClipboard, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(Form->mmoClipboard->Text(), u"");
    QTest::keyClick(Form->mmoClipboard, Qt::Key_F9);
    EXPECT_FALSE(Form->Monitoring());
    QTest::keyClick(Form->mmoClipboard, Qt::Key_F1);
    ASSERT_EQ(Desktop.Calls.size(), 1u);
    const auto homePage = Desktop.Calls[0];
    EXPECT_EQ(homePage.Request, WrenPlatform::TFakeDesktopShell::TRequest::OpenUrl);
    // Every Help item opens the same home page.
    Form->mnuProgramPage->trigger();
    Form->mnuCompanyPage->trigger();
    EXPECT_EQ(Desktop.Calls, std::vector(3, homePage));

    Form->mnuExit2->trigger();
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
    QTest::keyClick(Form->mmoClipboard, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Form->pnlFind->isVisible());
    EXPECT_LT(Form->pnlFind->geometry().bottom(), Form->mmoClipboard->geometry().top());
    QTest::keyClicks(Form->pnlFind->Field(), "BETA");
    QTest::keyClick(Form->pnlFind->Field(), Qt::Key_Return);
    EXPECT_EQ(Form->mmoClipboard->SelText(), u"beta");
    EXPECT_TRUE(Form->Monitoring()) << "Enter in the find field must not press the monitor button";
    QTest::keyClick(Form->pnlFind->Field(), Qt::Key_Escape);
    EXPECT_FALSE(Form->pnlFind->isVisible());
    EXPECT_TRUE(Form->mmoClipboard->hasFocus());
}

TEST_F(MainFormWindowTest, TheWindowKeepsTheDesktopsFontAndCutsNoCaption) {
    Start();
    Form->PageControl->setCurrentWidget(Form->tabMain);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->font().family(), QApplication::font().family());
    EXPECT_EQ(Form->font().pointSize(), QApplication::font().pointSize());
    EXPECT_TRUE(QFontInfo(Form->mmoClipboard->font()).fixedPitch())
        << "the pad falls back to a fixed-width font: "
        << QFontInfo(Form->mmoClipboard->font()).family().toStdString();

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
            if (above)
                EXPECT_GT(button->y(), above->geometry().bottom()) << when;
            above = button;
        }
    };
    ASSERT_TRUE(Form->Monitoring());
    ASSERT_EQ(Form->btnMonitor->text(), "Stop monitoring");
    expectCaptionsFit("monitoring");
    Form->actToggleMonitor->trigger();
    ASSERT_EQ(Form->btnMonitor->text(), "Monitor clipboard");
    expectCaptionsFit("stopped");
    // A desktop with large letters.
    QFont large = Form->font();
    large.setPointSize(large.pointSize() * 2);
    Form->setFont(large);
    QCoreApplication::processEvents();
    expectCaptionsFit("large font");
}

TEST_F(MainFormWindowTest, TheTestControlsShowOnlyToBetaTesters) {
    Start();
    EXPECT_TRUE(Form->btnCrashTest->isHidden());
    EXPECT_TRUE(Form->mmoTestBT->isHidden());
    CloseForm();

    WriteBytes(AppFolder() + "betatester", "");
    StartForm();
    EXPECT_FALSE(Form->btnCrashTest->isHidden());
    EXPECT_FALSE(Form->mmoTestBT->isHidden());
    // CrashMe reports its error through the top-level handler and the program goes on.
    Form->btnCrashTest->click();
    EXPECT_EQ(Frame.Errors.size(), 1u);
    EXPECT_FALSE(Form.isNull());
}

TEST_F(MainFormWindowTest, ClosingTwiceSavesOnce) {
    Start();
    Form->mmoClipboard->SetText(u"pad");
    Form->mmoSeparator->SetText(u"--");
    ASSERT_TRUE(Form->CloseQuery());
    EXPECT_EQ(ReadCategory("Main category.txt"), "pad");
    const std::string separator = Path("home/.config/Wren Snipcase/Separator.data");
    EXPECT_EQ(ReadBytes(separator), "--");
    EXPECT_EQ(Clipboard.HandlerCount(), 0u) << "the listener is gone";

    Form->mmoClipboard->SetText(u"changed");
    Form->mmoSeparator->SetText(u"changed");
    CloseForm();
    EXPECT_EQ(ReadCategory("Main category.txt"), "pad");
    EXPECT_EQ(ReadBytes(separator), "--");
    EXPECT_TRUE(Frame.Errors.empty());
}

TEST_F(MainFormWindowTest, AFailingStartUpStepEndsStartUpButAFailedExitSaveReleasesTheRest) {
    // A list "file" that cannot be read stops the start-up before the listener and monitoring.
    MakeFolder(CategoryPath("Categories.list"));
    Start();
    EXPECT_EQ(Frame.Errors.size(), 1u);
    EXPECT_EQ(Clipboard.HandlerCount(), 0u);
    EXPECT_FALSE(Form->Monitoring());
    EXPECT_TRUE(Form->CategoryButtons().empty());

    // Without a category the exit save fails; the separator is still written, so the failure
    // costs no more than the pad. The failed close leaves the window open; the next close does
    // not try again.
    Form->mmoSeparator->SetText(u"--");
    Form->close();
    ASSERT_EQ(Frame.Errors.size(), 2u);
    EXPECT_NE(Frame.Errors[1].find(u"No category selected!"), std::u16string::npos);
    CloseForm();
    EXPECT_EQ(Frame.Errors.size(), 2u);
    EXPECT_TRUE(Exists(Path("home/.config/Wren Snipcase/Separator.data")));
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
    ASSERT_TRUE(enter.isAccepted()) << Form->acceptDrops();
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form, &drop);

    EXPECT_EQ(Form->mmoClipboard->Text(), u"B2");
    EXPECT_EQ(Form->windowTitle(), QString::fromStdString(Path("drop/b.txt")));
    Copy(u"new");
    EXPECT_EQ(ReadCategory("Main category.txt"), "B2\r\nnew");

    // A file that is gone leaves the pad alone; its path still shows.
    const std::string gone = Path("drop/gone.txt");
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(gone))});
    QDragEnterEvent enterGone(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
    QCoreApplication::sendEvent(Form, &enterGone);
    QDropEvent dropGone(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form, &dropGone);
    EXPECT_EQ(Form->mmoClipboard->Text(), u"B2\r\nnew");
    EXPECT_EQ(Form->windowTitle(), QString::fromStdString(gone));
    EXPECT_TRUE(Frame.Errors.empty());
}

} // namespace
