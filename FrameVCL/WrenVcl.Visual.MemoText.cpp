/*
 * Holds the memo's text with a sorted index of row starts, one entry per row, the first always 0.
 * SetText rebuilds the index by scanning the whole text. Replace rescans only the rows an edit
 * touches and shifts the starts after them, so an edit costs the edited rows plus one pass over
 * the later starts. ConvertLineBreaks is the separate step that turns text into CR LF form before
 * it reaches the model.
 */
#include "WrenVcl.Visual.MemoText.h"

#include <algorithm>

namespace WrenVcl {

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';

} // namespace

void TMemoText::SetText(std::u16string text) {
    FText = std::move(text);
    FRowStarts.assign(1, 0);
    ScanRowStarts(0, FText.size(), FRowStarts);
}

int TMemoText::LineCount() const noexcept {
    const int rows = RowCount();
    // A last row starting at the text's end is the empty piece after a final break (or the whole
    // empty text), so it is not a line: "" has 1 row and 0 lines; "a" CR LF has starts {0, 3},
    // size 3, so 1 line.
    return FRowStarts.back() == FText.size() ? rows - 1 : rows;
}

bool TMemoText::EndsWithLineBreak() const noexcept {
    return FText.size() >= 2 && FText[FText.size() - 2] == CR && FText.back() == LF;
}

std::size_t TMemoText::RowEnd(int row) const {
    const auto next = static_cast<std::size_t>(row) + 1;
    // A row's text stops two units before the next row's start, where its CR LF sits: "ab" CR LF
    // "cd" has starts {0, 4}, so row 0 ends at 2.
    return next < FRowStarts.size() ? FRowStarts[next] - 2 : FText.size();
}

std::u16string_view TMemoText::Row(int row) const {
    const std::size_t start = RowStart(row);
    return std::u16string_view(FText).substr(start, RowEnd(row) - start);
}

int TMemoText::RowOf(std::size_t pos) const {
    pos = std::min(pos, FText.size());
    // The last row that starts at or before Pos.
    const auto it = std::upper_bound(FRowStarts.begin(), FRowStarts.end(), pos);
    return static_cast<int>(it - FRowStarts.begin()) - 1;
}

TMemoText::RRowSpan TMemoText::RowsAround(std::size_t start, std::size_t end) const {
    RRowSpan span;
    span.FirstRow = RowOf(start);
    span.LastRow = RowOf(end);
    // An end between the CR and the LF of a break reaches into the row after it.
    if (end > RowEnd(span.LastRow))
        ++span.LastRow;
    span.Start = RowStart(span.FirstRow);
    span.End = RowEnd(span.LastRow);
    return span;
}

void TMemoText::Replace(std::size_t start, std::size_t end, std::u16string_view text) {
    const RRowSpan span = RowsAround(start, end);
    FText.replace(start, end - start, text);
    // The span's end moves by the length change: a span ending at 10 where 3 units become 5 now
    // ends at 12.
    const std::size_t newSpanEnd = span.End - (end - start) + text.size();
    // The span begins after a CR LF (or at 0) and ends before one (or at the end), so no break
    // can form or vanish across its edges: only the rows inside it are scanned again.
    std::vector<std::size_t> inner;
    // Finds the breaks inside the new span; the row start of FirstRow is unchanged because the
    // edit begins at or after it.
    ScanRowStarts(span.Start, newSpanEnd, inner);
    // The old starts of rows FirstRow+1..LastRow go; the rescanned ones take their place.
    const auto first = FRowStarts.begin() + span.FirstRow + 1;
    const auto last = FRowStarts.begin() + span.LastRow + 1;
    const auto tailBegin = FRowStarts.erase(first, last);
    const std::ptrdiff_t tailIndex = tailBegin - FRowStarts.begin();
    // Every later start lies past span.End (after its CR LF), so subtracting first cannot wrap.
    for (auto it = tailBegin; it != FRowStarts.end(); ++it)
        *it = *it - span.End + newSpanEnd;
    FRowStarts.insert(FRowStarts.begin() + tailIndex, inner.begin(), inner.end());
}

std::u16string TMemoText::LineAddition(std::u16string_view line) const {
    std::u16string added;
    if (FText.empty() || EndsWithLineBreak()) {
        added.reserve(line.size() + 2);
        added.append(line).append(u"\r\n");
    } else {
        added.reserve(line.size() + 4);
        added.append(u"\r\n").append(line);
        // Appending only CR LF after "a" would leave a final break, which starts no line; CR LF CR
        // LF gives "a" and an empty line.
        if (line.empty())
            added.append(u"\r\n");
    }
    return added;
}

void TMemoText::ScanRowStarts(std::size_t from, std::size_t to,
                              std::vector<std::size_t>& out) const {
    const char16_t* data = FText.data();
    // Stops one short of To so a pair needs both units inside the range; on a match i is moved to
    // the LF and the start after it is recorded ("ab" CR LF "cd": i=2, then push 4).
    for (std::size_t i = from; i + 1 < to; ++i) {
        if (data[i] == CR && data[i + 1] == LF) {
            ++i;
            out.push_back(i + 1);
        }
    }
}

std::u16string ConvertLineBreaks(std::u16string_view text) {
    std::u16string out;
    // A little extra room for lone CR or LF, each growing by one unit.
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == CR) {
            // A CR LF pair is consumed together so it is not doubled: "a" CR "b" LF "c" CR LF
            // becomes three CR LF breaks.
            if (i + 1 < text.size() && text[i + 1] == LF)
                ++i;
            out.append(u"\r\n");
        } else if (c == LF) {
            out.append(u"\r\n");
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace WrenVcl
