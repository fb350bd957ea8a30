// TMemoView: a plain-text editor that shows a WrenCore::TPadText and paints the rows in view
// straight from it. The model is the only copy of the text: no document mirrors it, so a pad of a
// million lines costs what its text costs, and every edit acts on the model's real text.
//
// Places are model offsets (code units, a CR LF counting two). The caret and the ends of the
// selection are never inside a CR LF or a surrogate pair. Rows never wrap. A row is laid out by
// a QTextLayout of its own, kept in a small cache of the rows last painted; a row longer than
// ShownRowLimit shows its first characters and a note of how many more it holds. The note is
// painted, never text: it cannot be selected, edited, undone into the text or saved.
// A lone CR or LF inside a row (kept verbatim from a capture) shows as a visible mark.
//
// What the user does goes through one edit path that keeps an undo history of (position,
// removed text, inserted length) records, typing merged into one step. Programmatic changes
// (ReplaceText, SetModelText) are not undoable and end the history. Text the user puts in from
// outside (paste, drop, middle click, input method) has its line breaks turned into CR LF; Enter
// and Shift+Enter insert CR LF.
#pragma once

#include "WrenCore.MovingPlace.h"
#include "WrenCore.PadText.h"
#include "WrenCore.UndoHistory.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QPoint>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QAccessibleEvent;
class QMenu;
class QMimeData;
class QTextLayout;

namespace WrenVcl {

class TMemoView : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(QString placeholderText READ placeholderText WRITE setPlaceholderText)

public:
    // A range of the text marked with a background colour (the find bar's matches).
    struct RMark {
        std::size_t Start = 0;
        std::size_t Length = 0;
        QColor Background;
    };

    explicit TMemoView(QWidget* parent = nullptr);
    ~TMemoView() override;

    // Rows longer than this show this many code units, then a note of how many more they hold:
    // laying out a row of megabytes takes seconds at every repaint.
    static constexpr std::size_t ShownRowLimit = 10000;

    // --- The text ---
    const WrenCore::TPadText& Model() const { return FModel; }
    const std::u16string& Text() const { return FModel.Text(); }
    // Replaces the whole text verbatim: caret to 0, view to the top, history cleared.
    void SetModelText(std::u16string text);
    // Replaces [Start, End) verbatim (a capture, a line operation); the history ends here.
    // Places after the range keep their text. Text inserted at a place never joins what the
    // user selected or is typing: a selection does not grow to take it in, a caret on an
    // unfinished row stays before it, and a bare caret at the start of a row (the end of a text
    // that ends with a break) moves past it, so that the newest lines stay in view.
    void ReplaceText(std::size_t start, std::size_t end, std::u16string_view text);

    // --- Caret and selection ---
    std::size_t CaretOffset() const { return FCaret; }
    std::size_t AnchorOffset() const { return FAnchor; }
    std::size_t SelectionStart() const { return std::min(FCaret, FAnchor); }
    std::size_t SelectionEnd() const { return std::max(FCaret, FAnchor); }
    bool HasSelection() const { return FCaret != FAnchor; }
    std::u16string SelectedText() const;
    // The selection as plain text has it: breaks as LF.
    QString PlainSelectedText() const;
    // Selects from Anchor to Caret (clamped, and moved out of a CR LF or surrogate pair).
    void SetSelection(std::size_t anchor, std::size_t caret);
    void SetCaret(std::size_t offset) { SetSelection(offset, offset); }
    void SelectAllText();
    bool Overwrite() const { return FOverwrite; }
    void SetOverwrite(bool overwrite);

    // --- The user's edits (undoable) ---
    // Replaces the selection by Text as the user's edit; Typing merges it with the typing before.
    void InsertByUser(std::u16string_view text, bool typing = false);
    // Moves [Start, End) to To (an offset outside it, in the text as it is) as one step of the
    // history, and selects it there.
    void MoveTextByUser(std::size_t start, std::size_t end, std::size_t to);
    bool IsUndoAvailable() const { return FHistory.CanUndo(); }
    bool IsRedoAvailable() const { return FHistory.CanRedo(); }
    void Undo();
    void Redo();
    void Cut();
    void Copy() const;
    // Inserts the clipboard's text, its line breaks as CR LF.
    void Paste();
    void DeleteSelection();

    // --- Geometry, in viewport coordinates ---
    int RowHeight() const;
    int FirstVisibleRow() const;
    // Rows that fit the viewport whole (at least 1).
    int VisibleRowCount() const;
    // The caret's rectangle at Offset.
    QRect RectOfOffset(std::size_t offset) const;
    // The nearest place to Point.
    std::size_t OffsetAt(QPoint point) const;
    // Scrolls so that Offset's row is in the middle of the view and its column in view.
    void CenterOn(std::size_t offset);
    // Scrolls as little as it takes to bring Offset into view.
    void EnsureVisible(std::size_t offset);
    void EnsureCaretVisible() { EnsureVisible(FCaret); }

    // The space between the viewport's edges and the text.
    int TextMargin() const { return FMargin; }
    void SetTextMargin(int margin);

    void SetMarks(std::vector<RMark> marks);
    const std::vector<RMark>& Marks() const { return FMarks; }

