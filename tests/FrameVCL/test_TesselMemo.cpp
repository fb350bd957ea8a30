/*
 * Drives the memo widget on screen through its text methods and through simulated keys, mouse
 * clicks and the clipboard. After most changes, ExpectInStep checks that the model's rows, joined
 * with CR LF, equal the text. The tests cover break conversion, positions that count both
 * characters of a break, typing and overwrite modes, and undo history that programmatic changes
 * end. They also cover line operations, search, scrolling and margins. Rows longer than
 * ShownRowLimit are shown cut while the text keeps them whole. The fixture gives each test a
 * freshly shown 400 by 300 memo.
 */
#include "WrenVcl.Visual.Memo.h"

#include "WrenCore.Errors.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace WrenVcl;

namespace {

// Every non-ASCII code unit becomes '?'. Two texts compared through Narrow can therefore differ in
// such characters and still compare equal.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

std::vector<std::u16string> LinesOf(const TTesselMemo& memo) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < memo.Lines().Count(); ++i)
        lines.emplace_back(memo.Lines()[i]);
    return lines;
}

class TesselMemo : public ::testing::Test {
protected:
    void SetUp() override {
        memo.resize(400, 300);
        memo.show();
        // Waiting until the window is exposed lets layout, fonts and key events act as in a real
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    }
    // The rows the view paints are the text cut at every CR LF, and the lines those rows
    // without an empty last one.
    void ExpectInStep() {
        // Pending events are handled first, so that queued work is done before the model is read.
        QCoreApplication::processEvents();
        const WrenCore::TPadText& model = memo.Model();
        std::u16string joined;
        for (int row = 0; row < model.RowCount(); ++row) {
            // No row may hold CR LF, though a lone CR or LF may stay inside a row.
            EXPECT_EQ(model.Row(row).find(u"\r\n"), std::u16string_view::npos) << row;
            joined.append(model.Row(row));
            if (row + 1 < model.RowCount())
                joined.append(u"\r\n");
        }
        EXPECT_EQ(Narrow(joined), Narrow(memo.Text()));
        // For "a\r\nb" there are 2 lines and 2 rows. For "a\r\n" there is 1 line but 2 rows, "a"
        // and the empty one. Empty text has 0 lines and 1 row.
        EXPECT_EQ(model.RowCount(),
                  memo.LineCount() +
                      (memo.Text().empty() || memo.Text().ends_with(u"\r\n") ? 1 : 0));
    }
    TTesselMemo memo;
};

