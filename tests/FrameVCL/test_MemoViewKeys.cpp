// The view's keys, as tables. They run on the offscreen platform (whose key scheme is Windows')
// and, in the suite of the xcb folder, on an X server (the X11 scheme that KDE and GNOME
// include): the two bind some keys differently.
#include "WrenVcl.Visual.MemoView.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>

using namespace WrenVcl;

namespace {

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

class MemoViewKeys : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

public:
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&view, key, modifiers);
    }
    TMemoView view;
};

TEST_F(MemoViewKeys, KeysMoveTheCaretAndExtendTheSelection) {
    // Rows: "aaaa bb" 0..7, CR LF, "aaaa bb" 9..16, CR LF, "aa" 18..20.
    const std::u16string text = u"aaaa bb\r\naaaa bb\r\naa";
    const struct {
        std::size_t from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::size_t caret, anchor;
    } cases[] = {
        {0, Qt::Key_Right, Qt::NoModifier, 1, 1},
        {7, Qt::Key_Right, Qt::NoModifier, 9, 9}, // over the CR LF at once
        {9, Qt::Key_Left, Qt::NoModifier, 7, 7},
        {0, Qt::Key_Right, Qt::ControlModifier, 5, 5},
        {7, Qt::Key_Left, Qt::ControlModifier, 5, 5},
        {5, Qt::Key_Left, Qt::ControlModifier, 0, 0},
        {7, Qt::Key_Right, Qt::ControlModifier, 9, 9},
        {9, Qt::Key_Left, Qt::ControlModifier, 7, 7},
        {2, Qt::Key_End, Qt::NoModifier, 7, 7},
        {12, Qt::Key_Home, Qt::NoModifier, 9, 9},
        {2, Qt::Key_Down, Qt::NoModifier, 11, 11},
        {11, Qt::Key_Down, Qt::NoModifier, 20, 20},
        {20, Qt::Key_Down, Qt::NoModifier, 20, 20},
        {13, Qt::Key_Up, Qt::NoModifier, 4, 4},
        {2, Qt::Key_Up, Qt::NoModifier, 0, 0},
        {3, Qt::Key_End, Qt::ControlModifier, 20, 20},
        {15, Qt::Key_Home, Qt::ControlModifier, 0, 0},
        {0, Qt::Key_PageDown, Qt::NoModifier, 18, 18},
        {19, Qt::Key_PageUp, Qt::NoModifier, 1, 1},
        {0, Qt::Key_Right, Qt::ShiftModifier, 1, 0},
        {1, Qt::Key_End, Qt::ShiftModifier, 7, 1},
        {9, Qt::Key_Left, Qt::ShiftModifier, 7, 9},
        {2, Qt::Key_Down, Qt::ShiftModifier, 11, 2},
        {3, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 0, 3},
        {3, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 5, 3},
        {3, Qt::Key_PageDown, Qt::ShiftModifier, 20, 3},
    };
    view.SetModelText(text);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "from " << c.from << " key " << QKeySequence(c.key).toString().toStdString()
                     << " modifiers " << c.modifiers.toInt());
        view.SetCaret(c.from);
        Key(c.key, c.modifiers);
        EXPECT_EQ(view.CaretOffset(), c.caret);
        EXPECT_EQ(view.AnchorOffset(), c.anchor);
    }
    // A collapsing move goes to the end of the selection it leaves.
    view.SetSelection(1, 4);
    Key(Qt::Key_Left);
    EXPECT_EQ(view.CaretOffset(), 1u);
    view.SetSelection(4, 1);
    Key(Qt::Key_Right);
    EXPECT_EQ(view.CaretOffset(), 4u);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.SelectionStart(), 0u);
    EXPECT_EQ(view.SelectionEnd(), text.size());
    // The caret steps over a character with its combining accent, never between them.
    view.SetModelText(u"e\u0301x");
    view.SetCaret(0);
    Key(Qt::Key_Right);
    EXPECT_EQ(view.CaretOffset(), 2u);
    Key(Qt::Key_Left);
    EXPECT_EQ(view.CaretOffset(), 0u);
}

