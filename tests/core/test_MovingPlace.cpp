// Places that follow the edits around them, each with its own rule for an insertion at it.
#include "WrenCore.MovingPlace.h"

#include <gtest/gtest.h>

using WrenCore::PlaceAfterReplace;
using WrenCore::TInsertBehavior;

namespace {

// Each case replaces start..end with inserted characters. A place before start stays. A place
// after end shifts by inserted minus the removed length: 6, with 2..5 replaced by 7, gives 6 + 7 -
// 3 = 10. A place inside the range goes to start, or to start plus inserted when moving. At a pure
// insertion point, the behavior picks 5 or 9.
TEST(MovingPlace, FollowsTheEditsAroundIt) {
    constexpr auto Stay = TInsertBehavior::StayOnInsert;
    constexpr auto Move = TInsertBehavior::MoveOnInsert;
    const struct {
        const char* name;
        std::size_t place;
        TInsertBehavior behavior;
        std::size_t start, end, inserted;
        std::size_t after;
    } cases[] = {
        {"before an insertion", 3, Move, 5, 5, 4, 3},
        {"after an insertion", 7, Stay, 5, 5, 4, 11},
        {"at an insertion, staying", 5, Stay, 5, 5, 4, 5},
        {"at an insertion, moving", 5, Move, 5, 5, 4, 9},
        {"after a removal", 9, Stay, 2, 5, 0, 6},
        {"inside a removal", 4, Move, 2, 5, 0, 2},
        {"at the end of a removal", 5, Stay, 2, 5, 0, 2},
        {"inside a replaced range, staying", 3, Stay, 2, 5, 7, 2},
        {"inside a replaced range, moving", 3, Move, 2, 5, 7, 9},
        {"after a replaced range", 6, Stay, 2, 5, 7, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceAfterReplace(c.place, c.behavior, c.start, c.end, c.inserted), c.after)
            << c.name;
}

} // namespace
