// The view that paints the pad from its model: keys, mouse, history, long rows, input methods
// and the window's shortcuts, each checked on the model's text and offsets.
#include "WrenVcl.Visual.MemoView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace WrenVcl;

namespace {

// Each non-ASCII unit becomes '?', so texts compare and print as std::string in failure messages.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

class MemoView : public ::testing::Test {
protected:
    // The test waits until the view is exposed, so that row rectangles and mouse points map to
    // real geometry.
    void SetUp() override {
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

public:
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&view, key, modifiers);
    }
    // The centre of the place Offset, in the viewport.
    QPoint PointOf(std::size_t offset) const { return view.RectOfOffset(offset).center(); }
    TMemoView view;
};

TEST_F(MemoView, OverwriteModeTypesOverTheNextCharacter) {
    view.SetModelText(u"abc\r\nde");
    Key(Qt::Key_Insert);
    ASSERT_TRUE(view.Overwrite());
    QTest::keyClicks(&view, "x");
    EXPECT_EQ(Narrow(view.Text()), "xbc\r\nde");
    // Backspace, being a typed character too, takes the character after the caret.
    Key(Qt::Key_Backspace);
    // The caret was at 1 after typing "x", so Backspace removed the "b" after it.
    EXPECT_EQ(Narrow(view.Text()), "xc\r\nde");
    // At the end of a row the character is added, never typed over the break.
    view.SetCaret(2);
    QTest::keyClicks(&view, "yz");
    EXPECT_EQ(Narrow(view.Text()), "xcyz\r\nde");
    // Insert toggles back to insert mode, so "w" is added in front of the text.
    Key(Qt::Key_Insert);
    EXPECT_FALSE(view.Overwrite());
    view.SetCaret(0);
    QTest::keyClicks(&view, "w");
    EXPECT_EQ(Narrow(view.Text()), "wxcyz\r\nde");
}

TEST_F(MemoView, TypingIsOneUndoStepAndProgrammaticChangesEndTheHistory) {
    QSignalSpy changes(&view, &TMemoView::textChanged);
    view.SetModelText(u"start");
    view.SetCaret(5);
    QTest::keyClicks(&view, " typed");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Narrow(view.Text()), "start typ");
    // Both backspaces were one undo step because they followed each other with no move between
    // them.
    Key(Qt::Key_Z, Qt::ControlModifier); // the two backspaces
    EXPECT_EQ(Narrow(view.Text()), "start typed");
    Key(Qt::Key_Z, Qt::ControlModifier); // the typing
    EXPECT_EQ(Narrow(view.Text()), "start");
    EXPECT_FALSE(view.IsUndoAvailable());
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Narrow(view.Text()), "start typed");
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Narrow(view.Text()), "start typ");
    EXPECT_FALSE(view.IsRedoAvailable());
    // A move between two runs of typing makes two steps.
    view.SetCaret(0);
    QTest::keyClicks(&view, "1");
    view.SetCaret(view.Text().size());
    QTest::keyClicks(&view, "2");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Narrow(view.Text()), "1start typ");
    // A capture appended ends the history; the caret at the end of the row typed stays there.
    view.SetCaret(view.Text().size());
    view.ReplaceText(view.Text().size(), view.Text().size(), u"\r\ncaptured");
    // "start typ" grew to "1start typ", whose end is offset 10. The caret stays there and does not
    // follow the appended capture.
    EXPECT_EQ(view.CaretOffset(), 10u);
    // The append ended the history, so undo has nothing left to revert.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Narrow(view.Text()), "1start typ\r\ncaptured");
    // Typing, backspaces, undos, redos and the append each emitted textChanged, more than eight
    // signals in all.
    EXPECT_GT(changes.count(), 8);
}

