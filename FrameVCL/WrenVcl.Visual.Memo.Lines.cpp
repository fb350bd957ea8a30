// The memo's line operations: sorting, trimming, removing and keeping lines, moving lines,
// searching, words, counting and scrolling by lines.
#include "WrenVcl.Visual.Memo.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.h"

#include <QCollator>
#include <QFontInfo>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <unordered_set>

namespace WrenVcl {

namespace {

// Only the code units a to z are raised, by 32: u'q' (0x71) becomes u'Q' (0x51), while accented
// letters and every other character pass unchanged.
char16_t FoldAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// Lengths must match first; then each pair is compared after FoldAscii. So "Abc" equals "aBC", but
// "é" and "É" stay different.
bool SameTextAscii(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

// Any code unit up to and including the space counts, so tab, CR, LF and the other control
// characters are blanks here.
bool IsBlankOrControl(char16_t c) {
    return c <= u' ';
}

// An empty line is also all blanks, since all_of holds on an empty range.
bool OnlyBlanks(std::u16string_view line) {
    return std::all_of(line.begin(), line.end(), IsBlankOrControl);
}

// std::to_string yields only ASCII digits and a possible leading minus, so widening each char to
// char16_t gives the same text: -42 becomes u"-42".
std::u16string Decimal(long long number) {
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// The message is the routine's name followed by ": Range check error", thrown as an
// EArgumentException.
[[noreturn]] void RangeError(const char* routine) {
    throw WrenCore::EArgumentException(WrenCore::U16(routine) + u": Range check error");
}

// Round half to even, as the platform's Round does.
long long RoundHalfEven(double value) {
    // llrint follows the current floating-point rounding mode; under the default round-to-nearest,
    // 2.5 gives 2 and 3.5 gives 4.
    return std::llrint(value);
}

// The word around Column of Text: from just after the nearest space before it to just before
// the nearest space at or after it. Start is where that stretch begins; Word is it without
// blanks and control characters at its ends.
struct RWordAround {
    std::size_t Start = 0;
    std::u16string Word;
};

// Only u' ' delimits; tabs belong to the word and are then trimmed. In "ab cd", column 3 gives
// Start 3 and "cd". Column 2, the space itself, gives Start 0 and "ab", because the forward scan
// stops at once. A column at or past the end gives Start 0 and an empty word.
RWordAround WordAround(std::u16string_view text, std::size_t column) {
    RWordAround found;
    if (column >= text.size())
        return found;
    std::size_t start = column;
    while (start > 0 && text[start - 1] != u' ')
        --start;
    std::size_t end = column;
    while (end < text.size() && text[end] != u' ')
        ++end;
    found.Start = start;
    found.Word = WrenCore::TrimControlAndBlank(text.substr(start, end - start));
    return found;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rebuilding the text

void TTesselMemo::SetLines(const std::vector<std::u16string>& lines) {
    // Each line plus two units for its CRLF, so the text is reserved once.
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::u16string text;
    text.reserve(size);
    // Every line, the last included, gets a break: the rebuilt text always ends with CRLF unless
    // the list is empty, which gives an empty text.
    for (const auto& line : lines)
        text.append(line).append(u"\r\n");
    SetText(text);
}

// Deleting lines one by one, as the line list of an edit control does, removes each line with
// the break after it; the last line of a text without a final break leaves the break before it.
// Both come to keeping every other line with its own break, which is done in one replacement.
template <class Predicate> int TTesselMemo::DeleteLinesWhere(Predicate deleteLine) {
    // The predicate receives the line's index and its row text. A kept line is copied from its row
    // start to the next row's start, which takes its break along. For the last row, the copy runs
    // to the end of the text.
    const int count = Model().LineCount();
    std::u16string kept;
    int deleted = 0;
    for (int i = 0; i < count; ++i) {
        if (deleteLine(i, Model().Row(i))) {
            ++deleted;
            continue;
        }
        const std::size_t start = Model().RowStart(i);
        const std::size_t end =
            i + 1 < Model().RowCount() ? Model().RowStart(i + 1) : Model().Length();
        Model().Spans(start, end).AppendTo(kept);
    }
    // With nothing deleted the text is left untouched; otherwise ReplaceAll changes only the part
    // that differs.
    if (deleted > 0)
        ReplaceAll(std::move(kept));
    return deleted;
}

void TTesselMemo::SortLines() {
    const int count = LineCount();
    // Default-constructed, the collator takes the default locale; case is ignored for every other
    // locale.
    QCollator collator; // the user's locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The key is kept with the line's index, so the text is fetched again after sorting instead of
    // being stored twice.
    struct RKeyed {
        QCollatorSortKey Key;
        int Index;
    };
    std::vector<RKeyed> keyed;
    keyed.reserve(static_cast<std::size_t>(count));
    // Qt's sort keys of the C locale ignore the case setting: there the lines are folded first.
    const bool foldFirst = collator.locale().language() == QLocale::C;
    for (int i = 0; i < count; ++i) {
        const std::u16string_view line = Line(i);
        QString text = QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size()));
        if (foldFirst)
            text = text.toCaseFolded();
        keyed.push_back({collator.sortKey(text), i});
    }
    // Lines that compare equal keep no particular order, as with the original quicksort.
    std::sort(keyed.begin(), keyed.end(),
              [](const RKeyed& a, const RKeyed& b) { return a.Key.compare(b.Key) < 0; });
    // Each line is copied into an owned string before SetLines rewrites the whole text. The sorted
    // text therefore always ends with a break.
    std::vector<std::u16string> sorted;
    sorted.reserve(keyed.size());
    for (const RKeyed& k : keyed)
        sorted.emplace_back(Line(k.Index));
    SetLines(sorted);
}

// Blanks and control characters are trimmed from both ends of each line. The result goes through
// SetLines, so a final break is added.
void TTesselMemo::Trim() {
    std::vector<std::u16string> trimmed;
    trimmed.reserve(static_cast<std::size_t>(LineCount()));
    for (int i = 0; i < LineCount(); ++i)
        trimmed.push_back(WrenCore::TrimControlAndBlank(Line(i)));
    SetLines(trimmed);
}

// Trimming first turns lines of only blanks into empty lines; the deletion that follows then
// removes them.
void TTesselMemo::RemoveEmptyLinesEx() {
    Trim();
    DeleteLinesWhere([](int, std::u16string_view line) { return OnlyBlanks(line); });
}

// Only lines with no characters at all go; a line holding a single space stays.
void TTesselMemo::RemoveEmptyLines() {
    DeleteLinesWhere([](int, std::u16string_view line) { return line.empty(); });
}

void TTesselMemo::RemoveLastEmptyLine() {
    SetText(WrenCore::RemoveLastLineBreak(Text()));
}

// First occurrences stay, in their places. A set of the case-folded lines seen so far makes this
// linear, so the window does not stall even on very large pads.
int TTesselMemo::RemoveDuplicates() {
    // The fold is ASCII only: "Abc" and "ABC" are duplicates, but "é" and "É" are not. The lines
    // "a", "B", "A", "b" keep "a" and "B" and return 2.
    std::unordered_set<std::u16string> seen;
    std::vector<std::u16string> remaining;
    const int count = LineCount();
    seen.reserve(static_cast<std::size_t>(count));
    remaining.reserve(static_cast<std::size_t>(count));
    int removed = 0;
    for (int i = 0; i < count; ++i) {
        const std::u16string_view line = Line(i);
        std::u16string folded(line);
        std::transform(folded.begin(), folded.end(), folded.begin(), FoldAscii);
        // insert reports false when the folded form was already in the set, which makes the line a
        // later duplicate.
        if (seen.insert(std::move(folded)).second)
            remaining.emplace_back(line);
        else
            ++removed;
    }
    SetLines(remaining);
    return removed;
}

// With partialMatch, a line goes when badWord occurs anywhere in it, case-insensitively (a
// position above zero). Otherwise a line goes only when all of it equals badWord under the ASCII
// fold. The result is the number of lines removed.
int TTesselMemo::RemoveLines(std::u16string_view badWord, bool partialMatch) {
    if (partialMatch)
        return DeleteLinesWhere([&](int, std::u16string_view line) {
            return WrenCore::PosInsensitive(badWord, line) > 0;
        });
    return DeleteLinesWhere(
        [&](int, std::u16string_view line) { return SameTextAscii(line, badWord); });
}

int TTesselMemo::KeepLines(std::u16string_view keepText) {
    // Every line holds the empty text: an empty filter keeps everything.
    if (keepText.empty())
        return 0;
    // A position of zero means keepText is absent, so that line is deleted; the count of deleted
    // lines is returned.
    return DeleteLinesWhere([&](int, std::u16string_view line) {
        return WrenCore::PosInsensitive(keepText, line) == 0;
    });
}

void TTesselMemo::KeepFirstLines(int howManyLines) {
    // Nothing happens for a count of zero or less, or when the text has no more lines than that.
    // With 10 lines and 3, indices 3 to 9 are deleted.
    if (howManyLines <= 0 || LineCount() <= howManyLines)
        return;
    DeleteLinesWhere(
        [howManyLines](int index, std::u16string_view) { return index >= howManyLines; });
}

// ---------------------------------------------------------------------------------------------
// Adding

void TTesselMemo::AddString(std::u16string_view text) {
    AddLine(text);
}

void TTesselMemo::AddInteger(long long number) {
    AddLine(Decimal(number));
}

void TTesselMemo::AddEntry(std::u16string_view text, long long number) {
    std::u16string line(text);
    // The number follows the text directly: u"Total: " and 42 give u"Total: 42".
    line += Decimal(number);
    AddLine(line);
}

void TTesselMemo::AddSeparator() {
    // The text carries its own breaks on both sides of the underscores.
    AddLine(u"\r\n____________________\r\n");
}

// ---------------------------------------------------------------------------------------------
// Moving lines

void TTesselMemo::SwapLines(int x, int y) {
    const int count = LineCount();
    // Equal or out-of-range indices are ignored without an error.
    if (x == y || x < 0 || y < 0 || x >= count || y >= count)
        return;
    if (x > y)
        std::swap(x, y);
    // Both texts are copied before either replacement changes the model.
    const std::u16string first(Line(x));
    const std::u16string second(Line(y));
    // The later line first, so that the earlier one's position still holds.
    ReplaceRange(Model().RowStart(y), Model().RowEnd(y), first);
    ReplaceRange(Model().RowStart(x), Model().RowEnd(x), second);
}

void TTesselMemo::Randomize() {
    const int count = LineCount();
    if (count < 2)
        return;
    std::vector<std::u16string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.emplace_back(Line(i));
    // Seeded from std::random_device. Each position, in turn, is swapped with a position drawn
    // from the whole range.
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> anyLine(0, count - 1);
    for (int i = 0; i < count; ++i)
        std::swap(lines[static_cast<std::size_t>(i)],
                  lines[static_cast<std::size_t>(anyLine(random))]);
    // Only the texts move: the breaks, a missing final one included, stay where they were.
    std::u16string text;
    // Lines are joined with CRLF between them; a final break is added only when the old text ended
    // with one.
    text.reserve(Model().Length());
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text.append(u"\r\n");
        text.append(lines[static_cast<std::size_t>(i)]);
    }
    if (Model().EndsWithLineBreak())
        text.append(u"\r\n");
    ReplaceAll(std::move(text));
}

void TTesselMemo::LineUp() {
    const int line = CurrentLine();
    if (line <= 0 || line >= LineCount())
        return;
    // The caret's column is taken before the swap, as its offset from the start of its row.
    const int column = CaretPos() - static_cast<int>(Model().RowStart(line));
    SwapLines(line - 1, line);
    // The caret goes back on row line, at the old column clipped to the length of the text that
    // row now holds. Column 5 on a row now 3 long lands at that row's end.
    MoveCaretToChar(static_cast<int>(Model().RowStart(line)) +
                    std::min<int>(column, static_cast<int>(Line(line).size())));
}

void TTesselMemo::LineDown() {
    const int line = CurrentLine();
    if (line < 0 || line + 1 >= LineCount())
        return;
    const int column = CaretPos() - static_cast<int>(Model().RowStart(line));
    SwapLines(line, line + 1);
    MoveCaretToChar(static_cast<int>(Model().RowStart(line + 1)) +
                    std::min<int>(column, static_cast<int>(Line(line + 1).size())));
}

// ---------------------------------------------------------------------------------------------
// Selecting and finding

void TTesselMemo::SelectLine(int line) {
    if (line < 0 || line >= LineCount())
        return;
    // Selects the line's characters without its break.
    Select(static_cast<int>(Model().RowStart(line)), static_cast<int>(Line(line).size()));
}

void TTesselMemo::SelectLine(std::u16string_view text) {
    // Takes the first line equal under the ASCII fold; with no match, the selection is left as it
    // was.
    const int line = FindLine(text);
    if (line >= 0)
        SelectLine(line);
}

void TTesselMemo::SelectCurrentLine() {
    SelectLine(CharToLine(SelStart()));
}

void TTesselMemo::RemoveSelection() {
    // Collapses any selection to the start of the text.
    MoveCaretToChar(0);
}

void TTesselMemo::MoveCaretToChar(int charIndex) {
    // A zero-length Select, which clamps the offset to the text and scrolls the caret into view.
    Select(charIndex, 0);
}

int TTesselMemo::FindLine(std::u16string_view text) const {
    for (int i = 0; i < LineCount(); ++i)
        if (SameTextAscii(Line(i), text))
            return i;
    return -1;
}

// Searching starts at the end of the current selection, so repeated calls step through the
// matches. With soFromStart it starts at 0; with soWrap a failed search restarts at 0. In "abab"
// with 0..2 selected, "ab" is found at 2. The next call, from 4, finds nothing unless wrapping
// brings it back to 0.
bool TTesselMemo::Search(std::u16string_view srcStr) {
    const std::u16string& text = Text();
    const bool ignoreCase = SearchOptions.Contains(soIgnoreCase);
    const auto equal = [ignoreCase](char16_t a, char16_t b) {
        return ignoreCase ? FoldAscii(a) == FoldAscii(b) : a == b;
    };
    const auto findFrom = [&](std::size_t from) -> std::size_t {
        // An empty search text never matches. A start past the end, from a stale selection,
        // returns no match.
        if (srcStr.empty() || from > text.size())
            return std::u16string::npos;
        const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                    srcStr.begin(), srcStr.end(), equal);
        return it == text.end() ? std::u16string::npos
                                : static_cast<std::size_t>(it - text.begin());
    };
    std::size_t found = std::u16string::npos;
    if (!SearchOptions.Contains(soFromStart))
        found = findFrom(static_cast<std::size_t>(SelStart() + SelLength()));
    if (found == std::u16string::npos &&
        (SearchOptions.Contains(soFromStart) || SearchOptions.Contains(soWrap)))
        found = findFrom(0);
    if (found != std::u16string::npos) {
        // With CursorAfterSearch the caret lands just after the match; otherwise the match is
        // selected.
        if (CursorAfterSearch)
            MoveCaretToChar(static_cast<int>(found + srcStr.size()));
        else
            Select(static_cast<int>(found), static_cast<int>(srcStr.size()));
    }
    // Runs whether or not a match was found.
    CenterInView();
    return found != std::u16string::npos;
}

std::u16string TTesselMemo::GetWordUnderCaret() const {
    // The row comes from the selection start, the column from the caret.
    const int line = CharToLine(SelStart());
    if (line >= LineCount())
        return {};
    return WordAround(Line(line), CaretColumn()).Word;
}

std::u16string TTesselMemo::SelectWordUnderCaret() {
    const int line = CharToLine(SelStart());
    if (line >= LineCount())
        return {};
    const RWordAround found = WordAround(Line(line), CaretColumn());
    // From where the stretch begins, for the length of the word without its blanks.
    if (!found.Word.empty())
        Select(static_cast<int>(Model().RowStart(line) + found.Start),
               static_cast<int>(found.Word.size()));
    return found.Word;
}

// ---------------------------------------------------------------------------------------------
// Lines, characters and the view

int TTesselMemo::CurrentLine() const {
    return Model().RowOf(static_cast<std::size_t>(CaretPos()));
}

std::size_t TTesselMemo::CaretColumn() const {
    const auto caret = static_cast<std::size_t>(CaretPos());
    // Caret offset minus its row's start: a caret at 12 in a row starting at 10 is column 2.
    return caret - Model().RowStart(Model().RowOf(caret));
}

int TTesselMemo::CharToLine(int charNo) const {
    // A negative offset throws an EArgumentException reading "TTesselMemo.CharToLine: Range check
    // error".
    if (charNo < 0)
        RangeError("TTesselMemo.CharToLine");
    return Model().RowOf(static_cast<std::size_t>(charNo));
}

int TTesselMemo::LineToCharNo(int line) const {
    if (line < 0)
        RangeError("TTesselMemo.LineToCharNo");
    // A line past the last row gives -1 rather than an error.
    return line < Model().RowCount() ? static_cast<int>(Model().RowStart(line)) : -1;
}

int TTesselMemo::CursorToChar(QPoint mousePosition) const {
    // Negative coordinates map to offset 0. Coordinates above 65535 throw a range error.
    if (mousePosition.x() < 0 || mousePosition.y() < 0)
        return 0;
    if (mousePosition.x() > 65535 || mousePosition.y() > 65535)
        RangeError("TTesselMemo.CursorToChar");
    return static_cast<int>(OffsetAt(mousePosition));
}

int TTesselMemo::ConvertCaretToChar() const {
    // Round trip: the caret's rectangle, its centre point, then the offset at that point.
    return CursorToChar(RectOfOffset(CaretOffset()).center());
}

void TTesselMemo::ScrollAtEnd() {
    MoveCaretToChar(static_cast<int>(Model().Length()));
    EnsureCaretVisible();
}

void TTesselMemo::ScrollAtTop() {
    MoveCaretToChar(0);
    EnsureCaretVisible();
}

void TTesselMemo::MoveCursorAtEOL() {
    const int row = Model().RowOf(static_cast<std::size_t>(CaretPos()));
    MoveCaretToChar(static_cast<int>(Model().RowEnd(row)));
}

void TTesselMemo::CenterInView(int lineNum) {
    if (lineNum < 0 || lineNum >= LineCount())
        return;
    const int fontHeight = std::max(1, QFontInfo(font()).pixelSize());
    const long long visible = RoundHalfEven(double(viewport()->height()) / fontHeight);
    const long long top =
        visible > 1 ? std::max<long long>(0, lineNum - RoundHalfEven(visible / 2.0) + 1) : lineNum;
    const int first = FirstVisibleLine();
    if (first != top)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + static_cast<int>(top - first));
}