    QString placeholderText() const { return FPlaceholder; }
    void setPlaceholderText(const QString& text);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void textChanged();
    // The caret or the selection moved.
    void selectionChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    // The text the selection gives to the clipboard or a drag: breaks as LF, as plain text has
    // them.
    virtual QMimeData* MimeDataOfSelection() const;
    // Raises when a text of NewLength code units would not fit.
    virtual void CheckCapacity(std::size_t newLength) const;
    // Called after every change of the text, before textChanged.
    virtual void TextChangedHook() {}
    // True while a screen reader or another assistive tool listens to the view's changes.
    virtual bool AccessibleListens() const;
    // Hands Event to the screen readers.
    virtual void TellAccessible(QAccessibleEvent* event);

private:
    using TMergeKind = WrenCore::TUndoHistory::TMerge;
    using TInsertBehavior = WrenCore::TInsertBehavior;
    // A place the view keeps, and what an insertion exactly at it does to it.
    struct RPlace {
        std::size_t* At;
        TInsertBehavior Behavior;
    };
    // A change of the text as screen readers are told of it: its removed text is kept only while
    // one listens and the change is small enough to tell.
    struct RTextChange {
        std::size_t Start = 0;
        std::size_t RemovedLength = 0;
        QString Removed;
        std::size_t InsertedLength = 0;
        bool Told = false;
    };

    // The user's edit of [Start, End) into Text, recorded for undo.
    void EditByUser(std::size_t start, std::size_t end, std::u16string_view text,
                    TMergeKind merge = TMergeKind::None);
    // Applies an undo or redo step from its last edit to its first; the edits made are the
    // opposite step.
    WrenCore::TUndoHistory::TStep Revert(const WrenCore::TUndoHistory::TStep& step);
    // The places the view keeps with their behaviour on an insertion at them; InsertionStartsRow
    // tells whether the text inserted begins a row of its own.
    std::vector<RPlace> Places(bool insertionStartsRow);
    // A copy of [Start, End) of the text.
    std::u16string CopyOf(std::size_t start, std::size_t end) const;
    RTextChange BeginChange(std::size_t start, std::size_t end, std::size_t inserted) const;
    void TellChange(const RTextChange& change);
    // Screen readers see the view through an interface of its own (text and editable text).
    static void InstallAccessibleFactory();
    void AfterTextChange(int firstChangedRow);
    void ClearHistory();

    // Offset moved out of a CR LF or a surrogate pair, towards Forward.
    std::size_t Normalized(std::size_t offset, bool forward) const;
    // The next or previous character: a grapheme cluster ("e" and a combining accent are one), a
    // CR LF, or a lone CR or LF.
    std::size_t NextChar(std::size_t offset) const;
    std::size_t PreviousChar(std::size_t offset) const;
    // The next or previous code point (a surrogate pair is one), a CR LF counting as one.
    std::size_t NextCodePoint(std::size_t offset) const;
    std::size_t PreviousCodePoint(std::size_t offset) const;
    std::size_t NextWord(std::size_t offset) const;
    std::size_t PreviousWord(std::size_t offset) const;
    std::size_t WordStart(std::size_t offset) const;
    std::size_t WordEnd(std::size_t offset) const;
    // The offset Rows rows below (negative: above) the caret, at the column nearest DesiredX.
    // Past the first or last row, a line move goes to the start or end of the text.
    std::size_t VerticalMove(std::size_t from, int rows, bool toEnds);
    void TypeText(std::u16string_view text);
    // Commits what an input method is composing, as typed text.
    void CommitPreedit();
    void ExtendMouseSelection(QPoint point);
    void StartDrag();
    void UpdateCaret();
    void MoveCaret(std::size_t offset, bool select, bool keepDesiredX = false);
    bool HandleStandardKey(QKeyEvent* event);
    // Where a move of the key table (its TMove, as a number) takes the caret.
    std::size_t MoveTarget(int move);

    // The layout of Row, from the cache.
    QTextLayout& LayoutOf(int row) const;
    // The shown text of a row: at most ShownRowLimit code units, lone breaks as marks.
    QString ShownRow(int row) const;
    std::size_t ShownLength(int row) const;
    // The x of Column in Row, in content coordinates (before scrolling).
    qreal XOfColumn(int row, std::size_t column) const;
    int TextLeft() const;
    int RowTop(int row) const;
    void UpdateScrollBars();
    void PublishSelection() const;
    void StartCaretBlink();
    void InsertFromMimeData(const QMimeData* data, std::size_t at);
    QMenu* CreateContextMenu();

    WrenCore::TPadText FModel;
    std::size_t FCaret = 0;
    std::size_t FAnchor = 0;
    // The x an up or down move keeps to (-1: the caret's own).
    qreal FDesiredX = -1;
    bool FOverwrite = false;
    int FMargin = 4;
    QString FPlaceholder;
    std::vector<RMark> FMarks;
    WrenCore::TUndoHistory FHistory;
    // The preedit text of an input method, shown at the caret and not in the model.
    QString FPreedit;
    int FPreeditCursor = 0;

    mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> FLayouts;
    // The widest row laid out so far: the horizontal scroll range.
    mutable int FWidestRow = 0;

    QBasicTimer FBlinkTimer;
    bool FCaretShown = true;
    QBasicTimer FAutoScrollTimer;
    QPoint FAutoScrollPoint;
    QBasicTimer FTripleClickTimer;
    QPoint FTripleClickPoint;
    bool FSelectingRows = false;
    bool FSelectingWords = false;
    // What a double or triple click selected first: a drag extends from it by words or rows.
    std::size_t FSelectionOrigin = 0;
    std::size_t FSelectionOriginEnd = 0;
    bool FMouseSelecting = false;
    // A press inside the selection may start a drag of it.
    bool FMayDrag = false;
    QPoint FPressPoint;
    // Where a drag over the view would drop.
    std::ptrdiff_t FDropCaret = -1;
    // The range a drag of the selection started from, while it runs.
    std::size_t FDragStart = 0;
    std::size_t FDragEnd = 0;
    // Screen readers were last told of a selection (and are told when it goes).
    bool FToldSelection = false;
};

} // namespace WrenVcl
