/*
 * Slicing, prefix and suffix tests, joining and comparison for two-span text. substr places a
 * range by the seam at First.size(); starts_with and ends_with slice and then use the equality
 * operator, which walks both texts in runs so that seams at different places need no joined copy.
 */
#include "WrenCore.TextSpans.h"

#include <algorithm>

namespace WrenCore {

RTextSpans RTextSpans::substr(std::size_t pos, std::size_t count) const noexcept {
    // Clamping Pos makes a Pos past the end yield an empty text instead of throwing.
    pos = std::min(pos, size());
    const std::size_t end = pos + std::min(count, size() - pos);
    const std::size_t split = First.size();
    if (end <= split)
        return {First.substr(pos, end - pos), {}};
    if (pos >= split)
        return {Second.substr(pos - split, end - pos), {}};
    // The range crosses the seam: with spans of 5 and 5 units, substr(3, 4) gives end 7, so
    // First.substr(3) and Second.substr(0, 2).
    return {First.substr(pos), Second.substr(0, end - split)};
}

bool RTextSpans::starts_with(std::u16string_view text) const noexcept {
    return text.size() <= size() && substr(0, text.size()) == RTextSpans(text);
}

bool RTextSpans::ends_with(std::u16string_view text) const noexcept {
    return text.size() <= size() && substr(size() - text.size()) == RTextSpans(text);
}

std::u16string RTextSpans::Joined() const {
    std::u16string out;
    AppendTo(out);
    return out;
}

void RTextSpans::AppendTo(std::u16string& out) const {
    out.reserve(out.size() + size());
    out.append(First).append(Second);
}

bool operator==(const RTextSpans& a, const RTextSpans& b) noexcept {
    if (a.size() != b.size())
        return false;
    // Compared piece by piece: each step takes the longest run contiguous on both sides.
    RTextSpans x = a;
    RTextSpans y = b;
    while (!x.empty()) {
        if (x.First.empty())
            x = {x.Second, {}};
        if (y.First.empty())
            y = {y.Second, {}};
        const std::size_t n = std::min(x.First.size(), y.First.size());
        if (x.First.substr(0, n) != y.First.substr(0, n))
            return false;
        x.First.remove_prefix(n);
        y.First.remove_prefix(n);
    }
    return true;
}

} // namespace WrenCore