TEST_F(MemoViewKeys, KeysEditTheText) {
    const struct {
        const char16_t* text;
        std::size_t anchor, caret;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char16_t* after;
        std::size_t caretAfter;
    } cases[] = {
        {u"abc", 2, 2, Qt::Key_Backspace, Qt::NoModifier, u"ac", 1},
        {u"ab\r\nc", 4, 4, Qt::Key_Backspace, Qt::NoModifier, u"abc", 2},
        {u"ab\r\nc", 1, 1, Qt::Key_Delete, Qt::NoModifier, u"a\r\nc", 1},
        {u"ab\r\nc", 2, 2, Qt::Key_Delete, Qt::NoModifier, u"abc", 2},
        {u"a\U0001F600b", 3, 3, Qt::Key_Backspace, Qt::NoModifier, u"ab", 1},
        {u"a\U0001F600b", 1, 1, Qt::Key_Delete, Qt::NoModifier, u"ab", 1},
        {u"one two", 7, 7, Qt::Key_Backspace, Qt::ControlModifier, u"one ", 4},
        {u"ab", 1, 1, Qt::Key_Return, Qt::NoModifier, u"a\r\nb", 3},
        {u"ab", 1, 1, Qt::Key_Return, Qt::ShiftModifier, u"a\r\nb", 3},
        {u"ab", 1, 1, Qt::Key_Enter, Qt::KeypadModifier, u"a\r\nb", 3},
        {u"ab", 1, 1, Qt::Key_Tab, Qt::NoModifier, u"a\tb", 2},
        {u"abc", 0, 2, Qt::Key_X, Qt::NoModifier, u"xc", 1},
        {u"abc", 2, 0, Qt::Key_Delete, Qt::NoModifier, u"c", 0},
        {u"abc", 0, 2, Qt::Key_Backspace, Qt::NoModifier, u"c", 0},
        // A character is a grapheme cluster for Delete; Backspace takes one code point, and the
        // caret never stays inside the CR LF that it may join.
        {u"e\u0301x", 0, 0, Qt::Key_Delete, Qt::NoModifier, u"x", 0},
        {u"e\u0301x", 2, 2, Qt::Key_Backspace, Qt::NoModifier, u"ex", 1},
        {u"a\rx\nb", 3, 3, Qt::Key_Backspace, Qt::NoModifier, u"a\r\nb", 1},
        {u"a\rx\nb", 2, 2, Qt::Key_Delete, Qt::NoModifier, u"a\r\nb", 1},
        // Ctrl+Del is the window's: the view leaves the text alone.
        {u"abc", 1, 1, Qt::Key_Delete, Qt::ControlModifier, u"abc", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text) + " key " + QKeySequence(c.key).toString().toStdString());
        view.SetModelText(c.text);
        view.SetSelection(c.anchor, c.caret);
        Key(c.key, c.modifiers);
        EXPECT_EQ(Narrow(view.Text()), Narrow(c.after));
        EXPECT_EQ(view.CaretOffset(), c.caretAfter);
    }
}

// The window's shortcuts and menus reach it while the view has the focus; the editing keys stay
// in it, and Tab types a tab where QWidget would move the focus on.
TEST(MemoViewInWindow, TheWindowKeepsItsShortcuts) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new TMemoView(&window);
    auto* next = new QLineEdit(&window);
    layout->addWidget(view);
    layout->addWidget(next);
    QStringList fired;
    const QKeySequence windowKeys[] = {
        QKeySequence(Qt::CTRL | Qt::Key_Delete),
        QKeySequence(Qt::CTRL | Qt::Key_D),
        QKeySequence(Qt::CTRL | Qt::Key_S),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
        QKeySequence(Qt::CTRL | Qt::Key_F),
        QKeySequence(Qt::Key_F1),
        QKeySequence(Qt::Key_F3),
        QKeySequence(Qt::SHIFT | Qt::Key_F3),
        QKeySequence(Qt::Key_F9),
        QKeySequence(Qt::ALT | Qt::Key_C),
        QKeySequence(Qt::ALT | Qt::Key_L),
        QKeySequence(Qt::CTRL | Qt::Key_C),
    };
    for (const QKeySequence& keys : windowKeys) {
        auto* shortcut = new QShortcut(keys, &window);
        QObject::connect(shortcut, &QShortcut::activated,
                         [&fired, keys] { fired << keys.toString(); });
    }
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    view->SetModelText(u"abc");
    view->SetSelection(0, 3);
    for (const QKeySequence& keys : windowKeys)
        QTest::keySequence(view, keys);
    EXPECT_EQ(fired.join(' ').toStdString(),
              "Ctrl+Del Ctrl+D Ctrl+S Ctrl+Shift+S Ctrl+F F1 F3 Shift+F3 F9 Alt+C Alt+L");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc")) << "Ctrl+C copies";
    EXPECT_EQ(Narrow(view->Text()), "abc");

    view->SetCaret(1);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(Narrow(view->Text()), "a\tbc");
    QTest::keyClick(view, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_FALSE(view->hasFocus()) << "Shift+Tab leaves the pad";
    EXPECT_EQ(Narrow(view->Text()), "a\tbc");
}

} // namespace
