/*
 * Holds two stacks of steps: Record pushes edits onto FUndo and empties FRedo, TakeUndo and
 * TakeRedo pop a step, and Undone and Redone push the caller's applied edits onto the other stack.
 * FLastMerge names the kind of the last recorded single-edit step that the next edit may extend;
 * EndStep, Clear, BreakMerge and both Take calls reset it.
 */
#include "WrenCore.UndoHistory.h"

#include "WrenCore.Errors.h"

#include <utility>

namespace WrenCore {

void TUndoHistory::Record(std::size_t pos, std::u16string removed, std::size_t inserted,
                          TMerge merge) {
    FRedo.clear();
    if (FInStep) {
        // One step for all the edits of the action, none merged with another.
        if (!FStepStarted)
            FUndo.emplace_back();
        FStepStarted = true;
        FUndo.back().push_back({pos, std::move(removed), inserted});
        FLastMerge = TMerge::None;
        return;
    }
    // Only a one-edit step whose kind matches FLastMerge is extended; a step built between
    // BeginStep and EndStep ends with FLastMerge None, so it never grows afterwards.
    if (merge != TMerge::None && merge == FLastMerge && !FUndo.empty() &&
        FUndo.back().size() == 1) {
        REdit& last = FUndo.back().front();
        if (merge == TMerge::Typing && last.Pos + last.InsertedLength == pos) {
            last.Removed += removed;
            last.InsertedLength += inserted;
            return;
        }
        if (merge == TMerge::Deleting && last.InsertedLength == 0 && inserted == 0 &&
            last.Pos == pos) {
            last.Removed += removed;
            return;
        }
        // Backspace removes just before the last removal: last at Pos 8 removed "c", backspacing
        // at 7 removes "b", giving Pos 7 and Removed "bc".
        if (merge == TMerge::Backspacing && last.InsertedLength == 0 && inserted == 0 &&
            last.Pos == pos + removed.size()) {
            last.Removed.insert(0, removed);
            last.Pos = pos;
            return;
        }
    }
    FUndo.push_back({{pos, std::move(removed), inserted}});
    FLastMerge = merge;
}

void TUndoHistory::BeginStep() {
    if (FInStep)
        throw Exception(u"TUndoHistory.BeginStep: a step is open already");
    FInStep = true;
    FStepStarted = false;
}

void TUndoHistory::EndStep() {
    FInStep = false;
    FStepStarted = false;
    FLastMerge = TMerge::None;
}

void TUndoHistory::Clear() {
    FUndo.clear();
    FRedo.clear();
    FLastMerge = TMerge::None;
}

TUndoHistory::TStep TUndoHistory::TakeUndo() {
    FLastMerge = TMerge::None;
    if (FUndo.empty())
        return {};
    TStep step = std::move(FUndo.back());
    FUndo.pop_back();
    return step;
}

TUndoHistory::TStep TUndoHistory::TakeRedo() {
    FLastMerge = TMerge::None;
    if (FRedo.empty())
        return {};
    TStep step = std::move(FRedo.back());
    FRedo.pop_back();
    return step;
}

void TUndoHistory::Undone(TStep done) {
    // An empty step is dropped, so CanRedo never reports a step that changes nothing.
    if (!done.empty())
        FRedo.push_back(std::move(done));
}

void TUndoHistory::Redone(TStep done) {
    if (!done.empty())
        FUndo.push_back(std::move(done));
}

} // namespace WrenCore
