// The history of the pad's edits, without the editor: which edits make one step, and the
// undo and redo of a step of several edits.
#include "WrenCore.UndoHistory.h"

#include "WrenCore.Errors.h"

#include <gtest/gtest.h>

#include <string>

using WrenCore::TUndoHistory;

namespace {

// A text edited as the editor does: each edit recorded, then made.
struct TEditedText {
    std::u16string Text;
    TUndoHistory History;

    void Edit(std::size_t start, std::size_t end, std::u16string_view text,
              TUndoHistory::TMerge merge = TUndoHistory::TMerge::None) {
        History.Record(start, Text.substr(start, end - start), text.size(), merge);
        Text.replace(start, end - start, text);
    }
    TUndoHistory::TStep Apply(const TUndoHistory::TStep& step) {
        TUndoHistory::TStep done;
        for (auto edit = step.rbegin(); edit != step.rend(); ++edit) {
            done.push_back(
                {edit->Pos, Text.substr(edit->Pos, edit->InsertedLength), edit->Removed.size()});
            Text.replace(edit->Pos, edit->InsertedLength, edit->Removed);
        }
        return done;
    }
    void Undo() { History.Undone(Apply(History.TakeUndo())); }
    void Redo() { History.Redone(Apply(History.TakeRedo())); }
};

TEST(UndoHistory, RunsOfTypingDeletingAndBackspacingAreOneStepEach) {
    using M = TUndoHistory::TMerge;
    TEditedText t{u"start", {}};
    t.Edit(5, 5, u" ", M::Typing);
    t.Edit(6, 6, u"ab", M::Typing);
    t.Edit(7, 8, u"", M::Backspacing);
    t.Edit(6, 7, u"", M::Backspacing);
    t.Edit(0, 1, u"", M::Deleting);
    t.Edit(0, 1, u"", M::Deleting);
    EXPECT_EQ(t.Text, u"art ");
    t.Undo();
    EXPECT_EQ(t.Text, u"start ");
    t.Undo();
    EXPECT_EQ(t.Text, u"start ab");
    t.Undo();
    EXPECT_EQ(t.Text, u"start");
    EXPECT_FALSE(t.History.CanUndo());
    t.Redo();
    t.Redo();
    EXPECT_EQ(t.Text, u"start ");
    // A new edit drops what could be redone.
    t.Edit(0, 0, u">");
    EXPECT_FALSE(t.History.CanRedo());
    // Typing that does not go on from where the last stopped is a step of its own.
    t.Edit(3, 3, u"x", M::Typing);
    t.Edit(0, 0, u"y", M::Typing);
    t.Undo();
    EXPECT_EQ(t.Text, u">stxart ");
}

// Moving text, a removal and an insertion, is one action: one step undoes and redoes both.
TEST(UndoHistory, TheEditsOfAStepAreUndoneTogether) {
    TEditedText t{u"one two three", {}};
    t.History.BeginStep();
    t.Edit(4, 8, u"");
    t.Edit(9, 9, u"two ");
    t.History.EndStep();
    EXPECT_EQ(t.Text, u"one threetwo ");
    t.Undo();
    EXPECT_EQ(t.Text, u"one two three");
    EXPECT_FALSE(t.History.CanUndo());
    t.Redo();
    EXPECT_EQ(t.Text, u"one threetwo ");
    t.Undo();
    EXPECT_EQ(t.Text, u"one two three");
    // Typing right after a step does not merge into it.
    t.History.Redone(t.Apply(t.History.TakeRedo()));
    t.Edit(13, 13, u"!", TUndoHistory::TMerge::Typing);
    t.Undo();
    EXPECT_EQ(t.Text, u"one threetwo ");
    EXPECT_THROW(
        {
            t.History.BeginStep();
            t.History.BeginStep();
        },
        WrenCore::Exception);
}

} // namespace