TEST_F(TesselMemo, AddFollowsTheEditControlRule) {
    memo.Lines().Add(u"one");
    memo.Lines().Add(u"");
    // A string holding CR LF, added once, becomes two lines.
    memo.Lines().Add(u"two\r\nthree");
    EXPECT_EQ(memo.Text(), u"one\r\n\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(LinesOf(memo), (std::vector<std::u16string>{u"one", u"", u"two", u"three"}));
    ExpectInStep();

    // A text without a final break, as a file may have it.
    memo.SetText(u"last");
    // With no final break, a CR LF goes before the added line and none after it. Adding "" then
    // ends the text with two breaks, and the lines are last, next and the empty one.
    memo.Lines().Add(u"next");
    EXPECT_EQ(memo.Text(), u"last\r\nnext");
    memo.Lines().Add(u"");
    EXPECT_EQ(memo.Text(), u"last\r\nnext\r\n\r\n");
    EXPECT_EQ(memo.Lines().Count(), 3);
    ExpectInStep();
}

TEST_F(TesselMemo, AddedTextIsKeptVerbatim) {
    memo.Lines().Add(u"unix\nstyle");
    memo.Lines().Add(u"old\rmac");
    EXPECT_EQ(memo.Text(), u"unix\nstyle\r\nold\rmac\r\n");
    EXPECT_EQ(memo.Lines().Count(), 2);
    EXPECT_EQ(memo.Lines()[0], u"unix\nstyle");
    // Each stays one row, its lone break shown as a mark inside it.
    EXPECT_EQ(memo.Model().RowCount(), 3);
    ExpectInStep();
}

TEST_F(TesselMemo, SettingTheTextConvertsLineBreaks) {
    QSignalSpy changes(&memo, &TTesselMemo::textChanged);
    // A lone LF and a lone CR each become CR LF, giving 4 lines, and the caret goes to 0.
    memo.SetText(u"a\nb\rc\r\nd");
    EXPECT_EQ(memo.Text(), u"a\r\nb\r\nc\r\nd");
    EXPECT_EQ(memo.Lines().Count(), 4);
    EXPECT_EQ(memo.CaretPos(), 0);
    ExpectInStep();
    const auto count = changes.count();
    EXPECT_GT(count, 0);
    memo.SetText(u"a\r\nb\nc\rd"); // the same text once converted
    // The second text converts to the one already there, so no textChanged is emitted.
    EXPECT_EQ(changes.count(), count);
    memo.Clear();
    EXPECT_EQ(memo.Text(), u"");
    EXPECT_EQ(memo.Lines().Count(), 0);
}

TEST_F(TesselMemo, PositionsCountBothCharactersOfABreak) {
    memo.SetText(u"ab\r\ncd\r\nef");
    // Position 3 lies between the CR and LF of the first break. The selection start is moved back
    // to 2, before the CR.
    memo.Select(3, 3); // from the LF (taken as the end of "ab") to "c"
    EXPECT_EQ(memo.SelStart(), 2);
    memo.Select(4, 4);
    EXPECT_EQ(memo.SelText(), u"cd\r\n");
    EXPECT_EQ(memo.SelLength(), 4);
    EXPECT_EQ(memo.CaretPos(), 8);
    EXPECT_EQ(memo.CharToLine(8), 2);
    EXPECT_EQ(memo.LineToCharNo(2), 8);
    // A line one past the last gives -1, while negative arguments throw.
    EXPECT_EQ(memo.LineToCharNo(3), -1);
    EXPECT_THROW(memo.CharToLine(-1), WrenCore::EArgumentException);
    EXPECT_THROW(memo.LineToCharNo(-1), WrenCore::EArgumentException);
}

TEST_F(TesselMemo, TypingReachesTheText) {
    memo.setFocus();
    QTest::keyClicks(&memo, "ab");
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "c");
    EXPECT_EQ(memo.Text(), u"ab\r\nc");
    // Return inserts CR LF, so "ab", a break and "c" put the caret at 5. The next two backspaces
    // take "c" and then the whole break.
    EXPECT_EQ(memo.CaretPos(), 5);
    EXPECT_EQ(memo.Lines()[1], u"c");
    QTest::keyClick(&memo, Qt::Key_Backspace);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    EXPECT_EQ(memo.Text(), u"ab");
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier); // undo
    ExpectInStep();
    // A capture arriving while the user types keeps both.
    memo.Lines().Add(u"captured");
    // After a line is added, moving the caret to 0 makes the typed character land at the start
    // while the added line stays last.
    memo.MoveCaretToChar(0);
    QTest::keyClicks(&memo, ">");
    EXPECT_EQ(memo.Text().front(), u'>');
    EXPECT_EQ(memo.Lines()[memo.Lines().Count() - 1], u"captured");
    ExpectInStep();
}

// Random user edits over a text holding every kind of break keep the model exact.
TEST_F(TesselMemo, UserEditsKeepTheModelInStep) {
    // The fixed seed makes the 300 steps the same on every run.
    std::mt19937 random(7);
    memo.setFocus();
    memo.SetText(u"first\r\nsecond line\r\n\r\nthird");
    // Added verbatim, this line keeps a lone LF inside the text, so edits also cross that kind of
    // break.
    memo.Lines().Add(u"x\ny");
    const Qt::Key keys[] = {Qt::Key_Left,      Qt::Key_Right,  Qt::Key_Up,
                            Qt::Key_Down,      Qt::Key_Home,   Qt::Key_End,
                            Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return};
    for (int step = 0; step < 300; ++step) {
        // Kind 0 presses any key of the list. Kind 1 extends the selection with one of the first
        // six, the movement keys. Kind 2 types a, b or c. Kind 3 undoes one time in four and
        // otherwise redoes.
        const int kind = random() % 4;
        if (kind == 0)
            QTest::keyClick(&memo, keys[random() % std::size(keys)]);
        else if (kind == 1)
            QTest::keyClick(&memo, keys[random() % 6], Qt::ShiftModifier);
        else if (kind == 2)
            QTest::keyClicks(&memo, QString(QChar(char16_t(u'a' + random() % 3))));
        else if (random() % 4 == 0)
            QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        else
            QTest::keyClick(&memo, Qt::Key_Y, Qt::ControlModifier);
    }
    ExpectInStep();
}

// Programmatic changes are not undoable: they end the user's history.
TEST_F(TesselMemo, ProgrammaticChangesAreNotUndone) {
    memo.SetText(u"one\ntwo");
    QTest::keyClicks(&memo, "typed ");
    memo.Clear();
    memo.Lines().Add(u"a\nb");
    // Neither Undo, Redo nor Ctrl+Z can bring back the typing that came before Clear and Add.
    memo.Undo();
    memo.Redo();
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    ExpectInStep();
    // The added line keeps its lone LF, and Add puts the CR LF after it.
    EXPECT_EQ(memo.Text(), u"a\nb\r\n");
}

