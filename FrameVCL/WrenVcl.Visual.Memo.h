// TTesselMemo: the multi-line plain-text editor of the library (the pad and the category list).
//
// Its text is the model of WrenCore::TPadText: lines separated by CR LF, a final break starting no
// further line, positions counting both characters of a break. The view (TMemoView) paints the
// model's rows as they are; there is no other copy of the text. Reading the text, a line or the
// line count never copies or rescans anything.
//
// Whole-text replacements (Text assignment, file loads, the line operations that rebuild the
// text) and pastes turn every CR LF, lone CR and lone LF into CR LF. Lines.Add keeps its text as
// given. Programmatic changes are not undoable and clear the user's undo history, as an edit
// control's replacement does. The change event is the view's textChanged signal; setting the
// text it already has raises none.
#pragma once

#include "WrenCore.PadText.h"

#include "WrenVcl.Visual.MemoView.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace WrenVcl {

enum TTypeMode : std::uint8_t { tmInsert, tmOverwrite };
enum TSearchOption : std::uint8_t { soIgnoreCase, soFromStart, soWrap };

// A set of TSearchOption.
class TSearchOptions {
public:
    constexpr TSearchOptions() = default;
    constexpr TSearchOptions(std::initializer_list<TSearchOption> options) {
        for (TSearchOption option : options)
            Include(option);
    }
    constexpr bool Contains(TSearchOption option) const { return (FBits >> option) & 1u; }
    constexpr void Include(TSearchOption option) { FBits |= std::uint8_t(1u << option); }
    constexpr void Exclude(TSearchOption option) { FBits &= std::uint8_t(~(1u << option)); }
    constexpr bool operator==(const TSearchOptions&) const = default;

private:
    std::uint8_t FBits = 0;
};

// The encodings the line list reads and writes files in.
enum class TMemoFileEncoding { Ansi, Utf8, Utf8Bom, Utf16LE, Utf16BE };

class TTesselMemo;

// The memo's lines: a view on its text, as the platform memo's line list.
class TMemoLines {
public:
    int Count() const;
    // Line Index without its line break; empty for an index outside the lines. The view is valid
    // until the text changes.
    std::u16string_view operator[](int index) const;
    std::u16string_view Get(int index) const { return (*this)[index]; }
    // Adds Line as the new last line, verbatim (a line holding CR LF becomes several lines).
    void Add(std::u16string_view line);
    // Removes line Index with its line break (the last line without a final break leaves the
    // break before it in place); nothing for an index outside the lines.
    void Delete(int index);
    void Clear();
    // Replaces the text by the file's content: a byte-order mark selects UTF-8, UTF-16 LE or BE;
    // without one, well-formed UTF-8 is UTF-8 and anything else the ANSI code page. Line breaks
    // become CR LF. Read failures raise EFileError and leave the text.
    void LoadFromFile(const std::u16string& fileName);
    // Writes every line followed by CR LF, in the encoding the last LoadFromFile found (with the
    // mark it had). Never loaded: the ANSI code page, or UTF-8 with a mark when the text holds a
    // character the code page lacks. Failures raise EFileError "Cannot create file ...".
    // NewFileMode: the permission bits of a file that is created (less the umask).
    void SaveToFile(const std::u16string& fileName, unsigned newFileMode = 0666) const;
    TMemoFileEncoding Encoding() const { return FEncoding; }

private:
    friend class TTesselMemo;
    explicit TMemoLines(TTesselMemo& memo) : FMemo(memo) {}
    TTesselMemo& FMemo;
    TMemoFileEncoding FEncoding = TMemoFileEncoding::Ansi;
};

class TTesselMemo : public TMemoView {
    Q_OBJECT

public:
    explicit TTesselMemo(QWidget* parent = nullptr);
    ~TTesselMemo() override;

    // Options (published in the original control).
    bool CursorAfterSearch = false;
    TSearchOptions SearchOptions{soIgnoreCase, soWrap};
    TTypeMode TypeMode() const { return Overwrite() ? tmOverwrite : tmInsert; }
    void SetTypeMode(TTypeMode mode) { SetOverwrite(mode == tmOverwrite); }

