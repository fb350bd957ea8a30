#include "WrenCore.PadText.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.HugePages.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <functional>

namespace WrenCore {
namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';
constexpr const char* kUnit = "WrenCore.PadText";

constexpr char16_t AsciiFold(char16_t c) noexcept {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

constexpr std::uint64_t Lanes(std::uint64_t unit) noexcept {
    return unit * 0x0001000100010001ULL;
}

// Four code units at once with a-z folded onto A-Z: a lane is lowered when it lies in 0x61..0x7A.
// The sums stay inside their 16-bit lanes because the lanes' top bits are taken out first.
std::uint64_t FoldLanes(std::uint64_t units) noexcept {
    constexpr std::uint64_t Top = Lanes(0x8000);
    const std::uint64_t low = units & ~Top;
    const std::uint64_t atLeastA = (low + Lanes(0x8000 - 0x61)) & Top;
    const std::uint64_t aboveZ = (low + Lanes(0x8000 - 0x7B)) & Top;
    const std::uint64_t lower = atLeastA & ~aboveZ & ~(units & Top);
    return units - (lower >> 10); // 0x8000 >> 10 is the 0x20 between the cases
}

std::uint64_t Mix(std::uint64_t h) noexcept {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// The first CR in [From, To), or To. Four units a step: a lane equal to CR becomes zero, and the
// lowest zero lane is found exactly (lanes above it may be flagged falsely, which is never read).
std::size_t FindCr(const char16_t* data, std::size_t from, std::size_t to) noexcept {
    std::size_t i = from;
    for (; i + 4 <= to; i += 4) {
        std::uint64_t units;
        std::memcpy(&units, data + i, sizeof units);
        const std::uint64_t x = units ^ Lanes(CR);
        const std::uint64_t zero = (x - Lanes(1)) & ~x & Lanes(0x8000);
        if (zero != 0)
            return i + static_cast<std::size_t>(std::countr_zero(zero)) / 16;
    }
    for (; i < to; ++i)
        if (data[i] == CR)
            return i;
    return to;
}

} // namespace

std::uint64_t FoldedLineHash(std::u16string_view text) noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ text.size();
    const char16_t* data = text.data();
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        std::uint64_t units;
        std::memcpy(&units, data + i, sizeof units);
        h = (std::rotl(h, 23) ^ FoldLanes(units)) * 0x9E3779B97F4A7C15ULL;
    }
    if (i < text.size()) {
        std::uint64_t units = 0;
        std::memcpy(&units, data + i, (text.size() - i) * sizeof(char16_t));
        h = (std::rotl(h, 23) ^ FoldLanes(units)) * 0x9E3779B97F4A7C15ULL;
    }
    return Mix(h);
}

bool SameTextAsciiFold(std::u16string_view A, std::u16string_view B) noexcept {
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (A[i] != B[i] && AsciiFold(A[i]) != AsciiFold(B[i]))
            return false;
    return true;
}

TPadText::TPadText() : TPadText(FoldedLineHash) {}

TPadText::TPadText(TLineHash hash) : FHash(hash) {
    SetText({});
}

TPadText::TPadText(std::u16string text) : FHash(FoldedLineHash) {
    SetText(std::move(text));
}

void TPadText::ReserveText(std::size_t capacity) {
    ReserveOnHugePages(FText, capacity);
}

void TPadText::SetText(std::u16string text) {
    FText = std::move(text);
    // Room for the captures to come: without it the first one moves the whole text. A text
    // loaded from a file comes with its room.
    const std::size_t room = FText.size() / 32 + 256;
    if (FText.capacity() - FText.size() < room)
        ReserveText(FText.size() + room);

    // One pass: each row's start and hash while the row is in the cache. FIdNext holds the
    // hashes until the number of rows, and so of buckets, is known. Fresh vectors give the memory
    // of a bigger text back.
    std::vector<std::size_t> starts{0};
    std::vector<std::uint32_t> hashes;
    const char16_t* data = FText.data();
    const std::size_t size = FText.size();
    std::size_t rowStart = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t cr = FindCr(data, from, size);
        if (cr + 1 < size && data[cr + 1] == LF) {
            hashes.push_back(static_cast<std::uint32_t>(FHash({data + rowStart, cr - rowStart})));
            rowStart = cr + 2;
            starts.push_back(rowStart);
            from = rowStart;
        } else if (cr < size) {
            from = cr + 1; // a lone CR is a character of its row
        } else {
            hashes.push_back(static_cast<std::uint32_t>(FHash({data + rowStart, size - rowStart})));
            break;
        }
    }
    WREN_ASSERT(starts.size() < static_cast<std::size_t>(INT_MAX), kUnit,
                u"TPadText: too many lines");
    const auto rows = static_cast<std::uint32_t>(starts.size());
    FRowStarts = std::move(starts);
    FRowIds.assign(rows, 0);
    for (std::uint32_t row = 0; row < rows; ++row)
        FRowIds[row] = row;
    FIdRow = FRowIds;
    FIdNext = std::move(hashes);
    FFreeIds = NoId;
    FLiveIds = rows;
    // One to two rows a bucket: chains stay short, and the heads cost 2 to 4 bytes a row.
    FBuckets.assign(std::max<std::size_t>(16, std::bit_ceil(std::size_t{rows}) / 2), NoId);
    for (std::uint32_t id = rows; id-- > 0;) {
        const std::size_t bucket = BucketOf(FIdNext[id]);
        FIdNext[id] = FBuckets[bucket];
        FBuckets[bucket] = id;
    }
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

