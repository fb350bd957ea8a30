// TTextFinder: where a text occurs in a memo's text, forward or backward from a position,
// wrapping round the ends as an editor's find does.
//
// Without MatchCase two texts match when they are equal after Qt's case folding of each
// character (QChar::toCaseFolded, surrogate pairs folded as one character), as Qt compares
// strings with Qt::CaseInsensitive. Qt's folding maps every character to one character of the
// same UTF-16 length, so a match is always as long as the searched text.
//
// The search runs over the text in place: a pad of a million lines is scanned without copying
// it, through a table of the folded form of every UTF-16 code unit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace WrenVcl {

struct RTextMatch {
    static constexpr std::size_t None = std::u16string_view::npos;
    // Where the match starts, or None.
    std::size_t Start = None;
    // The search went round the end of the text (or, backwards, its start) to find it.
    bool Wrapped = false;
    bool Found() const { return Start != None; }
};

class TTextFinder {
public:
    TTextFinder(std::u16string_view Needle, bool MatchCase);

    std::size_t Length() const { return FNeedle.size(); }
    bool Empty() const { return FNeedle.empty(); }

    // Whether the searched text occurs in Text at Pos.
    bool MatchesAt(std::u16string_view Text, std::size_t Pos) const;
    // The first match that starts in [From, Before), or None.
    std::size_t FindForward(std::u16string_view Text, std::size_t From, std::size_t Before) const;
    // The last match that starts in [From, Before), or None.
    std::size_t FindBackward(std::u16string_view Text, std::size_t From, std::size_t Before) const;

    // The first match starting at From or later; else, wrapping, the first one before From.
    RTextMatch Next(std::u16string_view Text, std::size_t From) const;
    // The last match starting before Before; else, wrapping, the last one at Before or later.
    RTextMatch Previous(std::u16string_view Text, std::size_t Before) const;

private:
    std::u16string FNeedle; // folded unless MatchCase
    bool FMatchCase;
};

} // namespace WrenVcl
