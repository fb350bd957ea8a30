// The view's text, caret, selection and history; its rows and painting, keys, mouse and
// accessibility are in the files beside it.
#include "WrenVcl.Visual.MemoView.h"

#include "WrenVcl.Visual.MemoView.Parts.h"

#include "WrenCore.Errors.h"
#include "WrenCore.MovingPlace.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBoundaryFinder>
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
    const RTextChange change = BeginChange(0, FModel.Length(), text.size());
    FModel.SetText(std::move(text));
    FCaret = 0;
    FAnchor = 0;
    FDesiredX = -1;
    FWidestRow = 0;
    FDropCaret = -1;
    FDragStart = FDragEnd = FSelectionOrigin = FSelectionOriginEnd = 0;
    ClearHistory();
    TellChange(change);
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
    // Whether the text inserted begins a row of its own: a line added after a break does, one
    // added after an unfinished row starts with the break that ends that row.
    const bool startsRow = start == FModel.RowStart(firstRow);
    const RTextChange change = BeginChange(start, end, text.size());
    FModel.Replace(start, end, text);
    const std::size_t oldCaret = FCaret;
    const std::size_t oldAnchor = FAnchor;
    for (const RPlace& place : Places(startsRow)) {
        const std::size_t moved =
            WrenCore::PlaceAfterReplace(*place.At, place.Behavior, start, end, text.size());
        *place.At = Normalized(moved, place.Behavior == TInsertBehavior::MoveOnInsert);
    }
    if (FDropCaret >= 0)
        FDropCaret = static_cast<std::ptrdiff_t>(Normalized(
            WrenCore::PlaceAfterReplace(static_cast<std::size_t>(FDropCaret),
                                        TInsertBehavior::StayOnInsert, start, end, text.size()),
            false));
    ClearHistory();
    TellChange(change);
    AfterTextChange(firstRow);
    if (FCaret != oldCaret || FAnchor != oldAnchor) {
        UpdateCaret();
        emit selectionChanged();
    } else if (hasFocus()) {
        // The caret's row may have moved on screen: the candidate window follows.
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    }
}

std::vector<TMemoView::RPlace> TMemoView::Places(bool insertionStartsRow) {
    using enum TInsertBehavior;
    // A capture is added at the end of the text and must never become part of what the user is
    // typing or has selected:
    // - the ends of a selection let nothing in: its start moves past an insertion, its end stays;
    // - a bare caret on an unfinished row stays, so that typing goes on in that row, while one
    //   at the start of a row (the end of a text that ends with a break) moves past the new
    //   rows, so that the newest lines stay in view;
    // - the word or row a double or triple click took, and the range a drag started from, are
    //   selections too.
    // The drop caret stays: a drop goes where the user pointed (see ReplaceText).
    const TInsertBehavior bare = insertionStartsRow ? MoveOnInsert : StayOnInsert;
    const bool forward = FCaret > FAnchor;
    return {
        {&FCaret, FCaret == FAnchor ? bare
                  : forward         ? StayOnInsert
                                    : MoveOnInsert},
        {&FAnchor, FCaret == FAnchor ? bare
                   : forward         ? MoveOnInsert
                                     : StayOnInsert},
        {&FSelectionOrigin, MoveOnInsert},
        {&FSelectionOriginEnd, StayOnInsert},
        {&FDragStart, MoveOnInsert},
        {&FDragEnd, StayOnInsert},
    };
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
    TextChangedHook();
    emit textChanged();
}

bool TMemoView::AccessibleListens() const {
    return QAccessible::isActive();
}

void TMemoView::TellAccessible(QAccessibleEvent* event) {
    QAccessible::updateAccessibility(event);
}

std::u16string TMemoView::CopyOf(std::size_t start, std::size_t end) const {
    return FModel.Copy(start, end);
}

