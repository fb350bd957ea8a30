// A stretch of a text as it lies in memory: at most two contiguous spans, the part before a gap
// and the part after it. The pad keeps its text in one buffer with a gap at the place of the last
// edit, so a range that crosses the gap comes as two spans; the readers on the capture path (the
// save, the append, the search everywhere) take them as they are, without joining them into a copy
// of the pad.
//
// A surrogate pair or a CR LF may be cut between First and Second. Readers that encode or search
// across the seam use ForEachWholePiece or look at the seam themselves.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace WrenCore {

struct RTextSpans {
    std::u16string_view First;
    std::u16string_view Second;

    RTextSpans() = default;
    RTextSpans(std::u16string_view first, std::u16string_view second)
        : First(first), Second(second) {}
    // Any one contiguous text (a string, a view, a literal) is a single span.
    // (std::enable_if rather than a requires clause: Qt's moc reads this header too, and cannot
    // parse the standard library's concepts.)
    template <class T, std::enable_if_t<std::is_convertible_v<const T&, std::u16string_view>,
                                        int> = 0>
    RTextSpans(const T& text) // NOLINT(google-explicit-constructor): a text is its own spans
        : First(text) {}

    std::size_t size() const noexcept { return First.size() + Second.size(); }
    bool empty() const noexcept { return First.empty() && Second.empty(); }
    // Pos < size().
    char16_t operator[](std::size_t pos) const noexcept {
        return pos < First.size() ? First[pos] : Second[pos - First.size()];
    }
    char16_t front() const noexcept { return (*this)[0]; }
    char16_t back() const noexcept { return (*this)[size() - 1]; }
    // [Pos, Pos + Count) clamped to the text, as std::u16string_view::substr (Pos <= size()).
    RTextSpans substr(std::size_t pos,
                      std::size_t count = std::u16string_view::npos) const noexcept;
    bool starts_with(std::u16string_view text) const noexcept;
    bool ends_with(std::u16string_view text) const noexcept;

    // The text in one string: for readers acting on a request for the whole text.
    std::u16string Joined() const;
    void AppendTo(std::u16string& out) const;

    friend bool operator==(const RTextSpans& a, const RTextSpans& b) noexcept;
};

// Calls Piece for every contiguous piece of Text in order, never cutting a surrogate pair: a pair
// cut by the seam is given as a piece of its own (from a small buffer, valid during the call).
template <class TPiece> void ForEachWholePiece(const RTextSpans& text, TPiece piece) {
    std::u16string_view first = text.First;
    std::u16string_view second = text.Second;
    if (!first.empty() && !second.empty() && first.back() >= 0xD800 && first.back() <= 0xDBFF &&
        second.front() >= 0xDC00 && second.front() <= 0xDFFF) {
        const char16_t pair[2] = {first.back(), second.front()};
        first.remove_suffix(1);
        second.remove_prefix(1);
        if (!first.empty())
            piece(first);
        piece(std::u16string_view(pair, 2));
        if (!second.empty())
            piece(second);
        return;
    }
    if (!first.empty())
        piece(first);
    if (!second.empty())
        piece(second);
}

} // namespace WrenCore
