// Finding text in a memo: the search itself (case folding, wrapping) and the find bar.
#include "WrenVcl.Common.TextFind.h"
#include "WrenVcl.Visual.Memo.h"
#include "WrenVcl.Visual.MemoFindBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>

using namespace WrenVcl;

namespace {

constexpr std::size_t None = RTextMatch::None;

TEST(TextFinder, FoldsCaseAsQtDoesUnlessMatchCase) {
    struct RCase {
        std::u16string Text, Needle;
        bool MatchCase;
        std::size_t Expected;
    } cases[] = {
        {u"one Two three", u"two", false, 4},
        {u"one Two three", u"two", true, None},
        {u"one Two three", u"Two", true, 4},
        // Beyond ASCII: Greek final sigma folds as sigma, the Kelvin sign as k.
        {u"\u039F\u0394\u03A5\u03A3\u03A3\u0395\u03A5\u03A3",
         u"\u03BF\u03B4\u03C5\u03C3\u03C3\u03B5\u03C5\u03C2", false, 0},
        {u"12 \u212A", u"k", false, 3},
        {u"12 \u212A", u"K", true, None},
        // A character outside the BMP folds as a whole pair (Deseret capital and small long I).
        {u"x\U00010400y", u"\U00010428Y", false, 1},
        {u"x\U00010400y", u"\U00010428y", true, None},
        {u"abc", u"", false, None},
        {u"ab", u"abc", false, None},
    };
    for (const RCase& c : cases) {
        const TTextFinder finder(c.Needle, c.MatchCase);
        EXPECT_EQ(finder.Next(c.Text, 0).Start, c.Expected)
            << std::string(c.Needle.begin(), c.Needle.end());
    }
}

TEST(TextFinder, GoesRoundTheEndsAndSaysSo) {
    const std::u16string text = u"ab ab ab";
    const TTextFinder finder(u"AB", false);
    EXPECT_EQ(finder.Next(text, 0).Start, 0u);
    EXPECT_EQ(finder.Next(text, 1).Start, 3u);
    EXPECT_FALSE(finder.Next(text, 1).Wrapped);
    EXPECT_EQ(finder.Next(text, 7).Start, 0u) << "the last one's tail cannot hold another";
    EXPECT_TRUE(finder.Next(text, 7).Wrapped);
    EXPECT_EQ(finder.Next(text, 99).Start, 0u);

    EXPECT_EQ(finder.Previous(text, 6).Start, 3u);
    EXPECT_FALSE(finder.Previous(text, 6).Wrapped);
    EXPECT_EQ(finder.Previous(text, 0).Start, 6u);
    EXPECT_TRUE(finder.Previous(text, 0).Wrapped);

    // The only match, the one selected: both directions come back to it.
    const std::u16string single = u"..xy..";
    const TTextFinder xy(u"xy", true);
    EXPECT_EQ(xy.Next(single, 4).Start, 2u);
    EXPECT_TRUE(xy.Next(single, 4).Wrapped);
    EXPECT_EQ(xy.Previous(single, 2).Start, 2u);
    EXPECT_TRUE(xy.Previous(single, 2).Wrapped);
    EXPECT_FALSE(TTextFinder(u"z", false).Next(single, 3).Found());
    EXPECT_FALSE(TTextFinder(u"z", false).Previous(single, 3).Found());
}

// The window around the bar: it counts the Enter presses that reach it, as the main window
// presses its default button on them.
class TWindow : public QWidget {
public:
    int EntersSeen = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            ++EntersSeen;
        QWidget::keyPressEvent(event);
    }
};

