// The view's text, caret, selection and history; its rows and painting, keys, mouse and
// accessibility are in the files beside it.
#include "WrenVcl.Visual.MemoView.h"

#include "WrenVcl.Visual.MemoView.Parts.h"

#include "WrenCore.Errors.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimerEvent>
#include <QtMath>

#include <limits>

namespace WrenVcl {

using namespace MemoViewParts;

TMemoView::TMemoView(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallAccessibleFactory();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    UpdateScrollBars();
}

TMemoView::~TMemoView() = default;

// ---------------------------------------------------------------------------------------------
// The text

void TMemoView::CheckCapacity(std::size_t newLength) const {
    if (newLength > 0x3FFFFFFF)
        throw WrenCore::Exception(u"Text exceeds memo capacity");
}

void TMemoView::SetModelText(std::u16string text) {
    CheckCapacity(text.size());
    FModel.SetText(std::move(text));
    FCaret = 0;
    FAnchor = 0;
    FDesiredX = -1;
    FWidestRow = 0;
    ClearHistory();
    AfterTextChange(0);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    emit selectionChanged();
}

void TMemoView::ReplaceText(std::size_t start, std::size_t end, std::u16string_view text) {
    const std::size_t length = FModel.Length();
    start = std::min(start, length);
    end = std::clamp(end, start, length);
    CheckCapacity(length - (end - start) + text.size());
    const int firstRow = FModel.RowOf(start);
    FModel.Replace(start, end, text);
    const auto follow = [&](std::size_t at) {
        if (at >= end)
            return at - (end - start) + text.size();
        return std::min(at, start);
    };
    const std::size_t caret = Normalized(follow(FCaret), true);
    const std::size_t anchor = Normalized(follow(FAnchor), true);
    const bool moved = caret != FCaret || anchor != FAnchor;
    FCaret = caret;
    FAnchor = anchor;
    ClearHistory();
    AfterTextChange(firstRow);
    if (moved)
        emit selectionChanged();
}

void TMemoView::AfterTextChange(int firstChangedRow) {
    // Rows from the first changed one on may have moved: their layouts go.
    for (auto it = FLayouts.begin(); it != FLayouts.end();) {
        if (it->first >= firstChangedRow)
            it = FLayouts.erase(it);
        else
            ++it;
    }
    UpdateScrollBars();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent updated(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&updated);
    }
    TextChangedHook();
    emit textChanged();
}

void TMemoView::ClearHistory() {
    FUndo.clear();
    FRedo.clear();
    FLastMerge = TMergeKind::None;
}

// ---------------------------------------------------------------------------------------------
// The user's edits and their history

void TMemoView::EditByUser(std::size_t start, std::size_t end, std::u16string_view text,
                           TMergeKind merge) {
    const std::size_t length = FModel.Length();
    start = std::min(start, length);
    end = std::clamp(end, start, length);
    if (start == end && text.empty())
        return;
    CheckCapacity(length - (end - start) + text.size());
    std::u16string removed = FModel.Copy(start, end);
    bool merged = false;
    if (merge != TMergeKind::None && merge == FLastMerge && !FUndo.empty()) {
        RUndoRecord& last = FUndo.back();
        if (merge == TMergeKind::Typing && last.Pos + last.InsertedLength == start) {
            last.Removed += removed;
            last.InsertedLength += text.size();
            merged = true;
        } else if (merge == TMergeKind::Deleting && last.InsertedLength == 0 && last.Pos == start) {
            last.Removed += removed;
            merged = true;
        } else if (merge == TMergeKind::Backspacing && last.InsertedLength == 0 &&
                   last.Pos == end) {
            last.Removed.insert(0, removed);
            last.Pos = start;
            merged = true;
        }
    }
    if (!merged)
        FUndo.push_back({start, std::move(removed), text.size()});
    FRedo.clear();
    const int firstRow = FModel.RowOf(start);
    FModel.Replace(start, end, text);
    FCaret = start + text.size();
    FAnchor = FCaret;
    FDesiredX = -1;
    FLastMerge = merge;
    AfterTextChange(firstRow);
    EnsureCaretVisible();
    UpdateCaret();
    emit selectionChanged();
}