void TTesselMemo::CenterInView() {
    CenterInView(CurrentLine());
}

int TTesselMemo::VisibleLines() const {
    // The platform gives a font's character height as a negative number of pixels.
    const int fontHeight = -QFontInfo(font()).pixelSize() - 2;
    return std::abs(height() / fontHeight);
}

QRect TTesselMemo::FormattingRect() const {
    const int margin = TextMargin();
    // The viewport, inset on every side by the text margin.
    return viewport()->rect().adjusted(margin, margin, -margin, -margin);
}

int TTesselMemo::MaxVisLines() const {
    // Whole rows of full line spacing in the formatting rect; the max guards a zero spacing.
    return FormattingRect().height() / std::max(1, fontMetrics().lineSpacing());
}

int TTesselMemo::LineLenght() const {
    // Counts average-width characters, so with a proportional font the figure is only approximate.
    return FormattingRect().width() / std::max(1, fontMetrics().averageCharWidth());
}

void TTesselMemo::SetMargins(int leftMargin, int rightMargin, int topBottomMargin) {
    // The text margin is zeroed, so the given margins become viewport margins; top and bottom take
    // the same value.
    SetTextMargin(0);
    setViewportMargins(leftMargin, topBottomMargin, rightMargin, topBottomMargin);
    // The margins look like the editing area.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    setPalette(colours);
    setAutoFillBackground(true);
}

