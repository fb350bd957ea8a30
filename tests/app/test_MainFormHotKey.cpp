// The window's global hot key where the desktop binds it and answers later (the desktop portal on
// Wayland): what it is told the key is for, and what it shows and logs for the answer.
#include "WrenCore.LogTypes.h"
#include "support_MainFormTest.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using WrenPlatform::RHotKeyReach;

class MainFormHotKeyTest : public WrenTest::MainFormTest {
protected:
    // The note label is visible only after the desktop has answered that the keys are not granted.
    bool NoteShown() const { return !Form->lblHotKeyWayland->isHidden(); }
    // Returns the latest info line, or an empty string when there is none, so the comparisons
    // never read from an empty vector.
    std::u16string LastInfo() const {
        const auto lines = LogLines(WrenCore::lvInfos);
        return lines.empty() ? std::u16string() : lines.back();
    }
};

TEST_F(MainFormHotKeyTest, TheDesktopsAnswerShowsOrHidesTheNoteAndIsLoggedOnce) {
    StartForm();
    // Description is the text the fake hot-key backend was given for the monitoring key's id.
    EXPECT_EQ(HotKeys.Description(static_cast<int>(Form->HotMonitorID())), u"Monitor clipboard");
    EXPECT_FALSE(NoteShown()) << "no note before the desktop has answered";

    const std::size_t before = LogLines(WrenCore::lvInfos).size();
    // ReportReach delivers the desktop's later answer. A refusal shows the note and logs exactly
    // one info line naming both keys, the reason and the in-window alternatives.
    HotKeys.ReportReach({false, u"no desktop portal runs on the session bus"});
    EXPECT_TRUE(NoteShown());
    EXPECT_EQ(LogLines(WrenCore::lvInfos).size(), before + 1);
    EXPECT_EQ(LastInfo(),
              u"No global hot keys Ctrl+F9, Ctrl+Shift+F9: no desktop portal runs on the session "
              u"bus. F9 works inside the window; \"snipcase --recall\" opens the recall popup.");

    // A grant hides the note, and the desktop's own rendering of the key is quoted in parentheses.
    // With an empty rendering, as on the next answer, the parenthesis is dropped.
    HotKeys.ReportReach({true, u"Meta+Ctrl+F9"});
    EXPECT_FALSE(NoteShown());
    EXPECT_EQ(LastInfo(),
              u"Global hot keys Ctrl+F9, Ctrl+Shift+F9 granted by the desktop (it shows it as "
              u"Meta+Ctrl+F9).");
    HotKeys.ReportReach({true, u""});
    EXPECT_EQ(LastInfo(), u"Global hot keys Ctrl+F9, Ctrl+Shift+F9 granted by the desktop.");
}

TEST_F(MainFormHotKeyTest, AChangedKeyIsDescribedAndAnsweredLikeTheFirst) {
    StartForm();
    // Only the monitoring key changes. It is grabbed as Ctrl+Shift+K and named first in the
    // refusal line, while the recall key stays grabbed as Ctrl+Shift+F9.
    Form->hotMonitor->SetHotKey(WrenVcl::scCtrl | WrenVcl::scShift | 'K');
    EXPECT_TRUE(HotKeys.Grabbed.contains(
        {WrenPlatform::MOD_CONTROL | WrenPlatform::MOD_SHIFT, static_cast<unsigned>('K')}));
    // Beside it the recall key, which the change leaves as it is.
    EXPECT_EQ(HotKeys.Grabbed.size(), 2u);
    EXPECT_TRUE(HotKeys.Grabbed.contains({WrenPlatform::MOD_CONTROL | WrenPlatform::MOD_SHIFT,
                                          static_cast<unsigned>(WrenPlatform::VK_F9)}));
    EXPECT_EQ(HotKeys.Description(static_cast<int>(Form->HotMonitorID())), u"Monitor clipboard");
    HotKeys.ReportReach({false, u"the global shortcut was cancelled (by the user)"});
    EXPECT_TRUE(NoteShown());
    EXPECT_EQ(LastInfo(), u"No global hot keys Ctrl+Shift+K, Ctrl+Shift+F9: the global shortcut "
                          u"was cancelled (by the user). F9 works inside the window; \"snipcase "
                          u"--recall\" opens the recall popup.");
}

TEST_F(MainFormHotKeyTest, AnAnswerAfterTheExitReachesNoWindow) {
    StartForm();
    CloseForm();
    const std::size_t before = LogLines(WrenCore::lvInfos).size();
    // After CloseForm the answer finds no window, so the info log gains no line.
    HotKeys.ReportReach({false, u"the desktop portal left the session bus"});
    EXPECT_EQ(LogLines(WrenCore::lvInfos).size(), before);
}

} // namespace