void TMemoView::ApplyRecord(RUndoRecord record, std::vector<RUndoRecord>& opposite) {
    std::u16string inserted = FModel.Copy(record.Pos, record.Pos + record.InsertedLength);
    const int firstRow = FModel.RowOf(record.Pos);
    FModel.Replace(record.Pos, record.Pos + record.InsertedLength, record.Removed);
    FCaret = record.Pos + record.Removed.size();
    FAnchor = FCaret;
    FDesiredX = -1;
    FLastMerge = TMergeKind::None;
    opposite.push_back({record.Pos, std::move(inserted), record.Removed.size()});
    AfterTextChange(firstRow);
    EnsureCaretVisible();
    UpdateCaret();
    emit selectionChanged();
}

void TMemoView::Undo() {
    if (FUndo.empty())
        return;
    RUndoRecord record = std::move(FUndo.back());
    FUndo.pop_back();
    ApplyRecord(std::move(record), FRedo);
}

void TMemoView::Redo() {
    if (FRedo.empty())
        return;
    RUndoRecord record = std::move(FRedo.back());
    FRedo.pop_back();
    ApplyRecord(std::move(record), FUndo);
}

void TMemoView::InsertByUser(std::u16string_view text, bool typing) {
    EditByUser(SelectionStart(), SelectionEnd(), text,
               typing ? TMergeKind::Typing : TMergeKind::None);
}

void TMemoView::TypeText(std::u16string_view text) {
    std::size_t end = SelectionEnd();
    if (FOverwrite && !HasSelection()) {
        // Each character typed takes the place of the one after the caret; a line break is not
        // a character to type over, so at the end of a row the text is inserted.
        const std::size_t rowEnd = FModel.RowEnd(FModel.RowOf(FCaret));
        for (std::size_t i = 0; i < text.size() && end < rowEnd; ++i) {
            if (IsHighSurrogate(text[i]) && i + 1 < text.size())
                ++i;
            end = NextChar(end);
        }
    }
    EditByUser(SelectionStart(), end, text, TMergeKind::Typing);
}

std::u16string TMemoView::SelectedText() const {
    return FModel.Copy(SelectionStart(), SelectionEnd());
}

QMimeData* TMemoView::MimeDataOfSelection() const {
    const WrenCore::RTextSpans text = FModel.Spans(SelectionStart(), SelectionEnd());
    std::u16string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == CR && i + 1 < text.size() && text[i + 1] == LF)
            ++i;
        plain.push_back(text[i]);
    }
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdU16String(plain));
    return mime;
}

void TMemoView::Copy() const {
    if (HasSelection())
        QGuiApplication::clipboard()->setMimeData(MimeDataOfSelection());
}

void TMemoView::Cut() {
    Copy();
    DeleteSelection();
}

void TMemoView::DeleteSelection() {
    if (HasSelection())
        EditByUser(SelectionStart(), SelectionEnd(), u"");
}

void TMemoView::Paste() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime && mime->hasText())
        InsertByUser(WrenCore::ConvertLineBreaks(ViewOf(mime->text())));
}

// ---------------------------------------------------------------------------------------------
// Caret and selection

std::size_t TMemoView::Normalized(std::size_t offset, bool forward) const {
    offset = std::min(offset, FModel.Length());
    if (offset > 0 && offset < FModel.Length()) {
        const char16_t before = FModel.At(offset - 1);
        const char16_t after = FModel.At(offset);
        if ((before == CR && after == LF) || (IsHighSurrogate(before) && IsLowSurrogate(after)))
            return forward ? offset + 1 : offset - 1;
    }
    return offset;
}

void TMemoView::SetSelection(std::size_t anchor, std::size_t caret) {
    // A place inside a CR LF or a surrogate pair is taken as the one before it.
    FAnchor = Normalized(anchor, false);
    FCaret = Normalized(caret, false);
    FDesiredX = -1;
    FLastMerge = TMergeKind::None;
    UpdateCaret();
    emit selectionChanged();
}

void TMemoView::SelectAllText() {
    SetSelection(0, FModel.Length());
    PublishSelection();
}

void TMemoView::SetOverwrite(bool overwrite) {
    FOverwrite = overwrite;
    UpdateCaret();
}