int TTesselMemo::CountNonEmptyLines() const {
    int count = 0;
    for (int i = 0; i < LineCount(); ++i)
        count += Line(i).empty() ? 0 : 1;
    return count;
}

// Words are runs of characters that are not QChar spaces, counted per UTF-16 unit: "  a bc\r\nd"
// has 3.
int TTesselMemo::CountWords() const {
    int words = 0;
    bool inWord = false;
    for (char16_t c : Text()) {
        const bool blank = QChar(c).isSpace();
        if (!blank && !inWord)
            ++words;
        inWord = !blank;
    }
    return words;
}

void TTesselMemo::CopyToClipboardAll() {
    SelectAll();
    Copy();
    // The selection is dropped after copying, leaving the caret at the start.
    MoveCaretToChar(0);
}

} // namespace WrenVcl

// ---------------------------------------------------------------------------------------------
// The line list

namespace WrenVcl {

int TMemoLines::Count() const {
    return FMemo.LineCount();
}

std::u16string_view TMemoLines::operator[](int index) const {
    return FMemo.Line(index);
}

void TMemoLines::Add(std::u16string_view line) {
    FMemo.AddLine(line);
}

void TMemoLines::Delete(int index) {
    // Removes one line by index; an index out of range matches nothing, so nothing is deleted.
    FMemo.DeleteLinesWhere([index](int i, std::u16string_view) { return i == index; });
}

void TMemoLines::Clear() {
    // Forwards to the memo's Clear, which sets an empty text.
    FMemo.Clear();
}

} // namespace WrenVcl
