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
    ReserveOnHugePages(FBuf, capacity);
}

void TPadText::SetText(std::u16string text) {
    const int oldRows = RowCount();
    // The text becomes the buffer as it is, with the gap empty at its end.
    FBuf = std::move(text);
    FGapStart = FGapEnd = FBuf.size();
    // Room for the captures to come: without it the first one moves the whole text. A text
    // loaded from a file comes with its room.
    const std::size_t room = FBuf.size() / 32 + 256;
    if (FBuf.capacity() - FBuf.size() < room)
        ReserveText(FBuf.size() + room);

    // One pass: each row's start and hash while the row is in the cache. FIdNext holds the
    // hashes until the number of rows, and so of buckets, is known. Fresh vectors give the memory
    // of a bigger text back.
    std::vector<std::size_t> starts{0};
    std::vector<std::uint32_t> hashes;
    const char16_t* data = FBuf.data();
    const std::size_t size = FBuf.size();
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
    FRowStarts.Assign(std::move(starts));
    FLastChange = {0, oldRows, static_cast<int>(rows)};
    FStepRow = 0;
    FStepLength = 0;
    std::vector<std::uint32_t> ids(rows);
    for (std::uint32_t row = 0; row < rows; ++row)
        ids[row] = row;
    FRowIds.Assign(std::move(ids));
    FIdRow.assign(rows, 0);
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
    RebuildBlocks();
}

void TPadText::Clear() {
    SetText({});
}

const std::u16string& TPadText::Text() const {
    MoveGap(Length());
    FBuf.resize(FGapStart);
    FGapEnd = FGapStart;
    return FBuf;
}

void TPadText::MoveGap(std::size_t pos) const {
    const std::size_t gap = Gap();
    char16_t* data = FBuf.data();
    if (gap == 0) {
        FGapStart = FGapEnd = pos;
        return;
    }
    if (pos < FGapStart)
        std::memmove(data + pos + gap, data + pos, (FGapStart - pos) * sizeof(char16_t));
    else if (pos > FGapStart)
        std::memmove(data + FGapStart, data + FGapEnd, (pos - FGapStart) * sizeof(char16_t));
    FGapStart = pos;
    FGapEnd = pos + gap;
}

void TPadText::ReplaceInBuffer(std::size_t start, std::size_t end,
                               std::initializer_list<std::u16string_view> pieces,
                               std::size_t inserted) {
    const std::size_t length = Length();
    const std::size_t newLength = length - (end - start) + inserted;
    if (start == length) {
        // At the end (a capture): into the room after the text, wherever the gap is. A text that
        // outgrows its room gets a quarter more, so that the captures after a big one do not
        // each move the whole text again.
        if (FBuf.size() + inserted > FBuf.capacity())
            ReserveText(FBuf.size() + inserted + newLength / 4 + 256);
        for (const std::u16string_view piece : pieces)
            FBuf.append(piece);
        return;
    }
    if (end == length && inserted == 0) {
        // The end cut off (a capture taken back): nothing moves.
        if (start <= FGapStart) {
            FBuf.resize(start);
            FGapStart = FGapEnd = start;
        } else {
            FBuf.resize(start + Gap());
        }
        return;
    }
    MoveGap(start);
    FGapEnd += end - start;
    if (Gap() < inserted) {
        // Room for more than this edit, so that the keys typed after it move nothing; the text
        // after the gap moves once for it.
        const std::size_t grow =
            inserted - Gap() + std::clamp<std::size_t>(newLength / 256, 4096, std::size_t{1} << 20);
        const std::size_t oldSize = FBuf.size();
        if (oldSize + grow > FBuf.capacity())
            ReserveText(oldSize + grow + newLength / 4 + 256);
        FBuf.resize(oldSize + grow);
        char16_t* data = FBuf.data();
        std::memmove(data + FGapEnd + grow, data + FGapEnd, (oldSize - FGapEnd) * sizeof(char16_t));
        FGapEnd += grow;
    }
    for (const std::u16string_view piece : pieces) {
        std::copy(piece.begin(), piece.end(),
                  FBuf.begin() + static_cast<std::ptrdiff_t>(FGapStart));
        FGapStart += piece.size();
    }
    // A gap that reached the end is the room there.
    if (FGapEnd == FBuf.size()) {
        FBuf.resize(FGapStart);
        FGapEnd = FGapStart;
    }
}

