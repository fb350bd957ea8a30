// The memo's text as a whole: setting it, adding lines, replacing parts, and selecting. The
// line operations are in WrenVcl.Visual.Memo.Lines.cpp, the view in WrenVcl.Visual.MemoView.cpp.
#include "WrenVcl.Visual.Memo.h"

#include "WrenCore.Errors.h"

#include <algorithm>

namespace WrenVcl {

using WrenCore::ConvertLineBreaks;

TTesselMemo::TTesselMemo(QWidget* parent) : TMemoView(parent) {}

TTesselMemo::~TTesselMemo() = default;

void TTesselMemo::CheckCapacity(std::size_t newLength) const {
    if (newLength > MaxTextLength)
        throw WrenCore::Exception(u"Text exceeds memo capacity");
}

void TTesselMemo::SetText(std::u16string_view text) {
    SetText(ConvertLineBreaks(text));
}

void TTesselMemo::SetText(std::u16string&& text) {
    std::u16string converted = WrenCore::ConvertLineBreaksOf(std::move(text));
    if (Model().Spans() == converted)
        return;
    SetModelText(std::move(converted));
}

void TTesselMemo::Clear() {
    SetText(u"");
}

int TTesselMemo::LineCount() const {
    return Model().LineCount();
}

std::u16string_view TTesselMemo::Line(int index) const {
    if (index < 0 || index >= Model().LineCount())
        return {};
    return Model().Row(index);
}

void TTesselMemo::ReplaceAll(std::u16string text) {
    CheckCapacity(text.size());
    const std::u16string_view old = Text();
    if (text == old)
        return;
    // Only what differs is replaced: the caret and a selection before or after it stay.
    std::size_t prefix = 0;
    const std::size_t limit = std::min(old.size(), text.size());
    while (prefix < limit && old[prefix] == text[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < limit - prefix &&
           old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    // A break is never cut in two by the ends kept.
    if (prefix > 0 && prefix < old.size() && old[prefix - 1] == u'\r' && old[prefix] == u'\n')
        --prefix;
    ReplaceText(prefix, old.size() - suffix,
                std::u16string_view(text).substr(prefix, text.size() - suffix - prefix));
}

void TTesselMemo::ReplaceRange(std::size_t start, std::size_t end, std::u16string_view text) {
    CheckCapacity(Model().Length() - (end - start) + text.size());
    if (Model().Spans(start, end) == text)
        return;
    ReplaceText(start, end, text);
}

void TTesselMemo::AddLine(std::u16string_view line) {
    const std::size_t end = Model().Length();
    const bool caretAtEnd = !HasSelection() && CaretOffset() == end;
    // Lines added at the end are not edits of the text that was there.
    const bool ownEdits = FOwnEdits;
    ReplaceRange(end, end, Model().LineAddition(line));
    FOwnEdits = ownEdits;
    // With the caret at the end the newest lines stay in view: the caret follows them, or stays
    // at the end of the row the user is typing, just above them. A caret or selection elsewhere
    // is left where the user put it.
    if (caretAtEnd) {
        EnsureVisible(Model().Length());
        EnsureCaretVisible();
    }
}

void TTesselMemo::Select(int start, int length) {
    const int size = static_cast<int>(Model().Length());
    start = std::clamp(start, 0, size);
    const long long endPos = std::clamp<long long>(static_cast<long long>(start) + length, 0, size);
    SetSelection(static_cast<std::size_t>(start), static_cast<std::size_t>(endPos));
    EnsureCaretVisible();
}

void TTesselMemo::SelectAll() {
    Select(0, static_cast<int>(Model().Length()));
}

} // namespace WrenVcl