namespace {

// Screen readers are told of a change with its removed and inserted text; Qt's bridge sends
// them over D-Bus in one message each. A change bigger than this (loading a pad, Clear text,
// Sort lines, a capture of megabytes) is not told as text: the reader reads it from the view
// when it needs it, a range at a time.
constexpr std::size_t AccessibleChangeLimit = 1 << 16;

int AccessibleOffset(std::size_t offset) {
    return static_cast<int>(std::min<std::size_t>(offset, std::numeric_limits<int>::max()));
}

} // namespace

TMemoView::RTextChange TMemoView::BeginChange(std::size_t start, std::size_t end,
                                              std::size_t inserted) const {
    RTextChange change{start, end - start, {}, inserted, false};
    change.Told = AccessibleListens() && end - start <= AccessibleChangeLimit &&
                  inserted <= AccessibleChangeLimit && (end > start || inserted > 0);
    if (change.Told)
        change.Removed = QString::fromStdU16String(CopyOf(start, end));
    return change;
}

void TMemoView::TellChange(const RTextChange& change) {
    if (!change.Told)
        return;
    const int at = AccessibleOffset(change.Start);
    const QString inserted =
        QString::fromStdU16String(CopyOf(change.Start, change.Start + change.InsertedLength));
    if (change.RemovedLength == 0) {
        QAccessibleTextInsertEvent event(this, at, inserted);
        TellAccessible(&event);
    } else if (change.InsertedLength == 0) {
        QAccessibleTextRemoveEvent event(this, at, change.Removed);
        TellAccessible(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, at, change.Removed, inserted);
        TellAccessible(&event);
    }
}

void TMemoView::ClearHistory() {
    FHistory.Clear();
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
    FHistory.Record(start, CopyOf(start, end), text.size(), merge);
    const int firstRow = FModel.RowOf(start);
    const RTextChange change = BeginChange(start, end, text.size());
    FModel.Replace(start, end, text);
    // Removing what stood between a CR and an LF makes them one break: the caret stays before it.
    FCaret = Normalized(start + text.size(), false);
    FAnchor = FCaret;
    FDesiredX = -1;
    TellChange(change);
    AfterTextChange(firstRow);
    EnsureCaretVisible();
    UpdateCaret();
    emit selectionChanged();
}

WrenCore::TUndoHistory::TStep TMemoView::Revert(const WrenCore::TUndoHistory::TStep& step) {
    WrenCore::TUndoHistory::TStep done;
    for (auto edit = step.rbegin(); edit != step.rend(); ++edit) {
        const std::size_t end = edit->Pos + edit->InsertedLength;
        done.push_back({edit->Pos, CopyOf(edit->Pos, end), edit->Removed.size()});
        const int firstRow = FModel.RowOf(edit->Pos);
        const RTextChange change = BeginChange(edit->Pos, end, edit->Removed.size());
        FModel.Replace(edit->Pos, end, edit->Removed);
        FCaret = Normalized(edit->Pos + edit->Removed.size(), false);
        FAnchor = FCaret;
        TellChange(change);
        AfterTextChange(firstRow);
    }
    FDesiredX = -1;
    EnsureCaretVisible();
    UpdateCaret();
    emit selectionChanged();
    return done;
}

void TMemoView::Undo() {
    if (FHistory.CanUndo())
        FHistory.Undone(Revert(FHistory.TakeUndo()));
}

void TMemoView::Redo() {
    if (FHistory.CanRedo())
        FHistory.Redone(Revert(FHistory.TakeRedo()));
}

void TMemoView::MoveTextByUser(std::size_t start, std::size_t end, std::size_t to) {
    const std::size_t length = FModel.Length();
    start = std::min(start, length);
    end = std::clamp(end, start, length);
    to = std::min(to, length);
    if (start == end || (to >= start && to <= end))
        return;
    const std::u16string moved = CopyOf(start, end);
    const std::size_t at = to > end ? to - moved.size() : to;
    FHistory.BeginStep();
    try {
        EditByUser(start, end, u"");
        EditByUser(at, at, moved);
    } catch (...) {
        FHistory.EndStep();
        throw;
    }
    FHistory.EndStep();
    SetSelection(at, at + moved.size());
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
    return CopyOf(SelectionStart(), SelectionEnd());
}