void TPadText::CheckRange(std::size_t start, std::size_t end, const char* routine) const {
    if (start > end || end > Length())
        AssertionFailed(U16(routine) + u": range out of the text: " + U16(std::to_string(start)) +
                            u".." + U16(std::to_string(end)),
                        kUnit);
}

std::u16string TPadText::Copy(std::size_t start, std::size_t end) const {
    CheckRange(start, end, "TPadText.Copy");
    return Spans(start, end).Joined();
}

RTextSpans TPadText::Spans(std::size_t start, std::size_t end) const {
    CheckRange(start, end, "TPadText.Spans");
    const char16_t* data = FBuf.data();
    if (end <= FGapStart)
        return {{data + start, end - start}, {}};
    if (start >= FGapStart)
        return {{data + start + Gap(), end - start}, {}};
    return {{data + start, FGapStart - start}, {data + FGapEnd, end - FGapStart}};
}

int TPadText::LineCount() const noexcept {
    const int rows = RowCount();
    return RowStart(rows - 1) == Length() ? rows - 1 : rows;
}

bool TPadText::EndsWithLineBreak() const noexcept {
    const std::size_t length = Length();
    return length >= 2 && At(length - 2) == CR && At(length - 1) == LF;
}

std::size_t TPadText::RowEnd(int row) const {
    return row + 1 < RowCount() ? RowStart(row + 1) - 2 : Length();
}

