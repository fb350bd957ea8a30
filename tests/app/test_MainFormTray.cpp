// The tray icon's menu: its items, the monitor item's check mark, copying and clearing the pad,
// showing the window and exiting.
#include "CoolTrayIcon.h"
#include "UKITScan.h"
#include "WrenVcl.Visual.Memo.h"
#include "support_MainFormTest.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MainFormTrayTest : public WrenTest::MainFormTest {
protected:
    void Start() {
        Clipboard.CopyText(u"first");
        StartForm();
    }
};

TEST_F(MainFormTrayTest, TheMenuHoldsItsItemsInOrder) {
    Start();
    QMenu* menu = Form->TrayIcon->PopupMenu();
    ASSERT_NE(menu, nullptr);
    QStringList names, captions;
    for (QAction* item : menu->actions()) {
        names << item->objectName();
        captions << item->text();
    }
    EXPECT_EQ(names,
              QStringList({"mnuShow", "mnuTrayMonitor", "mnuCopy", "mnuClear", "N3", "mnuExit"}));
    EXPECT_EQ(captions, QStringList({"Show window", "Monitor clipboard", "Copy collected text",
                                     "Clear collected text", "", "Exit"}));
    EXPECT_TRUE(menu->actions()[4]->isSeparator());
}

TEST_F(MainFormTrayTest, TheMonitorItemIsCheckedWhileMonitoring) {
    Start();
    ASSERT_TRUE(Form->Monitoring());
    EXPECT_TRUE(Form->mnuTrayMonitor->isChecked());
    Form->actToggleMonitor->trigger();
    EXPECT_FALSE(Form->mnuTrayMonitor->isChecked());
    Form->mnuTrayMonitor->trigger();
    EXPECT_TRUE(Form->Monitoring());
    EXPECT_TRUE(Form->mnuTrayMonitor->isChecked());
    Form->mnuTrayMonitor->trigger();
    EXPECT_FALSE(Form->Monitoring());
    EXPECT_FALSE(Form->mnuTrayMonitor->isChecked());
}

TEST_F(MainFormTrayTest, CopyingThePadIsNotCapturedBackIntoIt) {
    Start();
    Copy(u"second");
    const std::u16string pad = Form->mmoClipboard->Text();
    ASSERT_EQ(pad, u"first\r\nsecond\r\n");

    Form->mnuCopy->trigger();
    EXPECT_EQ(Clipboard.ReadText({}), pad);
    DeliverClipboardEvents();
    EXPECT_EQ(Form->mmoClipboard->Text(), pad) << "the pad's own copy is not appended to it";
    EXPECT_EQ(Form->TotalCollectedItems(), 2);

    // Only that one copy: the same text copied again by another program is captured (as a
    // duplicate it is then ignored by the duplicate rule, so a new text shows it best).
    Copy(u"third");
    EXPECT_EQ(Form->mmoClipboard->Text(), u"first\r\nsecond\r\nthird\r\n");
}

TEST_F(MainFormTrayTest, ClearingAsksFirstOnlyWhenThePadHoldsEditsOfItsOwn) {
    Start();
    Copy(u"second");
    ASSERT_FALSE(Form->PadHasOwnEdits());

    // Typed text is nowhere else: the question comes first, and No keeps it.
    Form->mmoClipboard->setFocus();
    Form->mmoClipboard->MoveCaretToChar(0);
    QTest::keyClicks(Form->mmoClipboard, "typed ");
    ASSERT_TRUE(Form->PadHasOwnEdits());
    const std::u16string edited = Form->mmoClipboard->Text();
    Boxes.SetNextAnswer(WrenPlatform::IDNO);
    Form->mnuClear->trigger();
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Form->mmoClipboard->Text(), edited);

    Boxes.SetNextAnswer(WrenPlatform::IDYES);
    Form->mnuClear->trigger();
    EXPECT_EQ(Boxes.Shown.size(), 2u);
    EXPECT_EQ(Form->mmoClipboard->Text(), u"");

    // A pad of captures alone (all saved in the category file) is cleared without a question.
    Form->actSave->trigger();
    Copy(u"third");
    ASSERT_FALSE(Form->PadHasOwnEdits());
    Form->mnuClear->trigger();
    EXPECT_EQ(Boxes.Shown.size(), 2u);
    EXPECT_EQ(Form->mmoClipboard->Text(), u"");
}

TEST_F(MainFormTrayTest, ShowBringsTheWindowBackAndExitEndsIt) {
    Start();
    Form->TrayIcon->SystemTrayAvailable = [] { return true; };
    Form->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_FALSE(Form->isVisible());
    Form->mnuShow->trigger();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->isMinimized());

    Form->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_FALSE(Form->isVisible());
    Form->mnuExit->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form.isNull()) << "exit from the tray closes the hidden window";
    EXPECT_EQ(ReadCategory("Main category.txt"), "first\r\n");
}

} // namespace