class MemoFindBar : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        memo = new TTesselMemo(&window);
        bar = new TMemoFindBar(memo, &window);
        bar->InstallShortcuts(&window);
        layout->addWidget(bar);
        layout->addWidget(memo);
        window.resize(500, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        memo->setFocus();
    }
    void Lines(int count) {
        std::u16string text;
        for (int i = 0; i < count; ++i)
            text += u"line " + QString::number(i).toStdU16String() + u"\r\n";
        memo->SetText(text);
    }
    int Row() const { return memo->CharToLine(memo->SelStart()); }
    bool CaretInView() const {
        return memo->viewport()->rect().contains(memo->RectOfOffset(memo->CaretOffset()));
    }
    // The row at the bottom of the view.
    int LastVisibleRow() const {
        return memo->Model().RowOf(memo->OffsetAt(QPoint(0, memo->viewport()->height() - 1)));
    }
    std::u16string TextOf(const TMemoView::RMark& mark) const {
        return memo->Text().substr(mark.Start, mark.Length);
    }
    int HighlightsAfterEvents() {
        QCoreApplication::processEvents();
        return static_cast<int>(bar->Highlights().size());
    }

    TWindow window;
    TTesselMemo* memo;
    TMemoFindBar* bar;
};

TEST_F(MemoFindBar, KeysOpenFindAndCloseWithoutReachingTheWindow) {
    Lines(300);
    EXPECT_FALSE(bar->isVisible());
    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->Field()->hasFocus());

    QTest::keyClicks(bar->Field(), "LINE 25");
    QTest::keyClick(bar->Field(), Qt::Key_Return);
    EXPECT_EQ(memo->SelText(), u"line 25");
    EXPECT_EQ(Row(), 25);
    QTest::keyClick(bar->Field(), Qt::Key_Enter);
    EXPECT_EQ(Row(), 250);
    EXPECT_TRUE(CaretInView()) << "the match is scrolled into view";
    QTest::keyClick(bar->Field(), Qt::Key_Return);
    EXPECT_EQ(Row(), 251);
    QTest::keyClick(bar->Field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Row(), 250);
    EXPECT_EQ(window.EntersSeen, 0) << "Enter in the bar stays in the bar";

    // F3 and Shift+F3 work from the memo too, and go round the ends.
    memo->setFocus();
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(memo, Qt::Key_F3);
    EXPECT_EQ(Row(), 259);
    QTest::keyClick(memo, Qt::Key_F3);
    EXPECT_EQ(Row(), 25);
    EXPECT_EQ(bar->StatusText(), "Continued from the top");
    EXPECT_TRUE(CaretInView());
    QTest::keyClick(memo, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Row(), 259);
    EXPECT_EQ(bar->StatusText(), "Continued from the bottom");
    bar->btnFindPrevious->click();
    EXPECT_EQ(Row(), 258);
    bar->btnFindNext->click();
    EXPECT_EQ(Row(), 259);
    EXPECT_EQ(bar->StatusText(), "");

    bar->Field()->setFocus();
    QTest::keyClick(bar->Field(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->SelText(), u"line 25") << "the last match stays selected";
}

TEST_F(MemoFindBar, MatchCaseAndNotFoundShowInTheBar) {
    memo->SetText(u"Alpha\r\nbeta\r\nALPHA\r\n");
    bar->Open();
    bar->SetSearchText("alpha");
    EXPECT_TRUE(bar->FindNext());
    EXPECT_EQ(memo->SelStart(), 0);
    EXPECT_TRUE(bar->FindNext());
    EXPECT_EQ(memo->SelText(), u"ALPHA");

    bar->chkMatchCase->setChecked(true);
    memo->MoveCaretToChar(0);
    EXPECT_FALSE(bar->FindNext());
    EXPECT_EQ(bar->StatusText(), "Not found");
    EXPECT_EQ(memo->SelLength(), 0) << "a failed search leaves the caret alone";
    EXPECT_TRUE(bar->isVisible());
    // Typing again clears the message.
    bar->SetSearchText("ALPHA");
    EXPECT_EQ(bar->StatusText(), "");
    EXPECT_TRUE(bar->FindNext());
    EXPECT_EQ(memo->SelStart(), 13);

    // An empty field finds nothing and says nothing.
    bar->SetSearchText("");
    EXPECT_FALSE(bar->FindNext());
    EXPECT_EQ(bar->StatusText(), "");
}