// A row longer than the view lays out shows cut, with a note that is never text: deleting its
// end and undoing brings it back whole, and copying gives all of it.
TEST_F(MemoView, ALongRowActsOnItsWholeText) {
    // The row is 5 + 20003 + 2 (the surrogate pair) + 3 = 20013 units long and begins at offset 7,
    // after "first\r\n".
    const std::u16string row = u"begin" + std::u16string(20003, u'x') + u"\U0001F600end";
    const std::u16string original = u"first\r\n" + row + u"\r\nlast";
    view.SetModelText(original);
    // A click on the note is the row's end.
    view.SetCaret(7 + TMemoView::ShownRowLimit / 2);
    view.EnsureCaretVisible();
    // The shown part of the row ends at ShownRowLimit, where the note starts. A point 40 pixels
    // into the note maps to the true row end, 7 + 20013.
    const QRect noteStart = view.RectOfOffset(7 + TMemoView::ShownRowLimit);
    EXPECT_EQ(view.OffsetAt(noteStart.center() + QPoint(40, 0)), 7 + row.size());
    view.SetCaret(7 + 5);
    // Shift+End goes to the true end of the row, not to where the shown part is cut.
    Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(view.SelectionEnd(), 7 + row.size());
    Key(Qt::Key_C, Qt::ControlModifier);
    // The copy runs from offset 5 of the row to its end, hidden part included.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), row.substr(5));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Narrow(view.Text()), "first\r\nbegin\r\nlast");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view.Text(), original);
    // Redo then undo again checks that the whole row survives a second round trip.
    Key(Qt::Key_Y, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view.Text(), original);
    // Typing at the start, then at once past it: each where the user put it.
    view.SetCaret(7);
    QTest::keyClicks(&view, "xyz");
    // "xyz" is inserted at the row's start. Shift+End then selects from after it to the row's true
    // end, and "Q" replaces all of that.
    Key(Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClicks(&view, "Q");
    EXPECT_EQ(Narrow(view.Text()), "first\r\nxyzQ\r\nlast");
}

TEST_F(MemoView, TheCaretIsNeverInsideABreakOrASurrogatePair) {
    // Offsets: 'a' 0, the break 1–2, the emoji 3–4, 'b' 5, end 6. Asking 2 lands before the break
    // (1), 4 before the pair (3), and 99 is clamped to 6.
    view.SetModelText(u"a\r\n\U0001F600b");
    const struct { std::size_t asked, caret; } cases[] = {{2, 1}, {4, 3}, {5, 5}, {99, 6}};
    for (const auto& c : cases) {
        view.SetCaret(c.asked);
        EXPECT_EQ(view.CaretOffset(), c.caret) << c.asked;
    }
    view.SetCaret(3);
    // From 3, Right passes the whole surrogate pair and lands on 5.
    Key(Qt::Key_Right);
    EXPECT_EQ(view.CaretOffset(), 5u);
}

TEST_F(MemoView, PasteAndDropsConvertLineBreaks) {
    view.SetModelText(u"[]");
    view.SetCaret(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo\rthree"));
    Key(Qt::Key_V, Qt::ControlModifier);
    // The lone LF and the lone CR each become CRLF.
    EXPECT_EQ(Narrow(view.Text()), "[one\r\ntwo\r\nthree]");
    // The caret lands after the paste: 1 + 3 + 2 + 3 + 2 + 5 = 16.
    EXPECT_EQ(view.CaretOffset(), 16u);
    // A clipboard without text changes nothing.
    auto* picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    // setMimeData hands the data to the clipboard, which then owns it.
    QGuiApplication::clipboard()->setMimeData(picture);
    view.Paste();
    EXPECT_EQ(Narrow(view.Text()), "[one\r\ntwo\r\nthree]");

    view.SetModelText(u"ab");
    QMimeData dropped;
    dropped.setText(QStringLiteral("x\ny"));
    // A drop goes where the drag entering the view was taken.
    QDragEnterEvent enter(PointOf(1), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent only after the drag enter is accepted.
    QCoreApplication::sendEvent(view.viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(PointOf(1)), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    // The dropped LF is converted to CRLF and inserted at offset 1.
    EXPECT_EQ(Narrow(view.Text()), "ax\r\nyb");
}

TEST_F(MemoView, MouseClicksAndDragsSelect) {
    view.SetModelText(u"one two three\r\nsecond row\r\nlast");
    const struct {
        const char* name;
        void (*act)(MemoView&);
        std::size_t anchor, caret;
    } cases[] = {
        {"click",
         [](MemoView& t) {
             QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.PointOf(5));
         },
         5, 5},
        {"shift click",
         [](MemoView& t) {
             t.view.SetCaret(1);
             QTest::mouseClick(t.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, t.PointOf(18));
         },
         1, 18},
        {"double click",
         [](MemoView& t) {
             // A double click on offset 5 selects the word "two", offsets 4–7.
             QTest::mouseDClick(t.view.viewport(), Qt::LeftButton, {}, t.PointOf(5));
         },
         4, 7},
        {"triple click",
         [](MemoView& t) {
             // A triple click on the second row selects from 15 to 27, which is "second row"
             // together with its CRLF.
             QTest::mouseDClick(t.view.viewport(), Qt::LeftButton, {}, t.PointOf(18));
             QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.PointOf(18));
         },
         15, 27},
        {"drag",
         [](MemoView& t) {
             QTest::mousePress(t.view.viewport(), Qt::LeftButton, {}, t.PointOf(2));
             QTest::mouseMove(t.view.viewport(), t.PointOf(20));
             QTest::mouseRelease(t.view.viewport(), Qt::LeftButton, {}, t.PointOf(20));
         },
         2, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.SetCaret(0);
        // The wait is longer than the double-click interval, so the previous case's clicks do not
        // join this one's.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        c.act(*this);
        EXPECT_EQ(view.AnchorOffset(), c.anchor);
        EXPECT_EQ(view.CaretOffset(), c.caret);
    }
}

TEST_F(MemoView, TheContextMenuOffersTheEditCommands) {
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    view.SetModelText(u"abc");
    view.SetSelection(0, 1);
    QContextMenuEvent open(QContextMenuEvent::Mouse, PointOf(1),
                           view.viewport()->mapToGlobal(PointOf(1)));
    QCoreApplication::sendEvent(view.viewport(), &open);
    // The menu is looked up as a child of the view.
    auto* menu = view.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            names << action->objectName() + (action->isEnabled() ? "+" : "-");
    // SetModelText leaves no history, so undo and redo are disabled. The selection of "a" enables
    // cut, copy and delete, and the clipboard text enables paste.
    EXPECT_EQ(names.join(' ').toStdString(),
              "edit-undo- edit-redo- edit-cut+ edit-copy+ edit-paste+ edit-delete+ select-all+");
    for (QAction* action : menu->actions())
        if (action->objectName() == "edit-delete")
            action->trigger();
    EXPECT_EQ(Narrow(view.Text()), "bc");
    menu->close();
}

TEST_F(MemoView, InputMethodsCommitThroughTheEditPath) {
    view.SetModelText(u"ab");
    view.SetCaret(1);
    QInputMethodEvent preedit(QStringLiteral("e"), {});
    QCoreApplication::sendEvent(&view, &preedit);
    // The preedit text is shown but never enters the model.
    EXPECT_EQ(Narrow(view.Text()), "ab") << "the preedit is not text";
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u00e9"));
    QCoreApplication::sendEvent(&view, &commit);
    EXPECT_EQ(view.Text(), u"a\u00e9b");
    EXPECT_EQ(view.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("a\u00e9b"));
    // After the commit the caret is at 2, just past "é".
    EXPECT_EQ(view.inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    EXPECT_TRUE(view.inputMethodQuery(Qt::ImCursorRectangle).toRect().isValid());
    // Undo removes the commit, because it went through the same edit history as typing.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Narrow(view.Text()), "ab");
}

// Assistive tools read and edit the text in model offsets, a range at a time.
TEST_F(MemoView, AccessibleTextAndEditableText) {
    // As with a screen reader listening: the view tells of its changes too.
    QAccessible::setActive(true);
    view.SetModelText(u"one\r\ntwo");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTextInterface* text = accessible->textInterface();
    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(editable, nullptr);
    EXPECT_TRUE(accessible->state().editable);
    // Offsets are the model's, so the CRLF counts as two characters: 3 + 2 + 3 = 8.
    EXPECT_EQ(text->characterCount(), 8);
    EXPECT_EQ(text->text(5, 8), QStringLiteral("two"));
    text->setSelection(0, 5, 7);
    EXPECT_EQ(view.SelectionStart(), 5u);
    EXPECT_EQ(text->cursorPosition(), 7);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 7);
    EXPECT_EQ(text->offsetAtPoint(view.viewport()->mapToGlobal(PointOf(6))), 6);
    // The inserted LF becomes CRLF, giving "one!\r\n" followed by the original break and "two".
    editable->insertText(3, QStringLiteral("!\n"));
    EXPECT_EQ(Narrow(view.Text()), "one!\r\n\r\ntwo");
    editable->deleteText(0, 3);
    EXPECT_EQ(Narrow(view.Text()), "!\r\n\r\ntwo");
    // Undo reverts only the last accessible edit, the deletion.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Narrow(view.Text()), "one!\r\n\r\ntwo") << "its edits are the user's";
    QAccessible::setActive(false);
}

TEST_F(MemoView, ThePlaceholderShowsOnlyWhenEmpty) {
    const auto picture = [this] {
        QCoreApplication::processEvents();
        return view.viewport()->grab().toImage();
    };
    // Without the focus no caret blinks between the pictures.
    view.setFocusPolicy(Qt::NoFocus);
    view.clearFocus();
    view.SetModelText(u"");
    const QImage blank = picture();
    view.setProperty("placeholderText", QStringLiteral("PAD (captured text)"));
    EXPECT_EQ(view.placeholderText(), QStringLiteral("PAD (captured text)"));
    EXPECT_NE(picture(), blank);
    view.SetModelText(u" ");
    // A space makes the text non-empty, so the placeholder goes, and a space paints nothing, so
    // the picture equals the blank one.
    EXPECT_EQ(picture(), blank) << "a space shows nothing, nor the placeholder";
}

TEST_F(MemoView, SelectionAndMarksPaintAsRanges) {
    view.SetModelText(u"needle hay needle");
    const auto countOf = [this](QColor colour) {
        QCoreApplication::processEvents();
        const QImage image = view.viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == colour;
        return count;
    };
    // Magenta is otherwise absent from the view, so every matching pixel belongs to a mark.
    const QColor markColour(255, 0, 255);
    EXPECT_EQ(countOf(markColour), 0);
    view.SetMarks({{0, 6, markColour}});
    const int one = countOf(markColour);
    EXPECT_GT(one, 0);
    view.SetMarks({{0, 6, markColour}, {11, 6, markColour}});
    // Both marks cover six characters, so the pixel count roughly doubles, within a quarter of one
    // mark.
    EXPECT_NEAR(countOf(markColour), 2 * one, one / 4);
    view.SetMarks({});
    EXPECT_EQ(countOf(markColour), 0);
}

// Light or dark, the view paints in its palette's colours.
TEST_F(MemoView, PaintsInThePalettesColours) {
    view.SetModelText(u"HHHH\r\n||||");
    view.setFocusPolicy(Qt::NoFocus);
    view.clearFocus();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette colours = view.palette();
        const QColor base = dark ? QColor(32, 33, 36) : QColor(255, 255, 255);
        const QColor text = dark ? QColor(232, 234, 237) : QColor(0, 0, 0);
        colours.setColor(QPalette::Base, base);
        colours.setColor(QPalette::Text, text);
        view.setPalette(colours);
        QCoreApplication::processEvents();
        const QImage image = view.viewport()->grab().toImage();
        int baseCount = 0, textCount = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                baseCount += pixel == base;
                // Text is drawn smoothed: its strokes are near the text colour.
                textCount += std::abs(pixel.red() - text.red()) +
                                 std::abs(pixel.green() - text.green()) +
                                 std::abs(pixel.blue() - text.blue()) <
                             120;
            }
        // More than nine tenths of the pixels must be exactly the base colour.
        EXPECT_GT(baseCount, image.width() * image.height() * 9 / 10);
        EXPECT_GT(textCount, 10);
    }
}

// Each row is "row\r\n", five units long, so 500 * 5 + 2 is the 'w' of row 500.
TEST_F(MemoView, CentringAndTheOffsetAtAPoint) {
    std::u16string text;
    for (int i = 0; i < 1000; ++i)
        text += u"row\r\n";
    view.SetModelText(text);
    view.CenterOn(500 * 5 + 2);
    const int first = view.FirstVisibleRow();
    // After CenterOn, row 500 lies inside the visible rows.
    EXPECT_LT(first, 500);
    EXPECT_GT(first + view.VisibleRowCount(), 500);
    EXPECT_EQ(view.OffsetAt(view.RectOfOffset(500 * 5 + 2).center()), 500u * 5 + 2);
    view.verticalScrollBar()->setValue(0);
    // A point above and left of the viewport maps to offset 0.
    EXPECT_EQ(view.OffsetAt(QPoint(-5, -5)), 0u);
    view.SetCaret(text.size());
    view.EnsureCaretVisible();
    // Even the very end of the text is scrolled into view by EnsureCaretVisible.
    EXPECT_TRUE(view.viewport()->rect().contains(view.RectOfOffset(text.size())));
}

} // namespace
