// The recall popup over the main window: its global key, the lines it offers from the pad and
// from the other categories' files, and the copy it makes, which is the program's own.
#include "CommandLine.h"
#include "InstanceCommands.h"
#include "RecallPopup.h"
#include "WrenCore.AppData.h"
#include "WrenCore.Encoding.h"
#include "WrenVcl.Visual.CheckBox.h"
#include "WrenVcl.Visual.Memo.h"
#include "support_MainFormTest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace {

using Snipcase::TRecallModel;
using Snipcase::TRecallPopup;

constexpr unsigned RecallModifiers = WrenPlatform::MOD_CONTROL | WrenPlatform::MOD_SHIFT;

class MainFormRecallTest : public WrenTest::MainFormTest {
protected:
    // Starts with three captures, each followed by the separator, and a line typed after them
    // that is not saved yet.
    void Start() {
        // Copied before the form starts, so the start captures it as the oldest line; that is why
        // "first" comes last in the newest-first lists below.
        Clipboard.CopyText(u"first");
        StartForm();
        // The separator is set after the start, so the "~~" lines land between the later captures;
        // those are the lines the popup must leave out.
        Form->mmoSeparator->SetText(u"\r\n~~");
        Copy(u"Apple pie");
        Copy(u"banana");
        // The pad is set directly, so nothing saves it; the trailing break leaves a blank last
        // line, which the popup also omits.
        Form->mmoClipboard->SetText(Form->mmoClipboard->Text() + u"\r\ntyped APPLE tart\r\n");
    }

    // ASSERT_* cannot be used in a function that returns a value, so a hotkey that does not fire
    // is only reported here, and the caller gets whatever popup pointer the form holds.
    TRecallPopup* PressRecallKey() {
        EXPECT_TRUE(HotKeys.Press(RecallModifiers, WrenPlatform::VK_F9));
        // Delivers only the form's posted hotkey events, at once, so the popup exists and is shown
        // by the time this returns.
        QCoreApplication::sendPostedEvents(Form, WrenPlatform::THotKeyEvent::EventType());
        return Form->RecallPopup();
    }

