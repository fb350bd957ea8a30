// The history of a text editor's edits, for Undo and Redo. Each step is one action of the user:
// a run of typing, of Delete or of Backspace merges into one step, and edits made between
// BeginStep and EndStep (a drag that moves text: its removal and its insertion) are one step
// too. An edit is recorded as "at Pos, InsertedLength code units replaced Removed", so a step
// costs what it changed, never a copy of the text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace WrenCore {

class TUndoHistory {
public:
    struct REdit {
        std::size_t Pos = 0;
        std::u16string Removed;
        std::size_t InsertedLength = 0;
    };
    // The edits of one step, in the order they were made.
    using TStep = std::vector<REdit>;
    enum class TMerge { None, Typing, Deleting, Backspacing };

    // Records an edit about to be made: at Pos, Removed is replaced by Inserted code units.
    // Merge joins it to the step before when it goes on from where that one ended. Whatever
    // could be redone is gone.
    void Record(std::size_t pos, std::u16string removed, std::size_t inserted,
                TMerge merge = TMerge::None);
    // The edits recorded until EndStep make one step. Steps do not nest.
    void BeginStep();
    void EndStep();
    // The next edit starts a step of its own (the caret moved, say).
    void BreakMerge() noexcept { FLastMerge = TMerge::None; }
    void Clear();

    bool CanUndo() const noexcept { return !FUndo.empty(); }
    bool CanRedo() const noexcept { return !FRedo.empty(); }
    // The step to undo (or redo), taken out of the history. The caller applies its edits from
    // the last to the first, each replacing [Pos, Pos + InsertedLength) by Removed, and hands
    // the edits it made, in the order it made them, to Undone (or Redone).
    TStep TakeUndo();
    TStep TakeRedo();
    void Undone(TStep done);
    void Redone(TStep done);

private:
    std::vector<TStep> FUndo;
    std::vector<TStep> FRedo;
    TMerge FLastMerge = TMerge::None;
    bool FInStep = false;
    bool FStepStarted = false;
};

} // namespace WrenCore