QString TMemoView::PlainSelectedText() const {
    const std::u16string text = SelectedText();
    QString plain;
    plain.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == CR && i + 1 < text.size() && text[i + 1] == LF)
            ++i;
        plain.append(QChar(text[i]));
    }
    return plain;
}

QMimeData* TMemoView::MimeDataOfSelection() const {
    auto* mime = new QMimeData;
    mime->setText(PlainSelectedText());
    return mime;
}

namespace {

// The primary selection, made only when another program asks for it: selecting a million lines
// and extending the selection row by row copies nothing. It gives the view's selection as it is
// when asked, and nothing once the view has gone.
class TSelectionData : public QMimeData {
public:
    explicit TSelectionData(const TMemoView* view) : FView(view) {}
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& mimeType) const override {
        return mimeType == QLatin1String("text/plain");
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
        if (!FView || !hasFormat(mimeType))
            return {};
        return FView->PlainSelectedText();
    }

private:
    QPointer<const TMemoView> FView;
};

} // namespace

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
    FHistory.BreakMerge();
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

std::size_t TMemoView::NextCodePoint(std::size_t offset) const {
    const std::size_t length = FModel.Length();
    if (offset >= length)
        return length;
    if (offset + 1 < length &&
        ((FModel.At(offset) == CR && FModel.At(offset + 1) == LF) ||
         (IsHighSurrogate(FModel.At(offset)) && IsLowSurrogate(FModel.At(offset + 1)))))
        return offset + 2;
    return offset + 1;
}

std::size_t TMemoView::PreviousCodePoint(std::size_t offset) const {
    offset = std::min(offset, FModel.Length());
    if (offset == 0)
        return 0;
    const auto at = [&](std::size_t pos) { return FModel.At(pos); };
    if (offset >= 2 && ((at(offset - 2) == CR && at(offset - 1) == LF) ||
                        (IsHighSurrogate(at(offset - 2)) && IsLowSurrogate(at(offset - 1)))))
        return offset - 2;
    return offset - 1;
}

namespace {

// How far a character (a grapheme cluster) is looked for: a row of megabytes is not laid out for
// one step of the caret, and no cluster a user types is longer.
constexpr std::size_t ClusterReach = 64;

} // namespace

std::size_t TMemoView::NextChar(std::size_t offset) const {
    offset = std::min(offset, FModel.Length());
    const int row = FModel.RowOf(offset);
    const std::size_t rowEnd = FModel.RowEnd(row);
    if (offset >= rowEnd)
        return NextCodePoint(offset);
    const std::size_t to = std::min(rowEnd, offset + ClusterReach);
    const QString piece = QString::fromStdU16String(CopyOf(offset, to));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? offset + static_cast<std::size_t>(next) : NextCodePoint(offset);
}

std::size_t TMemoView::PreviousChar(std::size_t offset) const {
    offset = std::min(offset, FModel.Length());
    const int row = FModel.RowOf(offset);
    const std::size_t rowStart = FModel.RowStart(row);
    if (offset <= rowStart)
        return PreviousCodePoint(offset);
    const std::size_t from = offset - std::min(offset - rowStart, ClusterReach);
    const QString piece = QString::fromStdU16String(CopyOf(from, offset));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
    finder.toEnd();
    const qsizetype previous = finder.toPreviousBoundary();
    return previous >= 0 ? from + static_cast<std::size_t>(previous) : PreviousCodePoint(offset);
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
        clipboard->setMimeData(new TSelectionData(this), QClipboard::Selection);
}

} // namespace WrenVcl