void TPadText::CheckRange(std::size_t start, std::size_t end, const char* routine) const {
    if (start > end || end > Length())
        AssertionFailed(U16(routine) + u": range out of the text: " + U16(std::to_string(start)) +
                            u".." + U16(std::to_string(end)),
                        kUnit);
}

std::u16string TPadText::Copy(std::size_t start, std::size_t end) const {
    CheckRange(start, end, "TPadText.Copy");
    return FText.substr(start, end - start);
}

RTextSpans TPadText::Spans(std::size_t start, std::size_t end) const {
    CheckRange(start, end, "TPadText.Spans");
    return {std::u16string_view(FText).substr(start, end - start), {}};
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

std::uint32_t TPadText::FileRow(int row) {
    std::uint32_t id = FFreeIds;
    if (id != NoId) {
        FFreeIds = FIdNext[id];
    } else {
        WREN_ASSERT(FIdRow.size() < NoId, kUnit, u"TPadText: too many rows");
        id = static_cast<std::uint32_t>(FIdRow.size());
        FIdRow.push_back(0);
        FIdNext.push_back(NoId);
    }
    const std::size_t bucket = BucketOf(FHash(Row(row)));
    FIdRow[id] = static_cast<std::uint32_t>(row);
    FIdNext[id] = FBuckets[bucket];
    FBuckets[bucket] = id;
    ++FLiveIds;
    return id;
}

void TPadText::UnfileRow(int row) {
    const std::uint32_t id = FRowIds[static_cast<std::size_t>(row)];
    std::uint32_t* link = &FBuckets[BucketOf(FHash(Row(row)))];
    while (*link != id) {
        WREN_ASSERT(*link != NoId, kUnit, u"TPadText: a row is missing from its bucket");
        link = &FIdNext[*link];
    }
    *link = FIdNext[id];
    FIdNext[id] = FFreeIds;
    FFreeIds = id;
    --FLiveIds;
}

void TPadText::RefileAll(std::size_t buckets) {
    FBuckets.assign(buckets, NoId);
    for (int row = 0; row < RowCount(); ++row) {
        const std::uint32_t id = FRowIds[static_cast<std::size_t>(row)];
        const std::size_t bucket = BucketOf(FHash(Row(row)));
        FIdNext[id] = FBuckets[bucket];
        FBuckets[bucket] = id;
    }
    // The ids no row holds are forgotten: the next ones are taken from the end again.
    FFreeIds = NoId;
    std::vector<std::uint32_t> idRow(FRowIds.size());
    std::vector<std::uint32_t> idNext(FRowIds.size());
    std::vector<std::uint32_t> renumber(FIdRow.size(), NoId);
    for (std::size_t row = 0; row < FRowIds.size(); ++row)
        renumber[FRowIds[row]] = static_cast<std::uint32_t>(row);
    for (std::size_t row = 0; row < FRowIds.size(); ++row) {
        const std::uint32_t next = FIdNext[FRowIds[row]];
        idRow[row] = static_cast<std::uint32_t>(row);
        idNext[row] = next == NoId ? NoId : renumber[next];
    }
    for (std::uint32_t& head : FBuckets)
        if (head != NoId)
            head = renumber[head];
    for (std::size_t row = 0; row < FRowIds.size(); ++row)
        FRowIds[row] = static_cast<std::uint32_t>(row);
    FIdRow = std::move(idRow);
    FIdNext = std::move(idNext);
}

void TPadText::Replace(std::size_t start, std::size_t end, std::u16string_view text) {
    // Text may be a piece of this text, which a bigger buffer would free before it is copied.
    std::u16string own;
    if (Within(text)) {
        own = text;
        text = own;
    }
    Change(start, end, text.size(), [&] { FText.replace(start, end - start, text); });
}

bool TPadText::Within(std::u16string_view text) const noexcept {
    const std::less<const char16_t*> before;
    return !text.empty() && !before(text.data(), FText.data()) &&
           before(text.data(), FText.data() + FText.size());
}

template <class TEdit>
void TPadText::Change(std::size_t start, std::size_t end, std::size_t inserted, TEdit edit) {
    const RRowSpan span = RowsAround(start, end);
    for (int row = span.FirstRow; row <= span.LastRow; ++row)
        UnfileRow(row);
    // A text that outgrows its room gets a quarter more, so that the captures after a big one do
    // not each move the whole text again.
    const std::size_t newSize = FText.size() - (end - start) + inserted;
    if (newSize > FText.capacity())
        ReserveText(newSize + newSize / 4 + 256);
    edit();
    const std::size_t newSpanEnd = span.End - (end - start) + inserted;
    // The span begins after a CR LF (or at 0) and ends before one (or at the end), so no break
    // can form or vanish across its edges: only the rows inside it are scanned again.
    std::vector<std::size_t> inner;
    ScanRowStarts(span.Start, newSpanEnd, inner);
    // As many rows as before (a keystroke, most often): the starts are overwritten in place
    // rather than the tail moved twice.
    const auto first = FRowStarts.begin() + span.FirstRow + 1;
    const auto last = FRowStarts.begin() + span.LastRow + 1;
    const bool sameRows = static_cast<std::size_t>(last - first) == inner.size();
    const auto tailBegin =
        sameRows ? std::copy(inner.begin(), inner.end(), first) : FRowStarts.erase(first, last);
    const std::ptrdiff_t tailIndex = tailBegin - FRowStarts.begin();
    if (newSpanEnd != span.End)
        for (auto it = tailBegin; it != FRowStarts.end(); ++it)
            *it = *it - span.End + newSpanEnd;
    if (!sameRows)
        FRowStarts.insert(FRowStarts.begin() + tailIndex, inner.begin(), inner.end());
    WREN_ASSERT(FRowStarts.size() < static_cast<std::size_t>(INT_MAX), kUnit,
                u"TPadText: too many lines");

    // The span's rows get new ids; the rows after it keep theirs and learn their new numbers
    // when the count of rows changed.
    const auto oldRows = static_cast<std::size_t>(span.LastRow - span.FirstRow) + 1;
    const std::size_t newRows = inner.size() + 1;
    const auto firstRow = static_cast<std::size_t>(span.FirstRow);
    if (newRows != oldRows) {
        FRowIds.erase(FRowIds.begin() + static_cast<std::ptrdiff_t>(firstRow),
                      FRowIds.begin() + static_cast<std::ptrdiff_t>(firstRow + oldRows));
        FRowIds.insert(FRowIds.begin() + static_cast<std::ptrdiff_t>(firstRow), newRows, NoId);
    }
    for (std::size_t k = 0; k < newRows; ++k)
        FRowIds[firstRow + k] = FileRow(static_cast<int>(firstRow + k));
    if (newRows != oldRows)
        for (std::size_t row = firstRow + newRows; row < FRowIds.size(); ++row)
            FIdRow[FRowIds[row]] = static_cast<std::uint32_t>(row);
    // Chains of at most four rows on average; more rows get more buckets, read from the text.
    if (FLiveIds > 4 * FBuckets.size())
        RefileAll(std::bit_ceil(FLiveIds) / 2);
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
    std::u16string own;
    if (Within(line)) {
        own = line;
        line = own;
    }
    // The pieces of LineAddition go straight into the text: a line of megabytes is copied once.
    const bool breakFirst = !FText.empty() && !EndsWithLineBreak();
    const std::u16string_view before = breakFirst ? u"\r\n" : u"";
    const std::u16string_view after = !breakFirst || line.empty() ? u"\r\n" : u"";
    const std::size_t end = FText.size();
    Change(end, end, before.size() + line.size() + after.size(),
           [&] { FText.append(before).append(line).append(after); });
}

bool TPadText::HasLineFolded(std::u16string_view line) const {
    // The row after a final break (or of an empty text) is no line.
    const auto lines = static_cast<std::uint32_t>(LineCount());
    for (std::uint32_t id = FBuckets[BucketOf(FHash(line))]; id != NoId; id = FIdNext[id]) {
        const std::uint32_t row = FIdRow[id];
        if (row < lines && SameTextAsciiFold(Row(static_cast<int>(row)), line))
            return true;
    }
    return false;
}

void TPadText::ScanRowStarts(std::size_t from, std::size_t to,
                             std::vector<std::size_t>& out) const {
    const char16_t* data = FText.data();
    for (std::size_t i = FindCr(data, from, to); i + 1 < to; i = FindCr(data, i + 1, to)) {
        if (data[i + 1] == LF) {
            ++i;
            out.push_back(i + 1);
        }
    }
}

bool OnlyCrLfBreaks(std::u16string_view text) noexcept {
    // A whole pad loaded from its file goes through here: blocks of four units without a CR or
    // an LF are passed over at once.
    const char16_t* data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (i + 4 <= size) {
            std::uint64_t units;
            std::memcpy(&units, data + i, sizeof units);
            const std::uint64_t cr = units ^ Lanes(CR);
            const std::uint64_t lf = units ^ Lanes(LF);
            const std::uint64_t zero =
                (((cr - Lanes(1)) & ~cr) | ((lf - Lanes(1)) & ~lf)) & Lanes(0x8000);
            if (zero == 0) {
                i += 4;
                continue;
            }
        }
        if (data[i] == CR) {
            if (i + 1 == size || data[i + 1] != LF)
                return false;
            i += 2;
        } else if (data[i] == LF) {
            return false;
        } else {
            ++i;
        }
    }
    return true;
}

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