TEST_F(TesselMemo, DeletingBetweenLoneCrAndLfMakesABreak) {
    memo.Lines().Add(u"x\ry\nz");
    // In "x\ry\nz", position 2 is "y". Deleting it leaves the CR right before the LF, and the two
    // become one break, so there are two lines.
    memo.Select(2, 1); // "y"
    QTest::keyClick(&memo, Qt::Key_Delete);
    EXPECT_EQ(memo.Text(), u"x\r\nz\r\n");
    EXPECT_EQ(LinesOf(memo), (std::vector<std::u16string>{u"x", u"z"}));
    ExpectInStep();
}

TEST_F(TesselMemo, CtrlASelectsAllAndInsertSwitchesTheTypingMode) {
    memo.SetText(u"abc\r\ndef");
    // Ctrl+A and Ctrl+Shift+A both select all 8 characters and leave the text as it is.
    QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(memo.SelLength(), 8);
    memo.MoveCaretToChar(0);
    QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo.SelLength(), 8);
    EXPECT_EQ(memo.Text(), u"abc\r\ndef");

    // Shift+Insert and Ctrl+Insert leave the typing mode alone, while a plain Insert switches it
    // each time.
    EXPECT_EQ(memo.TypeMode(), tmInsert);
    QTest::keyClick(&memo, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(&memo, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(memo.TypeMode(), tmInsert);
    QTest::keyClick(&memo, Qt::Key_Insert);
    EXPECT_EQ(memo.TypeMode(), tmOverwrite);
    QTest::keyClick(&memo, Qt::Key_Insert);
    EXPECT_EQ(memo.TypeMode(), tmInsert);
}

TEST_F(TesselMemo, OverwriteModeTypesOverTheNextCharacter) {
    memo.SetText(u"abc\r\nde");
    memo.SetTypeMode(tmOverwrite);
    memo.MoveCaretToChar(0);
    // In overwrite mode "x" replaces "a" instead of going before it.
    QTest::keyClicks(&memo, "x");
    EXPECT_EQ(memo.Text(), u"xbc\r\nde");
    // Backspace, being a typed character too, takes the character after the caret.
    QTest::keyClick(&memo, Qt::Key_Backspace);
    EXPECT_EQ(memo.Text(), u"xc\r\nde");
    // At the end of a line and of the text the character is added.
    memo.MoveCaretToChar(2);
    QTest::keyClicks(&memo, "y");
    EXPECT_EQ(memo.Text(), u"xcy\r\nde");
    memo.ScrollAtEnd();
    QTest::keyClicks(&memo, "z");
    EXPECT_EQ(memo.Text(), u"xcy\r\ndez");
    // Insert mode inserts.
    memo.SetTypeMode(tmInsert);
    memo.MoveCaretToChar(0);
    QTest::keyClicks(&memo, "w");
    EXPECT_EQ(memo.Text(), u"wxcy\r\ndez");
    ExpectInStep();
}

TEST_F(TesselMemo, PasteConvertsLineBreaks) {
    memo.SetText(u"[]");
    memo.MoveCaretToChar(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo\rthree"));
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), u"[one\r\ntwo\r\nthree]");
    // The pasted "one\r\ntwo\r\nthree" is 15 characters inserted at 1, so the caret ends at 16.
    EXPECT_EQ(memo.CaretPos(), 16);
    // A paste replaces the selection.
    memo.Select(1, 3);
    memo.Paste();
    EXPECT_EQ(memo.Text(), u"[one\r\ntwo\r\nthree\r\ntwo\r\nthree]");
    ExpectInStep();

    // A clipboard without text changes nothing.
    auto* picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(picture);
    const std::u16string before = memo.Text();
    memo.Paste();
    EXPECT_EQ(memo.Text(), before);
}

TEST_F(TesselMemo, CopyToClipboardAll) {
    memo.SetText(u"a\r\nb");
    memo.Select(1, 1);
    // The whole text goes out with each CR LF turned into LF, and the memo is left with no
    // selection and the caret at 0.
    memo.CopyToClipboardAll();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\nb"));
    EXPECT_EQ(memo.SelLength(), 0);
    EXPECT_EQ(memo.CaretPos(), 0);
}

TEST_F(TesselMemo, SortLinesIgnoresCase) {
    memo.SetText(u"b\r\nA\r\na\r\nB");
    // Only order without regard to case is checked: "A" and "a" may come in either order, and so
    // may "b" and "B".
    memo.SortLines();
    const auto lines = LinesOf(memo);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE((lines[0] == u"A" && lines[1] == u"a") || (lines[0] == u"a" && lines[1] == u"A"));
    EXPECT_TRUE((lines[2] == u"b" && lines[3] == u"B") || (lines[2] == u"B" && lines[3] == u"b"));
    EXPECT_TRUE(memo.Text().ends_with(u"\r\n"));
    ExpectInStep();
}

