// The text of a pad: a UTF-16 text whose line breaks are CR LF, with the start of every row
// indexed and the pad's lines, folded, counted for the duplicate test. It is the truth of the pad:
// the capture pipeline reads it, the saves write it, and the editor shows it.
//
// Rows are the text cut at every CR LF, the piece after a final break included, so an empty text
// has one (empty) row and "a" CR LF has two. Lines are the rows without that last piece when it
// is empty: a break at the very end starts no further line, and an empty text has no lines.
// A lone CR or LF is an ordinary character of its row. Positions count code units, a CR LF
// counting two.
//
// The text is kept in one buffer with a gap at the place of the last edit (a gap buffer), and
// with room after its end: typing at one place moves only the text between that place and the
// last edit, and a capture added at the end goes into the room without moving the gap. A file's
// decoded text becomes the buffer as it is, its spare capacity being the room.
//
// Editing keeps the indexes: rows before an edit stay as they are, the edited rows are scanned
// again and the rows after it move. Row starts are kept as the text is, in a vector with a gap,
// and the rows after the last edit are shifted lazily: one step, applied to the rows between the
// last edit and the next one only when the next one is elsewhere. A keystroke near the top of a
// million rows therefore touches a handful of them.
//
// Reading: At gives one code unit, Copy a range as a string of its own, and Spans a range as it
// lies in memory, in one span or two (see RTextSpans): the text may be kept with a gap at the
// place of the last edit, and a range that crosses it comes in two pieces. Readers on the capture
// path take the spans as they are; only a reader acting on a request for the whole text joins them.
// Row and Line give a row as one std::u16string_view: a row that straddles the gap is made whole
// by moving the gap to the row's end, which moves only that row's part after the gap (never more
// than the row) and leaves every other row where it is, so views of other rows stay valid. Any
// view or span is valid until the text changes. The reads are not safe from two threads at once.
//
// The duplicate index files every row under the hash of its folded text. A row keeps an id for
// as long as its text is unchanged, and a lookup reads only the rows filed under the hash it asks
// for. An id knows its row through a block of rows (at most 4,096) and its place in the block, so
// that a line break typed near the top renumbers the rows of one block and moves the first row of
// every later block, never every later row. It costs 12 bytes a row and 1 to 4 bytes a row of
// bucket heads, beside the 8 of the row starts.
//
// Setting the text scans it once: row starts, hashes and the index come from the same pass, row
// by row while the row is in the cache. Big texts are kept on huge pages where the kernel allows.
//
// AddLine follows the rule of a multi-line edit control, so that files written from the text
// keep the shape users know:
// - empty text, or text ending with CR LF: the line is inserted followed by CR LF;
// - text not ending with CR LF: CR LF and the line are appended (an empty line gives CR LF CR LF,
//   so that it still counts as a line).
// A line that holds CR LF becomes several lines.
#pragma once

#include "WrenCore.SplitVector.h"
#include "WrenCore.TextSpans.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace WrenCore {

class TPadText {
public:
    // A run of whole rows: FirstRow..LastRow, from the start of FirstRow to the end of LastRow's
    // text (before its CR LF).
    struct RRowSpan {
        int FirstRow = 0;
        int LastRow = 0;
        std::size_t Start = 0;
        std::size_t End = 0;
    };

    // The hash the duplicate index files a row's folded text under. Two texts equal once folded
    // must hash alike; texts that differ may too, since the text decides.
    using TLineHash = std::uint64_t (*)(std::u16string_view) noexcept;

    TPadText();
    explicit TPadText(std::u16string text);
    // A text indexed with Hash in place of FoldedLineHash (tests give a weak one).
    explicit TPadText(TLineHash hash);

