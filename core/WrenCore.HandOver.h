// Tells a clipboard manager's hand-over from a new copy.
//
// When the program that copied a text exits, a clipboard manager takes the clipboard over with
// the same text. That is no new copy: the text was captured when it was copied. The rule: a new
// owner that offers the same text as the last snapshot, at most one second after the previous
// owner's window or client went away, is a hand-over. A user who copies the same text again from
// a program that is still there makes a new copy, as does one who copies it after the second.
//
// Times are milliseconds of one clock that may wrap around at 2^32 (X server timestamps, or the
// program's monotonic clock cut to 32 bits): only differences count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace WrenCore {

class THandOverRule {
public:
    static constexpr std::uint32_t WindowMs = 1000;

    // The owner's window was destroyed or its client closed at Time: the clipboard is empty.
    void OwnerGone(std::uint32_t Time);

    // The clipboard was emptied or taken by an owner whose text is not known (a failed read, the
    // program's own contents): no later owner can hand the last text over any more.
    void Forget();

    // A new owner took the clipboard at Time and offers Text. True when it is a hand-over. Text
    // becomes the last snapshot's either way.
    bool Taken(std::uint32_t Time, std::u16string_view Text);

private:
    std::optional<std::u16string> FLastText;
    std::optional<std::uint32_t> FGoneAt;
};

} // namespace WrenCore