std::size_t TMemoView::NextChar(std::size_t offset) const {
    const std::size_t length = FModel.Length();
    if (offset >= length)
        return length;
    if (offset + 1 < length &&
        ((FModel.At(offset) == CR && FModel.At(offset + 1) == LF) ||
         (IsHighSurrogate(FModel.At(offset)) && IsLowSurrogate(FModel.At(offset + 1)))))
        return offset + 2;
    return offset + 1;
}

std::size_t TMemoView::PreviousChar(std::size_t offset) const {
    offset = std::min(offset, FModel.Length());
    if (offset == 0)
        return 0;
    const auto at = [&](std::size_t pos) { return FModel.At(pos); };
    if (offset >= 2 && ((at(offset - 2) == CR && at(offset - 1) == LF) ||
                        (IsHighSurrogate(at(offset - 2)) && IsLowSurrogate(at(offset - 1)))))
        return offset - 2;
    return offset - 1;
}

std::size_t TMemoView::NextWord(std::size_t offset) const {
    const auto text = [&](std::size_t pos) { return FModel.At(pos); };
    const std::size_t rowEnd = FModel.RowEnd(FModel.RowOf(offset));
    if (offset >= rowEnd)
        return NextChar(offset);
    if (IsWordChar(text(offset))) {
        while (offset < rowEnd && IsWordChar(text(offset)))
            ++offset;
    } else if (!IsBlank(text(offset))) {
        while (offset < rowEnd && !IsWordChar(text(offset)) && !IsBlank(text(offset)))
            ++offset;
    }
    while (offset < rowEnd && IsBlank(text(offset)))
        ++offset;
    return offset;
}

std::size_t TMemoView::PreviousWord(std::size_t offset) const {
    const auto text = [&](std::size_t pos) { return FModel.At(pos); };
    offset = std::min(offset, FModel.Length());
    const std::size_t rowStart = FModel.RowStart(FModel.RowOf(offset));
    if (offset <= rowStart)
        return PreviousChar(offset);
    while (offset > rowStart && IsBlank(text(offset - 1)))
        --offset;
    if (offset > rowStart && IsWordChar(text(offset - 1))) {
        while (offset > rowStart && IsWordChar(text(offset - 1)))
            --offset;
    } else {
        while (offset > rowStart && !IsWordChar(text(offset - 1)) && !IsBlank(text(offset - 1)))
            --offset;
    }
    return offset;
}

std::size_t TMemoView::WordStart(std::size_t offset) const {
    const auto text = [&](std::size_t pos) { return FModel.At(pos); };
    const std::size_t rowStart = FModel.RowStart(FModel.RowOf(offset));
    while (offset > rowStart && IsWordChar(text(offset - 1)))
        --offset;
    return offset;
}

std::size_t TMemoView::WordEnd(std::size_t offset) const {
    const auto text = [&](std::size_t pos) { return FModel.At(pos); };
    const std::size_t rowEnd = FModel.RowEnd(FModel.RowOf(offset));
    while (offset < rowEnd && IsWordChar(text(offset)))
        ++offset;
    return offset;
}

std::size_t TMemoView::VerticalMove(std::size_t from, int rows, bool toEnds) {
    const int row = FModel.RowOf(from);
    if (FDesiredX < 0)
        FDesiredX = XOfColumn(row, from - FModel.RowStart(row));
    const long long target = static_cast<long long>(row) + rows;
    if (toEnds && target < 0)
        return 0;
    if (toEnds && target >= FModel.RowCount())
        return FModel.Length();
    const int to = static_cast<int>(std::clamp<long long>(target, 0, FModel.RowCount() - 1));
    const QTextLine line = LayoutOf(to).lineAt(0);
    const auto column = static_cast<std::size_t>(std::max(0, line.xToCursor(FDesiredX)));
    return Normalized(FModel.RowStart(to) + std::min(column, ShownLength(to)), false);
}

void TMemoView::MoveCaret(std::size_t offset, bool select, bool keepDesiredX) {
    const qreal desiredX = FDesiredX;
    SetSelection(select ? FAnchor : offset, offset);
    if (keepDesiredX)
        FDesiredX = desiredX;
    EnsureCaretVisible();
    if (select)
        PublishSelection();
}

void TMemoView::PublishSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(MimeDataOfSelection(), QClipboard::Selection);
}

} // namespace WrenVcl
