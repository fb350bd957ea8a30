#include "WrenCore.PadText.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"

#include <algorithm>
#include <climits>

namespace WrenCore {
namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';
constexpr const char* kUnit = "WrenCore.PadText";

constexpr char16_t AsciiFold(char16_t c) noexcept {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

// FNV-1a over the folded code units, finished with a 64-bit mixer so that the low bits the
// hash table uses depend on every unit.
std::uint64_t FoldedHash(std::u16string_view text) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (char16_t c : text) {
        h ^= AsciiFold(c);
        h *= 0x100000001b3ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

} // namespace

bool SameTextAsciiFold(std::u16string_view A, std::u16string_view B) noexcept {
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (A[i] != B[i] && AsciiFold(A[i]) != AsciiFold(B[i]))
            return false;
    return true;
}

TPadText::TPadText() {
    IndexRows(0, 0, +1);
}

TPadText::TPadText(std::u16string text) {
    SetText(std::move(text));
}

void TPadText::SetText(std::u16string text) {
    FText = std::move(text);
    // Room for the captures to come: without it the first one moves the whole text (a text read
    // from a file is sized exactly).
    const std::size_t room = FText.size() / 32 + 256;
    if (FText.capacity() - FText.size() < room)
        FText.reserve(FText.size() + room);
    FRowStarts.assign(1, 0);
    ScanRowStarts(0, FText.size(), FRowStarts);
    WREN_ASSERT(FRowStarts.size() <= static_cast<std::size_t>(INT_MAX), kUnit,
                u"TPadText: too many lines");
    FFoldedRows.Clear();
    FFoldedRows.Reserve(FRowStarts.size());
    IndexRows(0, RowCount() - 1, +1);
}

void TPadText::Clear() {
    SetText({});
}

int TPadText::LineCount() const noexcept {
    const int rows = RowCount();
    return FRowStarts.back() == FText.size() ? rows - 1 : rows;
}

bool TPadText::EndsWithLineBreak() const noexcept {
    return FText.size() >= 2 && FText[FText.size() - 2] == CR && FText.back() == LF;
}

std::size_t TPadText::RowEnd(int row) const {
    const auto next = static_cast<std::size_t>(row) + 1;
    return next < FRowStarts.size() ? FRowStarts[next] - 2 : FText.size();
}

std::u16string_view TPadText::Row(int row) const {
    const std::size_t start = RowStart(row);
    return std::u16string_view(FText).substr(start, RowEnd(row) - start);
}

void TPadText::CheckLine(int index, const char* routine) const {
    if (index < 0 || index >= LineCount())
        AssertionFailed(U16(routine) + u": line index out of range: " + U16(std::to_string(index)),
                        kUnit);
}

std::u16string_view TPadText::Line(int index) const {
    CheckLine(index, "TPadText.Line");
    return Row(index);
}

std::size_t TPadText::LineStart(int index) const {
    CheckLine(index, "TPadText.LineStart");
    return RowStart(index);
}

int TPadText::RowOf(std::size_t pos) const {
    pos = std::min(pos, FText.size());
    // The last row that starts at or before Pos.
    const auto it = std::upper_bound(FRowStarts.begin(), FRowStarts.end(), pos);
    return static_cast<int>(it - FRowStarts.begin()) - 1;
}

TPadText::RRowSpan TPadText::RowsAround(std::size_t start, std::size_t end) const {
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

void TPadText::Replace(std::size_t start, std::size_t end, std::u16string_view text) {
    const RRowSpan span = RowsAround(start, end);
    IndexRows(span.FirstRow, span.LastRow, -1);
    // A text that outgrows its room gets a quarter more, so that the captures after a big one do
    // not each move the whole text again.
    const std::size_t newSize = FText.size() - (end - start) + text.size();
    if (newSize > FText.capacity())
        FText.reserve(newSize + newSize / 4 + 256);
    FText.replace(start, end - start, text);
    const std::size_t newSpanEnd = span.End - (end - start) + text.size();
    // The span begins after a CR LF (or at 0) and ends before one (or at the end), so no break
    // can form or vanish across its edges: only the rows inside it are scanned again.
    std::vector<std::size_t> inner;
    ScanRowStarts(span.Start, newSpanEnd, inner);
    const auto first = FRowStarts.begin() + span.FirstRow + 1;
    const auto last = FRowStarts.begin() + span.LastRow + 1;
    const auto tailBegin = FRowStarts.erase(first, last);
    const std::ptrdiff_t tailIndex = tailBegin - FRowStarts.begin();
    for (auto it = tailBegin; it != FRowStarts.end(); ++it)
        *it = *it - span.End + newSpanEnd;
    FRowStarts.insert(FRowStarts.begin() + tailIndex, inner.begin(), inner.end());
    WREN_ASSERT(FRowStarts.size() <= static_cast<std::size_t>(INT_MAX), kUnit,
                u"TPadText: too many lines");
    IndexRows(span.FirstRow, span.FirstRow + static_cast<int>(inner.size()), +1);
}

std::u16string TPadText::LineAddition(std::u16string_view line) const {
    std::u16string added;
    if (FText.empty() || EndsWithLineBreak()) {
        added.reserve(line.size() + 2);
        added.append(line).append(u"\r\n");
    } else {
        added.reserve(line.size() + 4);
        added.append(u"\r\n").append(line);
        if (line.empty())
            added.append(u"\r\n");
    }
    return added;
}

void TPadText::AddLine(std::u16string_view line) {
    const std::size_t end = FText.size();
    Replace(end, end, LineAddition(line));
}

void TPadText::IndexRows(int first, int last, int delta) {
    for (int row = first; row <= last; ++row) {
        const std::uint64_t hash = FoldedHash(Row(row));
        if (delta > 0)
            FFoldedRows.Add(hash);
        else
            FFoldedRows.Remove(hash);
    }
}

bool TPadText::HasLineFolded(std::u16string_view line) const {
    const std::uint32_t rows = FFoldedRows.Count(FoldedHash(line));
    if (rows == 0)
        return false;
    // The row after a final break (or of an empty text) is no line.
    const bool lastRowIsNoLine = LineCount() < RowCount();
    if (line.empty() && lastRowIsNoLine && rows == 1)
        return false;
    // The hash says "very likely"; a duplicate is left out, so the text has the last word.
    const int lines = LineCount();
    for (int row = 0; row < lines; ++row)
        if (SameTextAsciiFold(Row(row), line))
            return true;
    return false;
}

void TPadText::ScanRowStarts(std::size_t from, std::size_t to,
                             std::vector<std::size_t>& out) const {
    const char16_t* data = FText.data();
    for (std::size_t i = from; i + 1 < to; ++i) {
        if (data[i] == CR && data[i + 1] == LF) {
            ++i;
            out.push_back(i + 1);
        }
    }
}

namespace {

bool OnlyCrLfBreaks(std::u16string_view text) noexcept {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == CR) {
            if (i + 1 == text.size() || text[i + 1] != LF)
                return false;
            ++i;
        } else if (text[i] == LF) {
            return false;
        }
    }
    return true;
}

} // namespace

std::u16string ConvertLineBreaksOf(std::u16string text) {
    if (OnlyCrLfBreaks(text))
        return text;
    return ConvertLineBreaks(text);
}

std::u16string ConvertLineBreaks(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == CR) {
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

} // namespace WrenCore