TEST_F(TesselMemo, CleaningTheCategoryList) {
    memo.SetText(u" Main category \r\n\r\n   \r\nCategory 2");
    // RemoveEmptyLinesEx trims every line, drops lines that are empty or only spaces, and ends the
    // text with a break. Trim trims each line but keeps the empty one.
    memo.RemoveEmptyLinesEx();
    EXPECT_EQ(memo.Text(), u"Main category\r\nCategory 2\r\n");
    memo.SetText(u" a\t\r\n\r\nb ");
    memo.Trim();
    EXPECT_EQ(memo.Text(), u"a\r\n\r\nb\r\n");
    ExpectInStep();
}

TEST_F(TesselMemo, DeletingLinesKeepsTheOtherBreaks) {
    // Each case gives the starting text, an operation returning a count (0 for those that return
    // nothing), the count expected and the text expected after it.
    const struct {
        const char16_t* text;
        int (*operation)(TTesselMemo&);
        int result;
        const char16_t* after;
    } cases[] = {
        {u"a\r\n\r\nb",
         [](TTesselMemo& m) {
             m.RemoveEmptyLines();
             return 0;
         },
         0, u"a\r\nb"},
        {u"a\r\n \r\n\r\n",
         [](TTesselMemo& m) {
             // A line of one space is not empty and stays. Only the empty line at the end goes,
             // and the break before it is kept.
             m.RemoveEmptyLines();
             return 0;
         },
         0, u"a\r\n \r\n"},
        {u"x\r\nX\r\ny\r\nx", [](TTesselMemo& m) { return m.RemoveDuplicates(); }, 2,
         u"x\r\ny\r\n"},
        {u"Apple\r\npear\r\nAPPLE pie",
         [](TTesselMemo& m) { return m.RemoveLines(u"apple", true); }, 2, u"pear\r\n"},
        {u"Apple\r\npear\r\nAPPLE pie",
         [](TTesselMemo& m) { return m.RemoveLines(u"apple", false); }, 1, u"pear\r\nAPPLE pie"},
        {u"Apple\r\npear\r\nAPPLE pie", [](TTesselMemo& m) { return m.KeepLines(u"APP"); }, 1,
         u"Apple\r\nAPPLE pie"},
        {u"Apple\r\npear", [](TTesselMemo& m) { return m.KeepLines(u""); }, 0, u"Apple\r\npear"},
        {u"a\r\nb\r\nc",
         [](TTesselMemo& m) {
             // Keeping 1 line leaves "a" with its break, and keeping 0 changes nothing.
             m.KeepFirstLines(1);
             return 0;
         },
         0, u"a\r\n"},
        {u"a\r\nb\r\nc",
         [](TTesselMemo& m) {
             m.KeepFirstLines(0);
             return 0;
         },
         0, u"a\r\nb\r\nc"},
        {u"a\r\nb",
         [](TTesselMemo& m) {
             // Deleting the last line keeps the break after "a". Deleting the first takes its
             // break with it, and an index past the end does nothing.
             m.Lines().Delete(1);
             return 0;
         },
         0, u"a\r\n"},
        {u"a\r\nb",
         [](TTesselMemo& m) {
             m.Lines().Delete(0);
             return 0;
         },
         0, u"b"},
        {u"a\r\nb",
         [](TTesselMemo& m) {
             m.Lines().Delete(5);
             return 0;
         },
         0, u"a\r\nb"},
        {u"a\r\n\r\n",
         [](TTesselMemo& m) {
             // With the text "a\r\n\r\n" one empty line goes. With "a\r\n" the final break is
             // removed.
             m.RemoveLastEmptyLine();
             return 0;
         },
         0, u"a\r\n"},
        {u"a\r\n",
         [](TTesselMemo& m) {
             m.RemoveLastEmptyLine();
             return 0;
         },
         0, u"a"},
    };
    // RemoveDuplicates treats "x" and "X" as the same and removes 2. RemoveLines with true removes
    // every line holding "apple" in any case (2). With false it removes only the line "Apple" and
    // keeps "APPLE pie" (1). KeepLines("APP") drops "pear" (1), and an empty needle keeps all (0).
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        memo.SetText(c.text);
        EXPECT_EQ(c.operation(memo), c.result);
        EXPECT_EQ(Narrow(memo.Text()), Narrow(c.after));
        ExpectInStep();
    }
}

