// A place in a text (an offset in code units) that follows the edits made around it, as the
// moving cursors of KTextEditor do. Every place decides on its own what an insertion exactly at
// it does to it: text before a place moves it, text after leaves it, and text inserted at it
// lands before or after it as its behaviour says. Places inside a removed range go to its start.
#pragma once

#include <cstddef>

namespace WrenCore {

enum class TInsertBehavior {
    // Text inserted at the place goes after it: the place stays where it is.
    StayOnInsert,
    // Text inserted at the place goes before it: the place moves to the end of the insertion.
    MoveOnInsert,
};

// Where Place is once [Start, End) was replaced by Inserted code units. Start <= End.
constexpr std::size_t PlaceAfterReplace(std::size_t place, TInsertBehavior behavior,
                                        std::size_t start, std::size_t end,
                                        std::size_t inserted) noexcept {
    if (place < start)
        return place;
    if (place > end)
        return place - (end - start) + inserted;
    return behavior == TInsertBehavior::MoveOnInsert ? start + inserted : start;
}

} // namespace WrenCore