    // Lets the search of the other categories finish.
    static void WaitForSearch(TRecallPopup* Popup) {
        // Waits up to 20 s, handling events for at most 50 ms per round; the assertion then fails
        // the test if the search is still running, and returns from this helper only.
        QElapsedTimer clock;
        clock.start();
        while (Popup->Searching() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_FALSE(Popup->Searching());
    }

    // Reads each row of the popup's model under one role, so the same helper checks the displayed
    // text, the tooltips, the category names and the accessible text.
    static QStringList Shown(TRecallPopup* Popup, int Role = Qt::DisplayRole) {
        QStringList lines;
        TRecallModel& model = Popup->Model();
        for (int row = 0; row < model.rowCount(); ++row)
            lines << model.data(model.index(row), Role).toString();
        return lines;
    }
};

TEST_F(MainFormRecallTest, TheKeyListsThePadsLinesNewestFirstAndTypingFilters) {
    Start();
    EXPECT_EQ(HotKeys.Description(static_cast<int>(Form->HotRecallID())),
              u"Recall a collected line");
    TRecallPopup* popup = PressRecallKey();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    // Neither the separator lines nor the blank line; the edit not yet saved is there.
    EXPECT_EQ(Shown(popup), QStringList({"typed APPLE tart", "banana", "Apple pie", "first"}));
    // The newest line is selected on opening, so Enter right away would copy it.
    EXPECT_EQ(popup->lstRecall->currentIndex().row(), 0);

    // Matching ignores case: "aPPle" finds both "APPLE" and "Apple".
    QTest::keyClicks(popup->edtRecall, "aPPle");
    EXPECT_EQ(Shown(popup), QStringList({"typed APPLE tart", "Apple pie"}));
    // "typed " is 6 characters long, so the match in "typed APPLE tart" starts at 6; its length of
    // 5 is the length of the search text.
    EXPECT_EQ(popup->Model().data(popup->Model().index(0), TRecallModel::MatchStartRole).toInt(),
              6);
    EXPECT_EQ(popup->Model().data(popup->Model().index(0), TRecallModel::MatchLengthRole).toInt(),
              5);
    EXPECT_EQ(Shown(popup, Qt::ToolTipRole), Shown(popup)) << "the whole line as the tooltip";
    // "aPPlex" matches no line, which empties the list and shows the status text.
    QTest::keyClicks(popup->edtRecall, "x");
    EXPECT_TRUE(Shown(popup).isEmpty());
    EXPECT_TRUE(popup->lblRecallStatus->text().startsWith("No line found"));
    // Back to "aPPle" and its two rows, so the moves below run over rows 0 and 1.
    QTest::keyClick(popup->edtRecall, Qt::Key_Backspace);

    // Down, then Up and Page Down, which stop at the ends.
    QTest::keyClick(popup->edtRecall, Qt::Key_Down);
    EXPECT_EQ(popup->lstRecall->currentIndex().row(), 1);
    QTest::keyClick(popup->edtRecall, Qt::Key_Up);
    // The second Up is already at row 0 and has no effect.
    QTest::keyClick(popup->edtRecall, Qt::Key_Up);
    EXPECT_EQ(popup->lstRecall->currentIndex().row(), 0);
    // With only two rows, Page Down stops on the last one, row 1.
    QTest::keyClick(popup->edtRecall, Qt::Key_PageDown);
    EXPECT_EQ(popup->lstRecall->currentIndex().row(), 1);

    // Escape closes; the key opens it afresh, the search field empty.
    QTest::keyClick(popup->edtRecall, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    // The result is not kept: the same popup object is reused, which is why the old pointer is
    // checked again.
    PressRecallKey();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->edtRecall->text().isEmpty());
    // An empty search field shows all four lines again.
    EXPECT_EQ(Shown(popup).size(), 4);
}

// The copy is the program's own, as the tray's copy of the pad: no capture, no beep, and the
// backup gets it as it gets every clipboard text.
TEST_F(MainFormRecallTest, EnterCopiesTheLineWithoutCapturingItOrBeeping) {
    Start();
    // Backup on, so each copy made from the popup can be found in the backup file at the end of
    // the loop.
    Form->chkBackup->setChecked(true);
    const std::u16string pad = Form->mmoClipboard->Text();
    const int captures = Form->TotalCollectedItems();
    // Both states are covered because the capture and the warning beep depend on monitoring; the
    // loop ends with monitoring off.
    for (bool monitoring : {true, false}) {
        SCOPED_TRACE(monitoring ? "monitoring" : "not monitoring");
        // Toggles only when the state differs, so each pass starts in the state it names.
        if (Form->Monitoring() != monitoring)
            Form->actToggleMonitor->trigger();
        // The warning is on, so a beep would show if the popup's copy were taken for a foreign
        // one.
        ASSERT_TRUE(Form->chkMonitorWarn->isChecked());
        Tones.Events.clear();
        TRecallPopup* popup = PressRecallKey();
        // Each search leaves a single row, so Return copies exactly that line.
        QTest::keyClicks(popup->edtRecall, monitoring ? "pie" : "ban");
        QTest::keyClick(popup->edtRecall, Qt::Key_Return);
        EXPECT_FALSE(popup->isVisible());
        const std::u16string line = monitoring ? u"Apple pie" : u"banana";
        EXPECT_EQ(Clipboard.ReadText({}), line);
        // Lets the form see the clipboard change, so the checks below prove that the change was
        // ignored rather than not yet delivered.
        DeliverClipboardEvents();
        EXPECT_EQ(Form->mmoClipboard->Text(), pad);
        EXPECT_EQ(Form->TotalCollectedItems(), captures);
        EXPECT_TRUE(Tones.Events.empty());
        // In the backup, each text follows a CR LF, so the search includes it.
        EXPECT_NE(ReadBytes(CategoryPath(" ClipboardItems backup.temp"))
                      .find("\r\n" + WrenCore::Utf16ToUtf8(line)),
                  std::string::npos);
    }
    // The mark is used up: the same text copied by another program afterwards is heard of.
    Copy(u"banana");
    // The last pass left monitoring off, so a foreign copy of the same text gives the warning
    // beep.
    EXPECT_FALSE(Tones.Events.empty()) << "the warning beep while not monitoring";
}

TEST_F(MainFormRecallTest, TabSearchesEveryCategoryAndNamesIt) {
    Start();
    // The file starts with a UTF-8 BOM; neither the BOM nor the "---" line shows in any row, and
    // the later line comes first.
    WriteBytes(CategoryPath("etc.txt"), "\xEF\xBB\xBF"
                                        "older in etc\r\n---\r\nonly in etc\r\n");
    TRecallPopup* popup = PressRecallKey();
    // Upper case here also shows that the case-insensitive match holds across files.
    QTest::keyClicks(popup->edtRecall, "IN ETC");
    EXPECT_TRUE(Shown(popup).isEmpty()) << "the selected category alone first";
    // Tab ticks the all-categories box, and the search of the other files runs in the background.
    QTest::keyClick(popup->edtRecall, Qt::Key_Tab);
    EXPECT_TRUE(popup->chkRecallAll->isChecked());
    WaitForSearch(popup);
    EXPECT_EQ(Shown(popup), QStringList({"only in etc", "older in etc"}));
    // The category is the file name without ".txt".
    EXPECT_EQ(Shown(popup, TRecallModel::CategoryRole), QStringList({"etc", "etc"}));
    // The accessible text joins the line and its category with ", ".
    EXPECT_EQ(Shown(popup, Qt::AccessibleTextRole).front(), "only in etc, etc");

    // Every category: the pad's lines first, then the other files' lines.
    popup->edtRecall->clear();
    // Clearing the field starts the search again, so it must finish before the rows are read.
    WaitForSearch(popup);
    const QStringList all = Shown(popup);
    // Other category files may add lines, so only the first four and the presence of the etc line
    // are checked.
    ASSERT_GE(all.size(), 6);
    EXPECT_EQ(all.mid(0, 4), QStringList({"typed APPLE tart", "banana", "Apple pie", "first"}));
    EXPECT_TRUE(all.contains("only in etc"));

    QTest::keyClick(popup->edtRecall, Qt::Key_Tab);
    EXPECT_FALSE(popup->AllCategories());
    // Tab again unticks the box, and only the pad's four lines remain.
    EXPECT_EQ(Shown(popup).size(), 4);
}

TEST_F(MainFormRecallTest, AnotherStartWithRecallOpensThePopupAndTheKeyFollowsItsField) {
    Start();
    // The recall command alone opens the popup, without the key.
    EXPECT_TRUE(Snipcase::RunInstanceCommand(*Form, Snipcase::CommandRecall));
    ASSERT_NE(Form->RecallPopup(), nullptr);
    EXPECT_TRUE(Form->RecallPopup()->isVisible());
    Form->RecallPopup()->close();

    // Changing the field grabs the new key at once and releases Ctrl+Shift+F9.
    Form->hotRecall->SetHotKey(WrenVcl::scAlt | 'R');
    EXPECT_TRUE(HotKeys.Grabbed.contains({WrenPlatform::MOD_ALT, static_cast<unsigned>('R')}));
    EXPECT_FALSE(HotKeys.Grabbed.contains({RecallModifiers, WrenPlatform::VK_F9}));
    // Two grabs: Alt+R and one other key of the form's own.
    EXPECT_EQ(HotKeys.Grabbed.size(), 2u);
    CloseForm();
    // Closing the form releases every grab.
    EXPECT_TRUE(HotKeys.Grabbed.empty());
    // The ini file stores the key as the number scAlt | 'R'.
    const std::string ini = ReadBytes(WrenCore::Utf16ToUtf8(WrenCore::TAppDataCore::IniFile()));
    EXPECT_NE(ini.find("hotRecall=" + std::to_string(WrenVcl::scAlt | 'R')), std::string::npos)
        << ini;
}

} // namespace