TEST_F(TesselMemo, RemoveDuplicatesOnALargePad) {
    std::u16string text;
    for (int i = 0; i < 50000; ++i)
        text += u"line " + std::u16string(1, char16_t(u'a' + i % 7)) + u"\r\n";
    memo.SetText(text);
    EXPECT_EQ(memo.RemoveDuplicates(), 50000 - 7);
    EXPECT_EQ(memo.Lines().Count(), 7);
    EXPECT_EQ(memo.Lines()[6], u"line g");
}

TEST_F(TesselMemo, MovingLines) {
    memo.SetText(u"one\r\ntwo\r\nthree");
    memo.SwapLines(0, 2);
    EXPECT_EQ(memo.Text(), u"three\r\ntwo\r\none");
    // An index past the last line and a swap of a line with itself both leave the text as it is.
    memo.SwapLines(0, 3);
    memo.SwapLines(1, 1);
    EXPECT_EQ(memo.Text(), u"three\r\ntwo\r\none");

    memo.MoveCaretToChar(8); // "t|wo"
    memo.LineUp();
    EXPECT_EQ(memo.Text(), u"two\r\nthree\r\none");
    EXPECT_EQ(memo.CurrentLine(), 1);
    memo.LineDown();
    EXPECT_EQ(memo.Text(), u"two\r\none\r\nthree");
    EXPECT_EQ(memo.CurrentLine(), 2);
    EXPECT_EQ(memo.CaretPos(), 11);
    memo.LineDown(); // already last
    EXPECT_EQ(memo.Text(), u"two\r\none\r\nthree");

    memo.SetText(u"1\r\n2\r\n3\r\n4\r\n5\r\n");
    memo.Randomize();
    auto lines = LinesOf(memo);
    std::sort(lines.begin(), lines.end());
    // Randomize is only checked to keep the same lines and the final break.
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"1", u"2", u"3", u"4", u"5"}));
    EXPECT_TRUE(memo.Text().ends_with(u"\r\n"));
    ExpectInStep();
}

TEST_F(TesselMemo, Search) {
    memo.SetText(u"Alpha beta\r\nALPHA gamma");
    memo.MoveCaretToChar(0);
    EXPECT_TRUE(memo.Search(u"alpha"));
    EXPECT_EQ(memo.SelStart(), 0);
    EXPECT_EQ(memo.SelLength(), 5);
    EXPECT_TRUE(memo.Search(u"alpha")); // continues after the selection
    // The search starts after the current selection and finds "ALPHA" at 12, the length of "Alpha
    // beta\r\n".
    EXPECT_EQ(memo.SelStart(), 12);
    EXPECT_TRUE(memo.Search(u"alpha")); // wraps
    EXPECT_EQ(memo.SelStart(), 0);
    EXPECT_TRUE(memo.Search(u"beta\r\nALPHA")); // across a break
    // The needle crosses the break: 4 plus 2 plus 5 is 11.
    EXPECT_EQ(memo.SelLength(), 11);

    // With empty options, case counts and the search does not wrap. From 3, "Alpha" at 0 lies
    // behind the caret, and an empty needle finds nothing.
    memo.SearchOptions = TSearchOptions{};
    memo.MoveCaretToChar(3);
    EXPECT_FALSE(memo.Search(u"alpha")); // case counts, no wrap
    EXPECT_FALSE(memo.Search(u"Alpha"));
    EXPECT_FALSE(memo.Search(u""));
    memo.SearchOptions = TSearchOptions{soFromStart};
    memo.CursorAfterSearch = true;
    // soFromStart searches from 0 whatever the caret. With CursorAfterSearch the caret goes to the
    // match end, 5, and nothing stays selected.
    EXPECT_TRUE(memo.Search(u"Alpha"));
    EXPECT_EQ(memo.CaretPos(), 5);
    EXPECT_EQ(memo.SelLength(), 0);
}

TEST_F(TesselMemo, WordUnderCaret) {
    memo.SetText(u"first\r\none two\tthree four");
    // "first\r\n" is 7 characters, so 12 is just after the "t" of "two". The word runs up to the
    // spaces around it and takes in the tab.
    memo.MoveCaretToChar(12); // "one t|wo"
    EXPECT_EQ(memo.GetWordUnderCaret(), u"two\tthree");
    memo.MoveCaretToChar(8); // "o|ne"
    EXPECT_EQ(memo.SelectWordUnderCaret(), u"one");
    EXPECT_EQ(memo.SelText(), u"one");
    memo.MoveCaretToChar(25); // end of the line
    // 25 is the very end of the text, after "four", and gives an empty word.
    EXPECT_EQ(memo.GetWordUnderCaret(), u"");
}