    // --- The text ---
    // Replaces the whole text (line breaks converted to CR LF); caret to 0, view to the top.
    // Raises "Text exceeds memo capacity" beyond MaxTextLength, keeping the old text.
    void SetText(std::u16string_view text);
    // The same for a text given away, which becomes the model's without a copy when its breaks
    // are CR LF already (a pad loaded from its file).
    void SetText(std::u16string&& text);
    void SetText(const char16_t* text) { SetText(std::u16string_view(text)); }
    void Clear();
    TMemoLines& Lines() { return FLines; }
    const TMemoLines& Lines() const { return FLines; }
    int LineCount() const;
    std::u16string_view Line(int index) const;
    static constexpr std::size_t MaxTextLength = 0x3FFFFFFF;
    // True when the text changed since ForgetOwnEdits in any way other than lines added at its
    // end with Lines().Add: typing, pasting, undo, sorting, clearing, setting or loading the text.
    bool HasOwnEdits() const { return FOwnEdits; }
    // The text as it is now counts as unedited (it was just loaded from or written to its file).
    void ForgetOwnEdits() { FOwnEdits = false; }

    // --- Selection and caret (character positions of the CR LF text) ---
    int SelStart() const { return static_cast<int>(SelectionStart()); }
    int SelLength() const { return static_cast<int>(SelectionEnd() - SelectionStart()); }
    std::u16string SelText() const { return SelectedText(); }
    // Selects Length characters from Start (clamped to the text); the caret goes to the end and
    // into view.
    void Select(int start, int length);
    void SetSelStart(int start) { Select(start, 0); }
    void SetSelLength(int length) { Select(SelStart(), length); }
    int CaretPos() const { return static_cast<int>(CaretOffset()); }
    void SelectAll();

    // --- Operations this program calls ---
    // Replaces the text by the whole file (StringFromFile: a byte-order mark decides, else
    // well-formed UTF-8, else ANSI; breaks converted). False, text unchanged, when the file is
    // missing or held open by another program (FileIsLockedR); other read failures raise.
    bool LoadFromFile(const std::u16string& fileName);
    void SortLines();
    void ScrollAtEnd();
    void RemoveEmptyLinesEx();
    void Trim();

    // --- Further operations ---
    void SelectLine(int line);
    void SelectLine(std::u16string_view text);
    void SelectCurrentLine();
    void RemoveSelection();
    void MoveCaretToChar(int charIndex);
    void Randomize();
    void SwapLines(int x, int y);
    void LineUp();
    void LineDown();
    int VisibleLines() const;
    int MaxVisLines() const;
    int LineLenght() const;
    int CountNonEmptyLines() const;
    int CountWords() const;
    void CopyToClipboardAll();
    bool Search(std::u16string_view srcStr);
    void AddString(std::u16string_view text);
    void AddInteger(long long number);
    void AddEntry(std::u16string_view text, long long number);
    void AddSeparator();
    std::u16string GetWordUnderCaret() const;
    std::u16string SelectWordUnderCaret();
    void RemoveLastEmptyLine();
    void RemoveEmptyLines();
    int RemoveDuplicates();
    int RemoveLines(std::u16string_view badWord, bool partialMatch);
    int KeepLines(std::u16string_view keepText);
    void KeepFirstLines(int howManyLines);
    int FindLine(std::u16string_view text) const;
    void CenterInView(int lineNum);
    void CenterInView();
    void ScrollAtTop();
    void MoveCursorAtEOL();
    int CurrentLine() const;
    // The line at the top of the view.
    int FirstVisibleLine() const { return FirstVisibleRow(); }
    // Negative arguments raise EArgumentException.
    int CharToLine(int charNo) const;
    // -1 for a line after the last row.
    int LineToCharNo(int line) const;
    // Nearest character position to a point of the viewport; 0 for a negative coordinate;
    // coordinates above 65535 raise EArgumentException.
    int CursorToChar(QPoint mousePosition) const;
    int ConvertCaretToChar() const;
    void SetMargins(int leftMargin, int rightMargin, int topBottomMargin);
    // The rectangle the text is laid out in, in viewport coordinates.
    QRect FormattingRect() const;

protected:
    void CheckCapacity(std::size_t newLength) const override;
    void TextChangedHook() override { FOwnEdits = true; }

private:
    friend class TMemoLines;

    // Replaces [Start, End) of the model by Text verbatim.
    void ReplaceRange(std::size_t start, std::size_t end, std::u16string_view text);
    // Sets the whole text verbatim (no conversion); nothing when it is unchanged. Only the part
    // that differs is replaced, so the caret and the selection keep their places around it.
    void ReplaceAll(std::u16string text);
    // Replaces the text by lines each followed by CR LF, converting any breaks inside them.
    void SetLines(const std::vector<std::u16string>& lines);
    // Keeps the lines for which Keep(line) is true, each with the break it had.
    template <class Predicate> int DeleteLinesWhere(Predicate deleteLine);
    void AddLine(std::u16string_view line);
    // The caret's column in its row.
    std::size_t CaretColumn() const;

    TMemoLines FLines{*this};
    bool FOwnEdits = false;
};

} // namespace WrenVcl