// The popup takes its colours from the application's palette, light or dark. With
// SNIPCASE_SCREENSHOT_DIR set, the test leaves a picture of each for the README.
TEST_F(MainFormRecallTest, ThePopupFollowsThePalette) {
    Start();
    // Gives the all-categories search in the dark pass a line that contains "a".
    WriteBytes(CategoryPath("etc.txt"), "an older line in etc\r\n");
    // Kept so that the light pass and the end of the test use the palette the test started with.
    const QPalette original = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(38, 110, 200));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    const QByteArray folder = qgetenv("SNIPCASE_SCREENSHOT_DIR");
    // Each pass sets its palette before the popup opens; ThePopup must take its colours from it.
    for (const auto& [name, palette] : {std::pair<const char*, QPalette>{"light", original},
                                        std::pair<const char*, QPalette>{"dark", dark}}) {
        QApplication::setPalette(palette);
        TRecallPopup* popup = PressRecallKey();
        QTest::keyClicks(popup->edtRecall, "a");
        // Only the dark pass ticks all categories, so its picture includes the line from etc.
        if (std::string(name) == "dark") {
            QTest::keyClick(popup->edtRecall, Qt::Key_Tab);
            WaitForSearch(popup);
        }
        // Lets palette and layout changes settle before the popup is grabbed.
        QCoreApplication::processEvents();
        EXPECT_EQ(popup->lstRecall->palette().color(QPalette::Base), palette.color(QPalette::Base))
            << name;
        EXPECT_EQ(popup->palette().color(QPalette::Window), palette.color(QPalette::Window))
            << name;
        const QImage picture = popup->grab().toImage();
        // A point 4 px inside the list's bottom-left corner shows the list's background, which
        // must be the palette's Base colour.
        EXPECT_EQ(picture.pixelColor(popup->lstRecall->geometry().bottomLeft() + QPoint(4, -4)),
                  palette.color(QPalette::Base))
            << name;
        // The pictures are saved only when the variable names a folder.
        if (!folder.isEmpty())
            picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/recall-") +
                         QLatin1String(name) + QStringLiteral(".png"));
        popup->close();
    }
    // Puts back the starting palette so that later tests are not affected.
    QApplication::setPalette(original);
}