TEST_F(MemoFindBar, OpeningTakesAOneLineSelection) {
    memo->SetText(u"first second\r\nthird\r\n");
    memo->Select(6, 6);
    bar->Open();
    EXPECT_EQ(bar->SearchText(), "second");
    EXPECT_EQ(bar->Field()->selectedText(), "second") << "typing replaces it";
    bar->Close();
    memo->Select(0, 16);
    bar->Open();
    EXPECT_EQ(bar->SearchText(), "second") << "several lines are not a search text";
}

TEST_F(MemoFindBar, EveryMatchInViewIsHighlightedAndOnlyThere) {
    Lines(1000);
    bar->Open();
    bar->SetSearchText("line 9");
    // In view: the first rows, of which line 9 is one (line 90.. and 900.. are far below).
    const int visibleRows = LastVisibleRow() - memo->FirstVisibleLine() + 1;
    ASSERT_GT(visibleRows, 10);
    ASSERT_LT(visibleRows, 80);
    ASSERT_EQ(HighlightsAfterEvents(), 1);
    EXPECT_EQ(TextOf(bar->Highlights().front()), u"line 9");
    EXPECT_EQ(memo->Model().RowOf(bar->Highlights().front().Start), 9);
    EXPECT_EQ(memo->Marks().size(), 1u);

    // Scrolled to rows 900 and later, every visible row holds a match.
    memo->verticalScrollBar()->setValue(905);
    const int shown = HighlightsAfterEvents();
    EXPECT_GE(shown, visibleRows - 1);
    EXPECT_LE(shown, visibleRows + 1);
    for (const TMemoView::RMark& mark : bar->Highlights())
        EXPECT_EQ(TextOf(mark), u"line 9");

    // A capture appended to the text is highlighted once it is in view.
    memo->SetText(u"line 9\r\nline 99 line 9\r\n");
    EXPECT_EQ(HighlightsAfterEvents(), 3);
    bar->chkMatchCase->setChecked(true);
    bar->SetSearchText("LINE 9");
    EXPECT_EQ(HighlightsAfterEvents(), 0);

    bar->SetSearchText("line");
    EXPECT_EQ(HighlightsAfterEvents(), 3);
    bar->Close();
    EXPECT_EQ(HighlightsAfterEvents(), 0);
    EXPECT_TRUE(memo->Marks().empty());
}

// A match in the hidden part of a long row is found and passed in both directions, like any
// other: the next search starts from where that match is, not from the end of its row.
TEST_F(MemoFindBar, MatchesInTheHiddenPartOfALongRowArePassedBothWays) {
    const std::u16string longRow =
        std::u16string(15000, u'a') + u"needle" + std::u16string(5000, u'b');
    memo->SetText(u"needle\r\n" + longRow + u"\r\nneedle\r\n");
    const int hidden = 8 + 15000;
    const int last = 8 + int(longRow.size()) + 2;
    bar->Open();
    bar->SetSearchText("needle");
    memo->setFocus();
    memo->ScrollAtEnd();
    const struct {
        Qt::KeyboardModifiers modifiers;
        int start;
    } steps[] = {
        {Qt::ShiftModifier, last}, {Qt::ShiftModifier, hidden}, {Qt::ShiftModifier, 0},
        {Qt::NoModifier, hidden},  {Qt::NoModifier, last},      {Qt::ShiftModifier, hidden},
        {Qt::ShiftModifier, 0},
    };
    for (const auto& step : steps) {
        QTest::keyClick(memo, Qt::Key_F3, step.modifiers);
        EXPECT_EQ(memo->SelStart(), step.start)
            << "after F3 with modifiers " << step.modifiers.toInt();
        EXPECT_EQ(memo->SelText(), u"needle");
    }
}

} // namespace
