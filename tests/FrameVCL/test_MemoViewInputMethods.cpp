// Input methods: what they compose is committed where it was shown when the user clicks or
// leaves the pad, and their candidate window hears of every move of the caret.
#include "WrenVcl.Visual.MemoView.h"

#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>

using namespace WrenVcl;

namespace {

// Each UTF-16 code unit of 128 or above becomes '?', so the expected texts can be plain char
// literals.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

// The line edit shares the window so focus has somewhere to go; each test starts with "ab\r\ncd"
// and the caret at 1, between a and b.
class MemoViewInputMethods : public ::testing::Test {
protected:
    void SetUp() override {
        view = new TMemoView(&window);
        other = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        layout->addWidget(other);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        view->setFocus();
        view->SetModelText(u"ab\r\ncd");
        view->SetCaret(1);
    }
    // The event carries preedit text with no attributes and no commit string, so the text is shown
    // at the caret without being in the model yet.
    void Compose(const QString& text) {
        QInputMethodEvent preedit(text, {});
        QCoreApplication::sendEvent(view, &preedit);
    }
    QWidget window;
    TMemoView* view = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(MemoViewInputMethods, AClickCommitsWhatIsComposedWhereItWasShown) {
    Compose(QStringLiteral("x"));
    // Rows are "ab" 0..2, CR LF, "cd" 4..6; the committed x shifts every later offset by one, so a
    // click aimed at 5 lands at 6.
    const QPoint rowBelow = view->RectOfOffset(5).center(); // "c|d"
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowBelow);
    EXPECT_EQ(Narrow(view->Text()), "axb\r\ncd");
    EXPECT_EQ(view->CaretOffset(), 6u) << "the click lands where it was aimed";
    // The commit and the click together are undone in one step.
    view->Undo();
    EXPECT_EQ(Narrow(view->Text()), "ab\r\ncd");
}

TEST_F(MemoViewInputMethods, LeavingThePadCommitsWhatIsComposed) {
    Compose(QStringLiteral("y"));
    // Moving focus to the line edit is enough to commit "y" at offset 1.
    other->setFocus();
    EXPECT_EQ(Narrow(view->Text()), "ayb\r\ncd");
}

TEST_F(MemoViewInputMethods, TheCandidateWindowFollowsTheCaret) {
    QSignalSpy moved(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged);
    view->SetCaret(4);
    EXPECT_GE(moved.count(), 1) << "a move";
    moved.clear();
    view->SetSelection(0, 2);
    EXPECT_GE(moved.count(), 1) << "a selection";
    moved.clear();
    // The spy is cleared after this move so that the last check counts only signals from the
    // insertion.
    view->SetCaret(6);
    moved.clear();
    view->ReplaceText(6, 6, u"\r\nCAP");
    EXPECT_GE(moved.count(), 1) << "a capture";
}

} // namespace
