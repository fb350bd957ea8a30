#include "WrenCore.PadText.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"

#include <climits>

namespace WrenCore {
namespace {

constexpr std::u16string_view kLineBreak = u"\r\n";
constexpr const char* kUnit = "WrenCore.PadText";

} // namespace

TPadText::TPadText(std::u16string text) {
    SetText(std::move(text));
}

void TPadText::SetText(std::u16string text) {
    FText = std::move(text);
    FLineStarts.clear();
    IndexFrom(0);
}

void TPadText::Clear() noexcept {
    FText.clear();
    FLineStarts.clear();
}

bool TPadText::EndsWithLineBreak() const noexcept {
    return FText.ends_with(kLineBreak);
}

void TPadText::CheckIndex(int index, const char* routine) const {
    if (index < 0 || index >= LineCount())
        AssertionFailed(U16(routine) + u": line index out of range: " + U16(std::to_string(index)),
                        kUnit);
}

std::size_t TPadText::LineStart(int index) const {
    CheckIndex(index, "TPadText.LineStart");
    return FLineStarts[static_cast<std::size_t>(index)];
}

std::u16string_view TPadText::Line(int index) const {
    CheckIndex(index, "TPadText.Line");
    const auto i = static_cast<std::size_t>(index);
    const std::size_t start = FLineStarts[i];
    std::size_t end;
    if (i + 1 < FLineStarts.size())
        end = FLineStarts[i + 1] - kLineBreak.size();
    else if (EndsWithLineBreak())
        end = FText.size() - kLineBreak.size();
    else
        end = FText.size();
    return std::u16string_view(FText).substr(start, end - start);
}

void TPadText::AddLine(std::u16string_view line) {
    const std::size_t oldSize = FText.size();
    // The new line's first code unit lands at NewLineStart; everything before it is already
    // indexed, and it follows a CR LF (or nothing), so no break can span the boundary.
    std::size_t newLineStart;
    if (FText.empty() || EndsWithLineBreak()) {
        FText.append(line);
        FText.append(kLineBreak);
        newLineStart = oldSize;
    } else {
        FText.append(kLineBreak);
        FText.append(line);
        // An empty line after a text without a final break would vanish as a trailing break.
        if (line.empty())
            FText.append(kLineBreak);
        newLineStart = oldSize + kLineBreak.size();
    }
    IndexFrom(newLineStart);
}

void TPadText::IndexFrom(std::size_t offset) {
    const std::size_t size = FText.size();
    if (offset >= size)
        return;
    FLineStarts.push_back(offset);
    const char16_t* data = FText.data();
    for (std::size_t i = offset; i + 1 < size; ++i) {
        if (data[i] == u'\r' && data[i + 1] == u'\n') {
            ++i;
            if (i + 1 < size)
                FLineStarts.push_back(i + 1);
        }
    }
    WREN_ASSERT(FLineStarts.size() <= static_cast<std::size_t>(INT_MAX), kUnit,
                u"TPadText: too many lines");
}

} // namespace WrenCore
