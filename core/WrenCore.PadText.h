// The text of a pad: one string whose lines are cut at CR LF, with the line starts indexed so
// that line access is O(1) and adding a line costs only what is appended.
//
// Lines: the text cut at CR LF; a break at the very end starts no further line; an empty text has
// no lines. A lone CR or LF is an ordinary character of its line.
//
// AddLine follows the rule of a multi-line edit control, so that files written from the text
// keep the shape users know:
// - empty text, or text ending with CR LF: the line is inserted followed by CR LF;
// - text not ending with CR LF: CR LF and the line are appended (an empty line gives CR LF CR LF,
//   so that it still counts as a line).
// A line that holds CR LF becomes several lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace WrenCore {

class TPadText {
public:
    TPadText() = default;
    explicit TPadText(std::u16string text);

    // The whole text, verbatim.
    const std::u16string& Text() const noexcept { return FText; }
    void SetText(std::u16string text);
    void Clear() noexcept;

    int LineCount() const noexcept { return static_cast<int>(FLineStarts.size()); }
    // Line Index (0-based) without its line break. The view stays valid until the text changes.
    std::u16string_view Line(int index) const;
    // Offset of line Index's first code unit in Text().
    std::size_t LineStart(int index) const;

    void AddLine(std::u16string_view line);

    bool EndsWithLineBreak() const noexcept;

private:
    void CheckIndex(int index, const char* routine) const;
    // Indexes the lines that begin at or after Offset, which must be a line start.
    void IndexFrom(std::size_t offset);

    std::u16string FText;
    std::vector<std::size_t> FLineStarts;
};

} // namespace WrenCore
