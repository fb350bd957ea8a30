// The text model of the memo: one UTF-16 string whose line breaks are CR LF, with the start of
// every row indexed.
//
// Rows are the text cut at every CR LF, the piece after a final break included, so an empty text
// has one (empty) row and "a" CR LF has two. Lines are the rows without that last piece when it
// is empty: a break at the very end starts no further line, and an empty text has no lines.
// A lone CR or LF is an ordinary character of its row. Positions count code units, a CR LF
// counting two.
//
// Editing keeps the index: rows before an edit stay as they are, the edited rows are scanned
// again and the rows after it are shifted. Reading the text, a row or a line never copies.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace WrenVcl {

class TMemoText {
public:
    // A run of whole rows: FirstRow..LastRow, from the start of FirstRow to the end of LastRow's
    // text (before its CR LF).
    struct RRowSpan {
        int FirstRow = 0;
        int LastRow = 0;
        std::size_t Start = 0;
        std::size_t End = 0;
    };

    TMemoText() = default;

    const std::u16string& Text() const noexcept { return FText; }
    std::size_t Length() const noexcept { return FText.size(); }
    void SetText(std::u16string text);

    int RowCount() const noexcept { return static_cast<int>(FRowStarts.size()); }
    int LineCount() const noexcept;
    bool EndsWithLineBreak() const noexcept;

    // Row must be valid (0 <= Row < RowCount).
    std::size_t RowStart(int row) const { return FRowStarts[static_cast<std::size_t>(row)]; }
    // Where the row's text ends: its CR LF, or the end of the text for the last row.
    std::size_t RowEnd(int row) const;
    std::u16string_view Row(int row) const;

    // The row that holds Pos (clamped to the text); a position between the CR and the LF of a
    // break belongs to the row that the break ends.
    int RowOf(std::size_t pos) const;
    // The whole rows that hold the range [Start, End).
    RRowSpan RowsAround(std::size_t start, std::size_t end) const;

    // Replaces [Start, End) by Text, verbatim. Start <= End <= Length().
    void Replace(std::size_t start, std::size_t end, std::u16string_view text);
    // What adding Line at the end appends, by the rule of a multi-line edit control: after an
    // empty text or a final CR LF, the line and CR LF; otherwise CR LF and the line, and an empty
    // line as CR LF CR LF so that it still counts as a line.
    std::u16string LineAddition(std::u16string_view line) const;

private:
    // Appends the starts of the rows that begin in (From, To] to Out.
    void ScanRowStarts(std::size_t from, std::size_t to, std::vector<std::size_t>& out) const;

    std::u16string FText;
    std::vector<std::size_t> FRowStarts{0};
};

// Every CR LF, lone CR and lone LF of Text becomes CR LF; nothing else changes.
std::u16string ConvertLineBreaks(std::u16string_view text);

} // namespace WrenVcl
