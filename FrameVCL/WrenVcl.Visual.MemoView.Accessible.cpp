// The view for screen readers and other assistive tools: its text, caret and selection in model
// offsets, and edits through the same path as the user's. A query copies only the range it asks
// for, so a big pad is never copied whole.
#include "WrenVcl.Visual.MemoView.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace WrenVcl {

namespace {

// Answers assistive tools in model offsets, which count a CR LF as two; every incoming offset is
// clamped to the text and every outgoing one to int.
class TMemoViewAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    explicit TMemoViewAccessible(TMemoView* view)
        : QAccessibleWidget(view, QAccessible::EditableText), FView(view) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The base state plus what a multi-line editor reports, so tools offer text navigation and
    // editing.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // --- Text ---
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
        // Only one selection exists; other indexes, or no selection, report the empty range 0..0.
        if (selectionIndex == 0 && FView->HasSelection()) {
            *startOffset = Int(FView->SelectionStart());
            *endOffset = Int(FView->SelectionEnd());
        }
    }
    int selectionCount() const override { return FView->HasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    // Removing the selection collapses it onto the caret, leaving the caret where it was.
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            FView->SetCaret(FView->CaretOffset());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0)
            FView->SetSelection(Offset(startOffset), Offset(endOffset));
    }
    int cursorPosition() const override { return Int(FView->CaretOffset()); }
    void setCursorPosition(int position) override { FView->SetCaret(Offset(position)); }
    // An end before the start gives an empty copy instead of a reversed range.
    QString text(int startOffset, int endOffset) const override {
        const std::size_t start = Offset(startOffset);
        return Copy(start, std::max(start, Offset(endOffset)));
    }
    int characterCount() const override { return Int(Length()); }
    // The piece of the given kind at, before or after an offset. Only that piece is read: Qt's
    // own answers copy the whole text for each question.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        return Answer(PieceAt(Offset(offset), type), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        // The piece just before the one at Offset: its last unit is at.Start - 1. At the text's
        // start there is none, so an empty range at 0.
        const RPiece at = PieceAt(Offset(offset), type);
        if (at.Start == 0)
            return Answer({0, 0}, startOffset, endOffset);
        return Answer(PieceAt(at.Start - 1, type), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        // The piece after the one at Offset begins where that one ends; past the end of the text,
        // an empty range at Length.
        const RPiece at = PieceAt(Offset(offset), type);
        if (at.End >= Length())
            return Answer({Length(), Length()}, startOffset, endOffset);
        return Answer(PieceAt(at.End, type), startOffset, endOffset);
    }
    // Width comes from the next offset's rectangle when it lies on the same visual row to the
    // right; at a row's end or the text's end the rectangle stays as RectOfOffset gives it. Qt
    // expects screen coordinates, hence the translation.
    QRect characterRect(int offset) const override {
        const std::size_t at = Offset(offset);
        QRect rect = FView->RectOfOffset(at);
        const QRect next = FView->RectOfOffset(std::min(at + 1, Length()));
        if (next.top() == rect.top() && next.left() > rect.left())
            rect.setRight(next.left() - 1);
        return rect.translated(FView->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Int(FView->OffsetAt(FView->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int startIndex, int) override {
        FView->EnsureVisible(Offset(startIndex));
    }
    // No formatting exists, so an empty range at the offset and no attributes.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

    // --- Editable text ---
    void deleteText(int startOffset, int endOffset) override {
        // Deletes by selecting the range and deleting the selection, so it goes through the view's
        // own deletion step.
        FView->SetSelection(Offset(startOffset), Offset(endOffset));
        FView->DeleteSelection();
    }
    // The caret moves first so the insertion lands at the requested offset.
    void insertText(int offset, const QString& text) override {
        FView->SetCaret(Offset(offset));
        Insert(text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        FView->SetSelection(Offset(startOffset), Offset(endOffset));
        Insert(text);
    }

private:
    struct RPiece {
        std::size_t Start = 0;
        std::size_t End = 0;
    };

    std::size_t Length() const { return FView->Model().Length(); }
    QString Copy(std::size_t start, std::size_t end) const {
        return QString::fromStdU16String(FView->Model().Copy(start, end));
    }
    // Writes the range to the out parameters and returns its text.
    QString Answer(RPiece piece, int* startOffset, int* endOffset) const {
        *startOffset = Int(piece.Start);
        *endOffset = Int(piece.End);
        return Copy(piece.Start, piece.End);
    }
    // The character, word, or line (with its break) that holds Offset. Characters and words are
    // looked for in a bounded piece of the row around it, so a row of megabytes costs no more
    // than a short one.
    RPiece PieceAt(std::size_t offset, QAccessible::TextBoundaryType type) const {
        const WrenCore::TPadText& model = FView->Model();
        if (type == QAccessible::NoBoundary)
            return {0, Length()};
        const int row = model.RowOf(offset);
        const std::size_t rowStart = model.RowStart(row);
        const std::size_t rowEnd = model.RowEnd(row);
        // The start of the next row is just after this row's CR LF; for the last row there is no
        // break, so the row's end.
        const std::size_t nextRow = row + 1 < model.RowCount() ? model.RowStart(row + 1) : rowEnd;
        // Any other boundary (line, sentence, paragraph) is answered as the whole row with its
        // break.
        if (type != QAccessible::CharBoundary && type != QAccessible::WordBoundary)
            return {rowStart, nextRow};
        // On the CR LF itself the break is the piece; at the end of the text this is an empty
        // range.
        if (offset >= rowEnd)
            return {rowEnd, nextRow};
        // A window of up to 256 units each side, clipped to the row: a row starting at 0, ending
        // at 5000, with Offset 1000 gives 744..1256.
        constexpr std::size_t Reach = 256;
        const std::size_t from = offset - std::min(offset - rowStart, Reach);
        const std::size_t to = std::min(rowEnd, offset + Reach);
        const QString piece = Copy(from, to);
        QTextBoundaryFinder finder(type == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme
                                                                     : QTextBoundaryFinder::Word,
                                   piece);
        finder.setPosition(static_cast<qsizetype>(offset - from));
        // The boundary at or before Offset, found again from the same position for the next
        // boundary after it.
        qsizetype start = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
        finder.setPosition(static_cast<qsizetype>(offset - from));
        qsizetype end = finder.toNextBoundary();
        // The finder returns -1 when no boundary lies inside the window, so the window's edges
        // stand in.
        if (start < 0)
            start = 0;
        if (end < 0)
            end = piece.size();
        return {from + static_cast<std::size_t>(start), from + static_cast<std::size_t>(end)};
    }

    static int Int(std::size_t offset) {
        return static_cast<int>(std::min<std::size_t>(offset, std::numeric_limits<int>::max()));
    }
    // Negative offsets become 0 and those past the text become its length.
    std::size_t Offset(int offset) const {
        return std::min(static_cast<std::size_t>(std::max(0, offset)), Length());
    }
    // Inserted text gets CR LF breaks, as a paste does, before going through the view's
    // user-insertion path.
    void Insert(const QString& text) {
        FView->InsertByUser(WrenCore::ConvertLineBreaks(
            std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                static_cast<std::size_t>(text.size()))));
    }

    TMemoView* FView;
};

// Only TMemoView objects get this interface; nullptr leaves any other object to Qt's other
// factories.
QAccessibleInterface* MemoViewAccessibleFactory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<TMemoView*>(object))
        return new TMemoViewAccessible(view);
    return nullptr;
}

} // namespace

void TMemoView::InstallAccessibleFactory() {
    // The function-local static runs the installation once however often this is called.
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(MemoViewAccessibleFactory);
        return true;
    }();
}

} // namespace WrenVcl