TEST_F(TesselMemo, SelectingLines) {
    memo.SetText(u"one\r\nTwo\r\nthree");
    memo.SelectLine(1);
    EXPECT_EQ(memo.SelText(), u"Two");
    // SelectLine with a text finds the line in any case. FindLine needs the whole line, so "tw"
    // gives -1.
    memo.SelectLine(u"THREE");
    EXPECT_EQ(memo.SelText(), u"three");
    EXPECT_EQ(memo.FindLine(u"two"), 1);
    EXPECT_EQ(memo.FindLine(u"tw"), -1);
    memo.MoveCaretToChar(1);
    memo.SelectCurrentLine();
    EXPECT_EQ(memo.SelText(), u"one");
    // An index past the last line leaves the selection "one" in place.
    memo.SelectLine(7); // no such line
    EXPECT_EQ(memo.SelText(), u"one");
    memo.RemoveSelection();
    EXPECT_EQ(memo.CaretPos(), 0);
    EXPECT_EQ(memo.SelLength(), 0);
    memo.MoveCaretToChar(6);
    // From 6, inside "Two", the caret moves to 8, the end of the line before its break.
    memo.MoveCursorAtEOL();
    EXPECT_EQ(memo.CaretPos(), 8);
}

TEST_F(TesselMemo, AddingHelpersAndCounts) {
    memo.AddString(u"s");
    memo.AddInteger(-42);
    memo.AddEntry(u"n=", 7);
    memo.AddSeparator();
    // AddSeparator adds an empty line, 20 underscores and another empty line. That makes 6 lines,
    // 4 of them not empty. The 4 words are "s", "-42", "n=7" and the underscores.
    EXPECT_EQ(memo.Text(), u"s\r\n-42\r\nn=7\r\n\r\n____________________\r\n\r\n");
    EXPECT_EQ(memo.Lines().Count(), 6);
    EXPECT_EQ(memo.CountNonEmptyLines(), 4);
    EXPECT_EQ(memo.CountWords(), 4);
    memo.SetText(u"  two words\r\n\tand\u00a0three ");
    // Spaces, the tab, the no-break space and the break all part words, giving two, words, and,
    // three.
    EXPECT_EQ(memo.CountWords(), 4);
}

TEST_F(TesselMemo, ScrollingToTheEndsAndCentring) {
    // On an empty text the caret stays at 0.
    memo.ScrollAtEnd();
    EXPECT_EQ(memo.CaretPos(), 0);
    std::u16string text;
    for (int i = 0; i < 500; ++i)
        text += u"line\r\n";
    memo.SetText(text);
    memo.ScrollAtEnd();
    // 500 lines of 6 characters put the caret at 3000. In a 300-pixel-high view the first visible
    // line is then past 400.
    EXPECT_EQ(memo.CaretPos(), int(text.size()));
    EXPECT_GT(memo.FirstVisibleLine(), 400);
    memo.ScrollAtTop();
    EXPECT_EQ(memo.FirstVisibleLine(), 0);
    memo.CenterInView(250);
    const int first = memo.FirstVisibleLine();
    EXPECT_LT(first, 250);
    EXPECT_GT(first + memo.MaxVisLines(), 250);
    EXPECT_GT(memo.VisibleLines(), 0);
    EXPECT_GT(memo.LineLenght(), 0);
}

// Rows never wrap: resizing keeps every line whole on one row, and the horizontal scroll bar
// reaches exactly the end of the widest row laid out.
TEST_F(TesselMemo, ResizingKeepsLinesWholeAndTheScrollBarToTheWidestLine) {
    QScrollBar* bar = memo.horizontalScrollBar();
    std::u16string text;
    for (int i = 0; i < 200; ++i)
        text += u"short\r\n";
    memo.SetText(text);
    for (const QSize size : {QSize(300, 200), QSize(600, 400), QSize(250, 300)}) {
        memo.resize(size);
        QCoreApplication::processEvents();
        // No short line is wider than the view at these sizes, so there is no horizontal range.
        EXPECT_EQ(bar->maximum(), 0) << size.width();
    }
    memo.Lines().Add(std::u16string(300, u'w'));
    memo.ScrollAtEnd();
    QCoreApplication::processEvents();
    const int wideWidth = memo.fontMetrics().horizontalAdvance(QString(300, u'w'));
    for (const int width : {300, 500, 350}) {
        memo.resize(width, 300);
        QCoreApplication::processEvents();
        // The range should be the wide line's width less the viewport's width, within 12 pixels.
        EXPECT_NEAR(bar->maximum(), wideWidth - memo.viewport()->width(), 12) << width;
        // The end of the wide line can be brought into view.
        memo.MoveCaretToChar(memo.LineToCharNo(200) + 300);
        memo.EnsureCaretVisible();
        EXPECT_TRUE(memo.viewport()->rect().contains(memo.RectOfOffset(memo.CaretOffset())))
            << width;
    }
    // 201 lines plus the empty row after the final break.
    EXPECT_EQ(memo.Model().RowCount(), 202);
    // Wide enough for every line: no scrolling sideways.
    memo.resize(wideWidth + 100, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->maximum(), 0);
    ExpectInStep();
}