std::u16string_view TPadText::Row(int row) const {
    const std::size_t start = RowStart(row);
    const std::size_t end = RowEnd(row);
    // The row that straddles the gap is made whole: the gap goes to its end, which moves only
    // the row's part after the gap.
    if (start < FGapStart && FGapStart < end && Gap() > 0)
        MoveGap(end);
    return {FBuf.data() + (start < FGapStart ? start : start + Gap()), end - start};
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
    pos = std::min(pos, Length());
    // The last row that starts at or before Pos.
    int low = 0;
    int high = RowCount() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (RowStart(middle) <= pos)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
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

// The row starts: Scintilla's partitioning keeps a step in the same way. Unsigned arithmetic
// wraps, so a step that shortens the text is a huge number that adds as a subtraction.
void TPadText::ShiftRowsAfter(int row, std::size_t delta) {
    const int rows = RowCount();
    if (row >= rows - 1 || delta == 0)
        return; // no row after it (a capture at the end)
    if (FStepLength == 0) {
        FStepRow = row;
    } else if (row >= FStepRow) {
        // The step moves down to Row over the rows between.
        FRowStarts.ForEach(static_cast<std::size_t>(FStepRow) + 1,
                           static_cast<std::size_t>(row) + 1,
                           [&](std::size_t& start) { start += FStepLength; });
        FStepRow = row;
    } else if (FStepRow - row < rows / 10) {
        // Up, over a few rows: they leave the stepped part.
        FRowStarts.ForEach(static_cast<std::size_t>(row) + 1,
                           static_cast<std::size_t>(FStepRow) + 1,
                           [&](std::size_t& start) { start -= FStepLength; });
        FStepRow = row;
    } else {
        // Far up: the step is applied to every row after it, and starts again at Row.
        FRowStarts.ForEach(static_cast<std::size_t>(FStepRow) + 1, static_cast<std::size_t>(rows),
                           [&](std::size_t& start) { start += FStepLength; });
        FStepRow = row;
        FStepLength = 0;
    }
    FStepLength += delta;
}

void TPadText::SetRowStart(int row, std::size_t start) {
    FRowStarts.Set(static_cast<std::size_t>(row), row > FStepRow ? start - FStepLength : start);
}

void TPadText::InsertRowStarts(int at, const std::vector<std::size_t>& starts) {
    const std::size_t step = at > FStepRow ? FStepLength : 0;
    if (at <= FStepRow)
        FStepRow += static_cast<int>(starts.size());
    FRowStarts.Insert(static_cast<std::size_t>(at), starts.size(),
                      [&](std::size_t k) { return starts[k] - step; });
}

void TPadText::EraseRowStarts(int at, int count) {
    if (FStepRow >= at + count)
        FStepRow -= count;
    else if (FStepRow >= at)
        FStepRow = at - 1;
    FRowStarts.Erase(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
}

std::size_t TPadText::BlockPos(int row) const {
    // The last block that starts at or before Row.
    const auto it =
        std::upper_bound(FBlockOrder.begin(), FBlockOrder.end(), row,
                         [&](int r, std::uint32_t block) { return r < FBlockFirst[block]; });
    return static_cast<std::size_t>(it - FBlockOrder.begin()) - 1;
}

void TPadText::Renumber(int from, int to) {
    int row = from;
    while (row < to) {
        const std::uint32_t block = FBlockOrder[BlockPos(row)];
        const int first = FBlockFirst[block];
        const int blockEnd = std::min(to, first + FBlockRows[block]);
        for (; row < blockEnd; ++row) {
            const std::uint32_t id = FRowIds[static_cast<std::size_t>(row)];
            if (id != NoId)
                FIdRow[id] = (block << SlotBits) | static_cast<std::uint32_t>(row - first);
        }
    }
}

void TPadText::RebuildBlocks() {
    const int rows = RowCount();
    const int blocks = (rows + FreshBlockRows - 1) / FreshBlockRows;
    FBlockFirst.resize(static_cast<std::size_t>(blocks));
    FBlockRows.resize(static_cast<std::size_t>(blocks));
    FBlockOrder.resize(static_cast<std::size_t>(blocks));
    FFreeBlocks.clear();
    for (int block = 0; block < blocks; ++block) {
        const auto b = static_cast<std::size_t>(block);
        FBlockFirst[b] = block * FreshBlockRows;
        FBlockRows[b] = std::min(FreshBlockRows, rows - block * FreshBlockRows);
        FBlockOrder[b] = static_cast<std::uint32_t>(block);
    }
    Renumber(0, rows);
}

void TPadText::SplitBlock(std::size_t pos) {
    const std::uint32_t block = FBlockOrder[pos];
    const int rows = FBlockRows[block];
    const int pieces = (rows + FreshBlockRows - 1) / FreshBlockRows;
    if (FBlockOrder.size() + static_cast<std::size_t>(pieces) > MaxBlocks) {
        RebuildBlocks();
        return;
    }
    FBlockRows[block] = FreshBlockRows;
    std::vector<std::uint32_t> added;
    for (int piece = 1; piece < pieces; ++piece) {
        std::uint32_t fresh;
        if (!FFreeBlocks.empty()) {
            fresh = FFreeBlocks.back();
            FFreeBlocks.pop_back();
        } else {
            fresh = static_cast<std::uint32_t>(FBlockFirst.size());
            FBlockFirst.push_back(0);
            FBlockRows.push_back(0);
        }
        FBlockFirst[fresh] = FBlockFirst[block] + piece * FreshBlockRows;
        FBlockRows[fresh] = std::min(FreshBlockRows, rows - piece * FreshBlockRows);
        added.push_back(fresh);
    }
    FBlockOrder.insert(FBlockOrder.begin() + static_cast<std::ptrdiff_t>(pos) + 1, added.begin(),
                       added.end());
    Renumber(FBlockFirst[block] + FreshBlockRows, FBlockFirst[block] + rows);
}

void TPadText::ResizeBlocks(int first, int last, int rows) {
    const int delta = rows - (last - first + 1);
    if (delta == 0)
        return;
    const std::size_t posFirst = BlockPos(first);
    const std::size_t posLast = BlockPos(last);
    const std::uint32_t blockFirst = FBlockOrder[posFirst];
    const std::uint32_t blockLast = FBlockOrder[posLast];
    // The rows after the edit that share its last block.
    const int kept = FBlockFirst[blockLast] + FBlockRows[blockLast] - 1 - last;
    std::size_t after = posLast + 1;
    if (blockFirst == blockLast) {
        FBlockRows[blockFirst] += delta;
    } else {
        // The edit's rows join its first block; the blocks inside it go, and its last block keeps
        // the rows after it.
        FBlockRows[blockFirst] = first - FBlockFirst[blockFirst] + rows;
        for (std::size_t pos = posFirst + 1; pos < posLast; ++pos)
            FFreeBlocks.push_back(FBlockOrder[pos]);
        std::size_t gone = posLast - posFirst - 1;
        if (kept == 0) {
            FFreeBlocks.push_back(blockLast);
            ++gone;
        } else {
            FBlockFirst[blockLast] = first + rows;
            FBlockRows[blockLast] = kept;
        }
        const auto eraseFrom = FBlockOrder.begin() + static_cast<std::ptrdiff_t>(posFirst) + 1;
        FBlockOrder.erase(eraseFrom, eraseFrom + static_cast<std::ptrdiff_t>(gone));
        after = posFirst + 1 + (kept == 0 ? 0 : 1);
    }
    for (std::size_t pos = after; pos < FBlockOrder.size(); ++pos)
        FBlockFirst[FBlockOrder[pos]] += delta;
    Renumber(first + rows, first + rows + kept);
    if (FBlockRows[blockFirst] > MaxBlockRows)
        SplitBlock(posFirst);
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
    const std::uint32_t block = FBlockOrder[BlockPos(row)];
    FIdRow[id] = (block << SlotBits) | static_cast<std::uint32_t>(row - FBlockFirst[block]);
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
    // The ids become the row numbers again; the ids no row holds are forgotten.
    const auto rows = static_cast<std::uint32_t>(RowCount());
    FBuckets.assign(buckets, NoId);
    std::vector<std::uint32_t> ids(rows);
    std::vector<std::uint32_t> next(rows);
    for (std::uint32_t row = 0; row < rows; ++row) {
        ids[row] = row;
        const std::size_t bucket = BucketOf(FHash(Row(static_cast<int>(row))));
        next[row] = FBuckets[bucket];
        FBuckets[bucket] = row;
    }
    FRowIds.Assign(std::move(ids));
    FIdNext = std::move(next);
    FIdRow.assign(rows, 0);
    FFreeIds = NoId;
    FLiveIds = rows;
    RebuildBlocks();
}

void TPadText::Replace(std::size_t start, std::size_t end, std::u16string_view text) {
    CheckRange(start, end, "TPadText.Replace");
    // Text may be a piece of this text, which the edit would move or free before it is copied.
    std::u16string own;
    if (Within(text)) {
        own = text;
        text = own;
    }
    Change(start, end, {text});
}

bool TPadText::Within(std::u16string_view text) const noexcept {
    const std::less<const char16_t*> before;
    return !text.empty() && !before(text.data(), FBuf.data()) &&
           before(text.data(), FBuf.data() + FBuf.size());
}

void TPadText::Change(std::size_t start, std::size_t end,
                      std::initializer_list<std::u16string_view> pieces) {
    std::size_t inserted = 0;
    for (const std::u16string_view piece : pieces)
        inserted += piece.size();
    const RRowSpan span = RowsAround(start, end);
    for (int row = span.FirstRow; row <= span.LastRow; ++row)
        UnfileRow(row);
    ReplaceInBuffer(start, end, pieces, inserted);
    const std::size_t newSpanEnd = span.End - (end - start) + inserted;
    // The span begins after a CR LF (or at 0) and ends before one (or at the end), so no break
    // can form or vanish across its edges: only the rows inside it are scanned again.
    std::vector<std::size_t> inner;
    ScanRowStarts(span.Start, newSpanEnd, inner);
    WREN_ASSERT(static_cast<std::size_t>(RowCount() - (span.LastRow - span.FirstRow)) +
                        inner.size() <
                    static_cast<std::size_t>(INT_MAX),
                kUnit, u"TPadText: too many lines");
    const int oldInner = span.LastRow - span.FirstRow;
    const int newInner = static_cast<int>(inner.size());
    ShiftRowsAfter(span.LastRow, newSpanEnd - span.End);
    if (oldInner == newInner) {
        // As many rows as before (a keystroke, most often): the starts are overwritten in place.
        for (int k = 0; k < newInner; ++k)
            SetRowStart(span.FirstRow + 1 + k, inner[static_cast<std::size_t>(k)]);
    } else {
        EraseRowStarts(span.FirstRow + 1, oldInner);
        InsertRowStarts(span.FirstRow + 1, inner);
    }

    // The span's rows get new ids; the rows after it keep theirs, and the blocks tell them their
    // new numbers.
    const auto first = static_cast<std::size_t>(span.FirstRow);
    if (oldInner != newInner) {
        FRowIds.Erase(first, static_cast<std::size_t>(oldInner) + 1);
        FRowIds.Insert(first, static_cast<std::size_t>(newInner) + 1,
                       [](std::size_t) { return NoId; });
        ResizeBlocks(span.FirstRow, span.LastRow, newInner + 1);
    }
    for (int row = span.FirstRow; row <= span.FirstRow + newInner; ++row)
        FRowIds.Set(static_cast<std::size_t>(row), FileRow(row));
    FLastChange = {span.FirstRow, oldInner + 1, newInner + 1};
    // Chains of at most four rows on average; more rows get more buckets, read from the text.
    if (FLiveIds > 4 * FBuckets.size())
        RefileAll(std::bit_ceil(FLiveIds) / 2);
}

std::u16string TPadText::LineAddition(std::u16string_view line) const {
    std::u16string added;
    if (Length() == 0 || EndsWithLineBreak()) {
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
    const bool breakFirst = Length() > 0 && !EndsWithLineBreak();
    const std::u16string_view before = breakFirst ? u"\r\n" : u"";
    const std::u16string_view after = !breakFirst || line.empty() ? u"\r\n" : u"";
    const std::size_t end = Length();
    Change(end, end, {before, line, after});
}

bool TPadText::HasLineFolded(std::u16string_view line) const {
    // The row after a final break (or of an empty text) is no line.
    const auto lines = static_cast<std::uint32_t>(LineCount());
    for (std::uint32_t id = FBuckets[BucketOf(FHash(line))]; id != NoId; id = FIdNext[id]) {
        const std::uint32_t row = RowOfId(id);
        if (row < lines && SameTextAsciiFold(Row(static_cast<int>(row)), line))
            return true;
    }
    return false;
}

void TPadText::ScanRowStarts(std::size_t from, std::size_t to,
                             std::vector<std::size_t>& out) const {
    // Over the spans as they lie; a break cut by the gap is seen through At.
    const RTextSpans spans = Spans(from, to);
    std::size_t base = from;
    for (const std::u16string_view piece : {spans.First, spans.Second}) {
        const char16_t* data = piece.data();
        const std::size_t size = piece.size();
        for (std::size_t i = FindCr(data, 0, size); i < size; i = FindCr(data, i + 1, size)) {
            const std::size_t pos = base + i;
            if (pos + 1 < to && At(pos + 1) == LF)
                out.push_back(pos + 2);
        }
        base += size;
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
