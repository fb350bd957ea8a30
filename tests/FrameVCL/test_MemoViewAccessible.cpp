// What screen readers get from the pad: events of the types their bridge expects, with model
// offsets and never the whole of a big text, and queries that read only the piece they return.
#include "WrenVcl.Visual.MemoView.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace WrenVcl;

namespace {

// What a bridge would read of each event: AT-SPI's casts an event to the class its type names.
struct RTold {
    QAccessible::Event Type;
    int Position = -1;
    qsizetype Removed = -1;
    qsizetype Inserted = -1;
    bool ClassMatchesType = false;
};

RTold Read(QAccessibleEvent* event) {
    switch (event->type()) {
    case QAccessible::TextInserted:
        if (auto* typed = dynamic_cast<QAccessibleTextInsertEvent*>(event))
            return {event->type(), typed->changePosition(), 0, typed->textInserted().size(), true};
        break;
    case QAccessible::TextRemoved:
        if (auto* typed = dynamic_cast<QAccessibleTextRemoveEvent*>(event))
            return {event->type(), typed->changePosition(), typed->textRemoved().size(), 0, true};
        break;
    case QAccessible::TextUpdated:
        if (auto* typed = dynamic_cast<QAccessibleTextUpdateEvent*>(event))
            return {event->type(), typed->changePosition(), typed->textRemoved().size(),
                    typed->textInserted().size(), true};
        break;
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
        if (auto* typed = dynamic_cast<QAccessibleTextCursorEvent*>(event))
            return {event->type(), typed->cursorPosition(), -1, -1, true};
        break;
    default:
        break;
    }
    return {event->type()};
}

// A view with a screen reader listening (the test platform has no accessibility bridge, so Qt
// would drop the events): it keeps what it tells.
class TListenedView : public TMemoView {
public:
    std::vector<RTold> Told;

protected:
    bool AccessibleListens() const override { return true; }
    void TellAccessible(QAccessibleEvent* event) override { Told.push_back(Read(event)); }
};

class MemoViewAccessible : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    std::vector<RTold> TextChanges() const {
        std::vector<RTold> changes;
        for (const RTold& told : view.Told)
            if (told.Type == QAccessible::TextInserted || told.Type == QAccessible::TextRemoved ||
                told.Type == QAccessible::TextUpdated)
                changes.push_back(told);
        return changes;
    }
    TListenedView view;
};

TEST_F(MemoViewAccessible, ChangesAreToldAsTypedEventsInModelOffsets) {
    view.SetModelText(u"ab\r\ncd");
    view.SetCaret(6);
    view.Told.clear();
    QTest::keyClicks(&view, "x");
    view.SetSelection(0, 4);
    QTest::keyClicks(&view, "Y");
    QTest::keyClick(&view, Qt::Key_Backspace);
    view.Undo();
    view.ReplaceText(view.Model().Length(), view.Model().Length(), u"\r\nCAP");
    for (const RTold& told : view.Told)
        EXPECT_TRUE(told.ClassMatchesType) << told.Type;
    const std::vector<RTold> changes = TextChanges();
    ASSERT_EQ(changes.size(), 5u);
    const struct {
        QAccessible::Event type;
        int position;
        qsizetype removed, inserted;
    } expected[] = {
        {QAccessible::TextInserted, 6, 0, 1}, // x at the end
        {QAccessible::TextUpdated, 0, 4, 1},  // "ab" CR LF typed over
        {QAccessible::TextRemoved, 0, 1, 0},  // Backspace
        {QAccessible::TextInserted, 0, 0, 1}, // and its undo
        {QAccessible::TextInserted, 4, 0, 5}, // a capture
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].Type, expected[i].type);
        EXPECT_EQ(changes[i].Position, expected[i].position);
        EXPECT_EQ(changes[i].Removed, expected[i].removed);
        EXPECT_EQ(changes[i].Inserted, expected[i].inserted);
    }
    EXPECT_TRUE(std::any_of(view.Told.begin(), view.Told.end(), [](const RTold& told) {
        return told.Type == QAccessible::TextCaretMoved && told.Position == 7;
    })) << "the caret after the x typed";
}

// A whole big text (a pad loaded, Clear text) is not put into one event: the bridge would send
// it over D-Bus at once.
TEST_F(MemoViewAccessible, ABigChangeIsNotToldAsText) {
    std::u16string big;
    for (int i = 0; i < 100000; ++i)
        big += u"a line of the pad\r\n";
    view.SetModelText(big);
    view.SetCaret(view.Model().Length());
    view.SetModelText(u"");
    view.ReplaceText(0, 0, big);
    for (const RTold& told : TextChanges()) {
        EXPECT_LT(told.Removed, 100000);
        EXPECT_LT(told.Inserted, 100000);
    }
    for (const RTold& told : view.Told)
        EXPECT_TRUE(told.ClassMatchesType) << told.Type;
}

TEST_F(MemoViewAccessible, QueriesAnswerWithTheirPieceOnly) {
    // Rows: "one two" 0..7, CR LF, "e" U+0301 "x" 9..12, CR LF, "" 14.
    view.SetModelText(u"one two\r\ne\u0301x\r\n");
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    ASSERT_NE(text, nullptr);
    const struct {
        const char* name;
        int offset;
        QAccessible::TextBoundaryType type;
        int which; // -1 before, 0 at, 1 after
        QString piece;
        int start, end;
    } cases[] = {
        {"a character", 1, QAccessible::CharBoundary, 0, "n", 1, 2},
        {"an accented one is whole", 9, QAccessible::CharBoundary, 0, "e\u0301", 9, 11},
        {"the one after it", 9, QAccessible::CharBoundary, 1, "x", 11, 12},
        {"a word", 5, QAccessible::WordBoundary, 0, "two", 4, 7},
        {"the word before", 5, QAccessible::WordBoundary, -1, " ", 3, 4},
        {"a row with its break", 2, QAccessible::LineBoundary, 0, "one two\r\n", 0, 9},
        {"the row after", 2, QAccessible::LineBoundary, 1, "e\u0301x\r\n", 9, 14},
        {"nothing before the first row", 2, QAccessible::LineBoundary, -1, "", 0, 0},
        {"the empty last row", 14, QAccessible::LineBoundary, 0, "", 14, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int start = -1, end = -1;
        const QString piece = c.which < 0   ? text->textBeforeOffset(c.offset, c.type, &start, &end)
                              : c.which > 0 ? text->textAfterOffset(c.offset, c.type, &start, &end)
                                            : text->textAtOffset(c.offset, c.type, &start, &end);
        EXPECT_EQ(piece, c.piece);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

} // namespace
