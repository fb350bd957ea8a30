// Captures are added as whole lines at the end of the pad while the user types and selects:
// each place the view keeps has its rule for text inserted right at it, so that a capture never
// joins what the user is typing or has selected, and nothing of either is lost.
#include "WrenVcl.Visual.Memo.h"

#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace WrenVcl;

namespace {

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

// The memo is shown and exposed before each test, so key clicks and input method events reach a
// visible widget with a laid-out viewport.
class MemoViewCaptures : public ::testing::Test {
protected:
    void SetUp() override {
        memo.resize(400, 300);
        memo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    }
    TTesselMemo memo;
};

// One memo is reused for every case: SetText replaces the whole text, SetSelection places anchor
// then caret, Lines().Add appends the capture, and the places are checked before the case's action
// runs, so the capture's own effect is told apart from the user's.
TEST_F(MemoViewCaptures, ACaptureNeverJoinsWhatTheUserTypesOrSelects) {
    // Each helper returns an action for later, so a case can describe its user step before the
    // memo it acts on exists in the loop.
    const auto type = [](const char* keys) {
        return [keys](TTesselMemo& m) { QTest::keyClicks(&m, keys); };
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [k, modifiers](TTesselMemo& m) { QTest::keyClick(&m, k, modifiers); };
    };
    const struct {
        const char* name;
        const char16_t* text;
        std::size_t anchor, caret;
        std::function<void(TTesselMemo&)> after;
        const char* expected;
        // Offsets count UTF-16 code units; for example "a\r\n" with the caret at 3 gets "CAP\r\n",
        // five units, inserted at 3, so a caret that follows the new lines ends at 3 + 5 = 8.
        std::size_t anchorAfter, caretAfter; // after the capture, before After
    } cases[] = {
        {"typing goes on in the unfinished row", u"a\r\nnote", 7, 7, type("more"),
         "a\r\nnotemore\r\nCAP", 7, 7},
        {"a selection of the last row does not take the capture in", u"a\r\nnote", 3, 7,
         key(Qt::Key_Delete), "a\r\n\r\nCAP", 3, 7},
        {"nor does one made backwards", u"a\r\nnote", 7, 3, key(Qt::Key_Delete), "a\r\n\r\nCAP", 7,
         3},
        {"typing over all of the text", u"note", 0, 4, type("x"), "x\r\nCAP", 0, 4},
        {"a selection ending at a final break", u"a\r\nb\r\n", 3, 6, key(Qt::Key_Delete),
         "a\r\nCAP\r\n", 3, 6},
        {"a caret after a final break follows the new lines", u"a\r\n", 3, 3, type("x"),
         "a\r\nCAP\r\nx", 8, 8},
        {"so does one in an empty pad", u"", 0, 0, type("x"), "CAP\r\nx", 5, 5},
        {"a caret elsewhere stays", u"ab\r\ncd", 1, 1, type("x"), "axb\r\ncd\r\nCAP", 1, 1},
        {"an input method's commit goes on in the unfinished row", u"note", 4, 4,
         [](TTesselMemo& m) {
             // A commit with no preedit puts "d" at the caret, 4, which stayed before the break
             // the capture added, so the result is "noted\r\nCAP".
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("d"));
             QCoreApplication::sendEvent(&m, &commit);
         },
         "noted\r\nCAP", 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        memo.SetText(std::u16string_view(c.text));
        memo.SetSelection(c.anchor, c.caret);
        // Where the last row is unfinished, a break comes before "CAP"; after a final break
        // "CAP\r\n" goes at the end, as in "a\r\nb\r\n", where the selection 3..6 keeps covering
        // just "b\r\n".
        memo.Lines().Add(u"CAP");
        EXPECT_EQ(memo.AnchorOffset(), c.anchorAfter);
        EXPECT_EQ(memo.CaretOffset(), c.caretAfter);
        c.after(memo);
        EXPECT_EQ(Narrow(memo.Text()), c.expected);
    }
}

// Moving text is one action, undone in one step.
TEST_F(MemoViewCaptures, MovingTextIsOneUndoStep) {
    // SetText leaves nothing to undo, which is what lets IsUndoAvailable below prove that the move
    // took a single step.
    memo.SetText(std::u16string_view(u"one two three"));
    // Moving "two " (4..8) to the end (13) gives "one threetwo "; the moved text stays selected at
    // its new place, 9..13.
    memo.MoveTextByUser(4, 8, 13);
    EXPECT_EQ(Narrow(memo.Text()), "one threetwo ");
    EXPECT_EQ(memo.SelectionStart(), 9u);
    EXPECT_EQ(memo.SelectionEnd(), 13u);
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Narrow(memo.Text()), "one two three");
    EXPECT_FALSE(memo.IsUndoAvailable());
    memo.Redo();
    EXPECT_EQ(Narrow(memo.Text()), "one threetwo ");
    // Moving it back to the front shows that a destination before the source works as well.
    memo.MoveTextByUser(9, 13, 0);
    EXPECT_EQ(Narrow(memo.Text()), "two one three");
    memo.Undo();
    EXPECT_EQ(Narrow(memo.Text()), "one threetwo ");
}

} // namespace