    // The whole text, verbatim, in one string: for small texts and tests. The gap is moved to the
    // end for it, which moves the text after the gap (as much as a copy would). The pad's readers
    // use the calls below.
    const std::u16string& Text() const;
    std::size_t Length() const noexcept { return FBuf.size() - Gap(); }
    // The code unit at Pos (Pos < Length()).
    char16_t At(std::size_t pos) const noexcept {
        return FBuf[pos < FGapStart ? pos : pos + Gap()];
    }
    // [Start, End) in a string of its own (Start <= End <= Length()).
    std::u16string Copy(std::size_t start, std::size_t end) const;
    // [Start, End) as it lies in memory, without a copy (Start <= End <= Length()).
    RTextSpans Spans(std::size_t start, std::size_t end) const;
    RTextSpans Spans() const { return Spans(0, Length()); }
    void SetText(std::u16string text);
    void Clear();

    int RowCount() const noexcept { return static_cast<int>(FRowStarts.size()); }
    int LineCount() const noexcept;
    bool EndsWithLineBreak() const noexcept;

    // Row must be valid (0 <= Row < RowCount).
    std::size_t RowStart(int row) const {
        return FRowStarts[static_cast<std::size_t>(row)] + (row > FStepRow ? FStepLength : 0);
    }
    // Where the row's text ends: its CR LF, or the end of the text for the last row.
    std::size_t RowEnd(int row) const;
    std::u16string_view Row(int row) const;

    // Line Index (0-based) without its line break; an index outside the lines fails its
    // assertion. The view stays valid until the text changes.
    std::u16string_view Line(int index) const;
    // Offset of line Index's first code unit in Text().
    std::size_t LineStart(int index) const;

    // The row that holds Pos (clamped to the text); a position between the CR and the LF of a
    // break belongs to the row that the break ends.
    int RowOf(std::size_t pos) const;
    // The whole rows that hold the range [Start, End).
    RRowSpan RowsAround(std::size_t start, std::size_t end) const;

    // The rows the last change replaced: from FirstRow on, OldRows rows became NewRows rows, and
    // the rows after them moved by the difference. After SetText every row is new.
    struct RLastChange {
        int FirstRow = 0;
        int OldRows = 1;
        int NewRows = 1;
    };
    const RLastChange& LastChange() const noexcept { return FLastChange; }

    // Replaces [Start, End) by Text, verbatim. Start <= End <= Length().
    void Replace(std::size_t start, std::size_t end, std::u16string_view text);
    // What AddLine appends (see above).
    std::u16string LineAddition(std::u16string_view line) const;
    void AddLine(std::u16string_view line);

    // True when a line equals Line once ASCII a-z is folded onto A-Z (every other code unit must
    // match). One lookup in the index of folded lines; only the rows filed under Line's hash are
    // read to confirm it.
    bool HasLineFolded(std::u16string_view line) const;

private:
    static constexpr std::uint32_t NoId = 0xFFFFFFFFu;
    // An id's row is the first row of its block and its place there: SlotBits for the place, the
    // bits above for the block.
    static constexpr unsigned SlotBits = 12;
    static constexpr int MaxBlockRows = 1 << SlotBits;
    static constexpr int FreshBlockRows = MaxBlockRows / 2;
    static constexpr std::uint32_t MaxBlocks = (NoId >> SlotBits) - 1;

    std::size_t Gap() const noexcept { return FGapEnd - FGapStart; }
    // Moves the gap to Pos: the text between the gap and Pos changes sides.
    void MoveGap(std::size_t pos) const;
    // Replaces [Start, End) by the pieces (Inserted code units together).
    void ReplaceInBuffer(std::size_t start, std::size_t end,
                         std::initializer_list<std::u16string_view> pieces, std::size_t inserted);

    // The rows after Row start Delta (modulo the size type) further.
    void ShiftRowsAfter(int row, std::size_t delta);
    void SetRowStart(int row, std::size_t start);
    void InsertRowStarts(int at, const std::vector<std::size_t>& starts);
    void EraseRowStarts(int at, int count);