// A row too long to lay out quickly shows cut, with a note that is never text; the text keeps the
// row whole, places in its hidden part read back where they were put, copying gives all of it,
// and keys act on the whole row.
TEST_F(TesselMemo, ALongRowIsShownCutAndCopiedWhole) {
    const std::size_t limit = TTesselMemo::ShownRowLimit;
    // A surrogate pair across the limit is not split.
    std::u16string longRow = std::u16string(limit - 1, u'a') + u"\U0001F600" + u"zz";
    memo.SetText(u"first\r\n" + longRow + u"\r\nlast");
    QCoreApplication::processEvents();
    EXPECT_EQ(memo.Line(1), longRow);
    const int lastStart = memo.LineToCharNo(2);
    memo.MoveCaretToChar(lastStart + 2);
    EXPECT_EQ(memo.CaretPos(), lastStart + 2);
    // limit + 1 is the first "z", inside the hidden part, and the caret stays there.
    memo.MoveCaretToChar(memo.LineToCharNo(1) + int(limit) + 1);
    EXPECT_EQ(memo.CaretPos(), memo.LineToCharNo(1) + int(limit) + 1);
    // Between the two halves of the pair is no place.
    memo.MoveCaretToChar(memo.LineToCharNo(1) + int(limit));
    // Offset limit is between the pair's halves, and the caret goes back to the pair's start,
    // limit - 1.
    EXPECT_EQ(memo.CaretPos(), memo.LineToCharNo(1) + int(limit) - 1);
    // The hidden part is painted as a note after the shown one: its places lie beyond it.
    EXPECT_GT(memo.RectOfOffset(lastStart - 2).left(),
              memo.RectOfOffset(memo.LineToCharNo(1) + int(limit) - 1).left() + 20);
    // Copying a selection across it gives the text, not what is shown.
    memo.Select(2, lastStart);
    memo.Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), u"rst\n" + longRow + u"\nla");
    // Typed into its shown part, deleted from it: the row keeps its hidden part.
    memo.MoveCaretToChar(memo.LineToCharNo(1));
    QTest::keyClicks(&memo, "Q");
    longRow.insert(0, u"Q");
    EXPECT_EQ(memo.Line(1), longRow);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&memo, Qt::Key_Delete);
    // Backspace removed the "Q", and three deletes removed three "a", so four characters left the
    // front of the row.
    longRow.erase(0, 4);
    EXPECT_EQ(memo.Line(1), longRow);
    EXPECT_EQ(memo.Line(2), u"last");
    ExpectInStep();
}

// Deleting or cutting the end of a long row and undoing it: the note that stands for the hidden
// part never becomes text, and the hidden characters are never lost. Undo brings back the row
// whole or leaves the deletion as it is; redo likewise.
TEST_F(TesselMemo, UndoAfterDeletingTheEndOfALongRowNeverTakesItsNote) {
    // A row of 20008 characters with its break, the same text at the start of each case.
    const std::u16string longRow = u"begin" + std::u16string(20003, u'x');
    const std::u16string original = longRow + u"\r\n";
    const struct {
        const char* name;
        Qt::Key selectKey;
        Qt::Key removeKey;
        Qt::KeyboardModifiers removeModifiers;
        const char16_t* after;
    } cases[] = {
        {"Shift+End, Delete", Qt::Key_End, Qt::Key_Delete, Qt::NoModifier, u"begin\r\n"},
        {"Shift+End, Ctrl+X", Qt::Key_End, Qt::Key_X, Qt::ControlModifier, u"begin\r\n"},
        {"Shift+Down, Delete", Qt::Key_Down, Qt::Key_Delete, Qt::NoModifier, u"begin"},
        {"Shift+Down, Ctrl+X", Qt::Key_Down, Qt::Key_X, Qt::ControlModifier, u"begin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        memo.SetText(original);
        QCoreApplication::processEvents();
        QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, QPoint(30, 5));
        // The click puts focus in the view. Ctrl+Home and five Right keys then put the caret right
        // after "begin".
        QTest::keyClick(&memo, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&memo, Qt::Key_Right);
        // Shift+End selects the rest of the row. Shift+Down also takes the break, which is why
        // "begin" is left without one.
        QTest::keyClick(&memo, c.selectKey, Qt::ShiftModifier);
        const std::u16string selected = memo.SelText();
        QTest::keyClick(&memo, c.removeKey, c.removeModifiers);
        EXPECT_EQ(Narrow(memo.Text()), Narrow(c.after));
        if (c.removeKey == Qt::Key_X) {
            // What was cut is the model's text, hidden part and all.
            EXPECT_EQ(QGuiApplication::clipboard()->text().size(),
                      qsizetype(original.size() - std::u16string_view(c.after).size()) -
                          (c.selectKey == Qt::Key_Down ? 1 : 0));
            EXPECT_EQ(selected.size(), original.size() - std::u16string_view(c.after).size());
        }
        // Undo, redo and undo again, and after each one the text must be exactly one of the two
        // states, never a mix.
        for (const Qt::Key historyKey : {Qt::Key_Z, Qt::Key_Y, Qt::Key_Z}) {
            QTest::keyClick(&memo, historyKey, Qt::ControlModifier);
            QCoreApplication::processEvents();
            EXPECT_TRUE(memo.Text() == original || memo.Text() == c.after)
                << "after Ctrl+" << char(historyKey) << ": " << memo.Text().size()
                << " characters: " << Narrow(memo.Text().substr(0, 12)) << "..."
                << Narrow(memo.Text().substr(memo.Text().size() -
                                             std::min<std::size_t>(memo.Text().size(), 40)));
        }
        ExpectInStep();
    }
}