    // The blocks of the id-to-row map.
    std::uint32_t RowOfId(std::uint32_t id) const noexcept {
        const std::uint32_t place = FIdRow[id];
        return static_cast<std::uint32_t>(FBlockFirst[place >> SlotBits]) +
               (place & (MaxBlockRows - 1));
    }
    std::size_t BlockPos(int row) const;
    // Rows First..Last became Rows rows: the blocks follow, and the ids of the rows after them
    // that stayed in an edited block learn their new places.
    void ResizeBlocks(int first, int last, int rows);
    void SplitBlock(std::size_t pos);
    void RebuildBlocks();
    // Gives the rows [From, To) with an id their places anew.
    void Renumber(int from, int to);

    // Appends the starts of the rows that begin in (From, To] to Out.
    void ScanRowStarts(std::size_t from, std::size_t to, std::vector<std::size_t>& out) const;
    void CheckLine(int index, const char* routine) const;
    void CheckRange(std::size_t start, std::size_t end, const char* routine) const;
    std::size_t BucketOf(std::uint64_t hash) const noexcept {
        return static_cast<std::size_t>(hash) & (FBuckets.size() - 1);
    }
    std::uint32_t FileRow(int row);
    void UnfileRow(int row);
    void RefileAll(std::size_t buckets);
    void ReserveText(std::size_t capacity);
    // True when Text lies inside this text's buffer.
    bool Within(std::u16string_view text) const noexcept;
    // Replaces [Start, End) by the pieces, and keeps the indexes.
    void Change(std::size_t start, std::size_t end,
                std::initializer_list<std::u16string_view> pieces);

    TLineHash FHash;
    // The text: [0, FGapStart) and [FGapEnd, FBuf.size()) of FBuf, with the gap between; the
    // capacity after FBuf.size() is the room at the end. Reads may move the gap (Row, Text), so
    // it is mutable; they never move any text but what they read.
    mutable std::u16string FBuf;
    mutable std::size_t FGapStart = 0;
    mutable std::size_t FGapEnd = 0;
    // Row starts; the rows after FStepRow start FStepLength further than stored.
    TSplitVector<std::size_t> FRowStarts;
    int FStepRow = 0;
    std::size_t FStepLength = 0;
    // The duplicate index. FRowIds: each row's id. FIdRow: each id's block and place in it.
    // FIdNext: the next id of the same bucket, or of the free ids for an id no row holds.
    // FBuckets: the first id of each bucket (a power of two of them).
    TSplitVector<std::uint32_t> FRowIds;
    std::vector<std::uint32_t> FIdRow;
    std::vector<std::uint32_t> FIdNext;
    std::vector<std::uint32_t> FBuckets;
    std::uint32_t FFreeIds = NoId;
    std::size_t FLiveIds = 0;
    // The blocks, by block number: first row and rows; FBlockOrder: the blocks in row order.
    std::vector<int> FBlockFirst;
    std::vector<int> FBlockRows;
    std::vector<std::uint32_t> FBlockOrder;
    std::vector<std::uint32_t> FFreeBlocks;
    RLastChange FLastChange;
};

// The hash of Text once ASCII a-z is folded onto A-Z, mixed so that every bit depends on every
// code unit.
std::uint64_t FoldedLineHash(std::u16string_view text) noexcept;

// True when A and B have the same length and the same code units once ASCII a-z is folded onto
// A-Z; every other code unit must match exactly.
bool SameTextAsciiFold(std::u16string_view A, std::u16string_view B) noexcept;

// Every CR LF, lone CR and lone LF of Text becomes CR LF; nothing else changes.
std::u16string ConvertLineBreaks(std::u16string_view text);
// The same for a text given away: one whose breaks are all CR LF already is returned as it is,
// without a copy (a whole pad loaded from its file, most often).
std::u16string ConvertLineBreaksOf(std::u16string text);
// True when every CR of Text is followed by LF and every LF follows a CR: the form the pad keeps.
bool OnlyCrLfBreaks(std::u16string_view text) noexcept;

} // namespace WrenCore