// Keys handled together, with no event loop between them (as in a window busy enough to take
// several keys at once), land where the user put them, also right after an edit of a long row.
TEST_F(TesselMemo, KeysHandledTogetherInALongRowLandWhereTheUserPutThem) {
    memo.SetText(std::u16string(20008, u'a') + u"\r\nnext\r\n");
    QCoreApplication::processEvents();
    memo.MoveCaretToChar(0);
    QTest::keyClicks(&memo, "xyz");
    // The keys go in with no event loop between them. Shift+End after "xyz" selects the rest of
    // the long row, and "Q" replaces it.
    QTest::keyClick(&memo, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClicks(&memo, "Q");
    EXPECT_EQ(Narrow(memo.Text()), "xyzQ\r\nnext\r\n");
    // And typing in the shown part, then at once past it.
    memo.SetText(std::u16string(20008, u'a') + u"\r\nnext\r\n");
    memo.MoveCaretToChar(0);
    QTest::keyClicks(&memo, "12");
    // Down moves to "next", but the column it lands on is not fixed. So only that line's length
    // and its text without the "3" are checked.
    QTest::keyClick(&memo, Qt::Key_Down);
    QTest::keyClicks(&memo, "3");
    EXPECT_EQ(memo.Line(0), u"12" + std::u16string(20008, u'a'));
    std::u16string below(memo.Line(1));
    below.erase(std::remove(below.begin(), below.end(), u'3'), below.end());
    EXPECT_EQ(below, u"next") << Narrow(memo.Line(1));
    EXPECT_EQ(memo.Line(1).size(), 5u);
    EXPECT_EQ(memo.Lines().Count(), 2);
}

TEST_F(TesselMemo, CharacterFromAPoint) {
    memo.SetText(u"abc\r\ndef");
    // A point left of the text gives 0, and a point far past the widget throws.
    EXPECT_EQ(memo.CursorToChar(QPoint(-1, 5)), 0);
    EXPECT_THROW(memo.CursorToChar(QPoint(70000, 5)), WrenCore::EArgumentException);
    memo.MoveCaretToChar(6);
    EXPECT_EQ(memo.ConvertCaretToChar(), 6);
    const QRect second = memo.RectOfOffset(memo.CaretOffset());
    EXPECT_EQ(memo.CharToLine(memo.CursorToChar(second.center())), 1);
}

TEST_F(TesselMemo, MarginsShapeTheFormattingRectangle) {
    const QRect before = memo.viewport()->geometry();
    // The viewport moves in by 10 on the left, 20 on the right and 5 at top and bottom. The
    // formatting rectangle then equals the viewport's own rectangle.
    memo.SetMargins(10, 20, 5);
    const QRect after = memo.viewport()->geometry();
    EXPECT_EQ(after.left() - before.left(), 10);
    EXPECT_EQ(before.right() - after.right(), 20);
    EXPECT_EQ(after.top() - before.top(), 5);
    EXPECT_EQ(before.bottom() - after.bottom(), 5);
    EXPECT_EQ(memo.FormattingRect(), memo.viewport()->rect());
}

} // namespace
