// The view's text, caret, history, painting and keys; the mouse, drags and input methods below.
#include "WrenVcl.Visual.MemoView.h"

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

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';
// Rows laid out and kept: a few screens' worth.
constexpr std::size_t MaxCachedLayouts = 512;
// Rows are never wrapped: a line is as wide as its text.
constexpr qreal UnboundedWidth = 16777215;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsWordChar(char16_t c) {
    const QChar q(c);
    return q.isLetterOrNumber() || q.isMark() || c == u'_' || q.isSurrogate();
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == 0xA0;
}

// What a cut row shows after its visible part; painted, never text.
QString CutNote(std::size_t hidden) {
    return QStringLiteral(" \u2026 (%1 more characters not shown)").arg(hidden);
}

// A character of the model as a row shows it: a lone CR or LF as a visible mark (an arrow to the
// left for the carriage return, one down for the line feed: monospaced fonts have both), the
// separators a text layout would break a line at as U+FFFD. One shown character for each code
// unit.
QChar ShownChar(char16_t c) {
    switch (c) {
    case CR:
        return QChar(0x2190);
    case LF:
        return QChar(0x2193);
    case 0x2028:
    case 0x2029:
        return QChar::ReplacementCharacter;
    default:
        return QChar(c);
    }
}

std::u16string_view ViewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

} // namespace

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
    std::u16string removed = FModel.Text().substr(start, end - start);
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
    std::u16string inserted = FModel.Text().substr(record.Pos, record.InsertedLength);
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
    return FModel.Text().substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

QMimeData* TMemoView::MimeDataOfSelection() const {
    const std::u16string_view text =
        std::u16string_view(FModel.Text())
            .substr(SelectionStart(), SelectionEnd() - SelectionStart());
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
    const std::u16string& text = FModel.Text();
    offset = std::min(offset, text.size());
    if (offset > 0 && offset < text.size()) {
        const char16_t before = text[offset - 1];
        const char16_t after = text[offset];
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
    const std::u16string& text = FModel.Text();
    if (offset >= text.size())
        return text.size();
    if (offset + 1 < text.size() &&
        ((text[offset] == CR && text[offset + 1] == LF) ||
         (IsHighSurrogate(text[offset]) && IsLowSurrogate(text[offset + 1]))))
        return offset + 2;
    return offset + 1;
}

std::size_t TMemoView::PreviousChar(std::size_t offset) const {
    const std::u16string& text = FModel.Text();
    offset = std::min(offset, text.size());
    if (offset == 0)
        return 0;
    if (offset >= 2 && ((text[offset - 2] == CR && text[offset - 1] == LF) ||
                        (IsHighSurrogate(text[offset - 2]) && IsLowSurrogate(text[offset - 1]))))
        return offset - 2;
    return offset - 1;
}

std::size_t TMemoView::NextWord(std::size_t offset) const {
    const std::u16string& text = FModel.Text();
    const std::size_t rowEnd = FModel.RowEnd(FModel.RowOf(offset));
    if (offset >= rowEnd)
        return NextChar(offset);
    if (IsWordChar(text[offset])) {
        while (offset < rowEnd && IsWordChar(text[offset]))
            ++offset;
    } else if (!IsBlank(text[offset])) {
        while (offset < rowEnd && !IsWordChar(text[offset]) && !IsBlank(text[offset]))
            ++offset;
    }
    while (offset < rowEnd && IsBlank(text[offset]))
        ++offset;
    return offset;
}

std::size_t TMemoView::PreviousWord(std::size_t offset) const {
    const std::u16string& text = FModel.Text();
    offset = std::min(offset, text.size());
    const std::size_t rowStart = FModel.RowStart(FModel.RowOf(offset));
    if (offset <= rowStart)
        return PreviousChar(offset);
    while (offset > rowStart && IsBlank(text[offset - 1]))
        --offset;
    if (offset > rowStart && IsWordChar(text[offset - 1])) {
        while (offset > rowStart && IsWordChar(text[offset - 1]))
            --offset;
    } else {
        while (offset > rowStart && !IsWordChar(text[offset - 1]) && !IsBlank(text[offset - 1]))
            --offset;
    }
    return offset;
}

std::size_t TMemoView::WordStart(std::size_t offset) const {
    const std::u16string& text = FModel.Text();
    const std::size_t rowStart = FModel.RowStart(FModel.RowOf(offset));
    while (offset > rowStart && IsWordChar(text[offset - 1]))
        --offset;
    return offset;
}

std::size_t TMemoView::WordEnd(std::size_t offset) const {
    const std::u16string& text = FModel.Text();
    const std::size_t rowEnd = FModel.RowEnd(FModel.RowOf(offset));
    while (offset < rowEnd && IsWordChar(text[offset]))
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

// ---------------------------------------------------------------------------------------------
// Rows and geometry

std::size_t TMemoView::ShownLength(int row) const {
    const std::u16string_view text = FModel.Row(row);
    if (text.size() <= ShownRowLimit)
        return text.size();
    std::size_t shown = ShownRowLimit;
    if (IsHighSurrogate(text[shown - 1]))
        --shown;
    return shown;
}

QString TMemoView::ShownRow(int row) const {
    const std::u16string_view text = FModel.Row(row);
    const std::size_t shown = ShownLength(row);
    QString out(static_cast<qsizetype>(shown), Qt::Uninitialized);
    QChar* o = out.data();
    for (std::size_t i = 0; i < shown; ++i)
        o[i] = ShownChar(text[i]);
    return out;
}

QTextLayout& TMemoView::LayoutOf(int row) const {
    if (const auto it = FLayouts.find(row); it != FLayouts.end())
        return *it->second;
    if (FLayouts.size() >= MaxCachedLayouts)
        FLayouts.clear();
    auto layout = std::make_unique<QTextLayout>(ShownRow(row), font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (!FPreedit.isEmpty() && row == FModel.RowOf(FCaret)) {
        const std::size_t column = FCaret - FModel.RowStart(row);
        if (column <= ShownLength(row))
            layout->setPreeditArea(static_cast<int>(column), FPreedit);
    }
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(UnboundedWidth);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    int width = qCeil(line.naturalTextWidth());
    if (ShownLength(row) < FModel.Row(row).size())
        width +=
            fontMetrics().horizontalAdvance(CutNote(FModel.Row(row).size() - ShownLength(row)));
    if (width > FWidestRow) {
        FWidestRow = width;
        // The scroll range follows the widest row laid out, once this paint is over.
        QMetaObject::invokeMethod(
            const_cast<TMemoView*>(this),
            [this] { const_cast<TMemoView*>(this)->UpdateScrollBars(); }, Qt::QueuedConnection);
    }
    return *FLayouts.emplace(row, std::move(layout)).first->second;
}

int TMemoView::RowHeight() const {
    return std::max(1, qCeil(QFontMetricsF(font()).lineSpacing()));
}

int TMemoView::FirstVisibleRow() const {
    return std::clamp(verticalScrollBar()->value(), 0, FModel.RowCount() - 1);
}

int TMemoView::VisibleRowCount() const {
    return std::max(1, (viewport()->height() - FMargin) / RowHeight());
}

int TMemoView::TextLeft() const {
    return FMargin - horizontalScrollBar()->value();
}

int TMemoView::RowTop(int row) const {
    return FMargin + (row - FirstVisibleRow()) * RowHeight();
}

qreal TMemoView::XOfColumn(int row, std::size_t column) const {
    const QTextLine line = LayoutOf(row).lineAt(0);
    const std::size_t shown = ShownLength(row);
    if (column <= shown)
        return line.cursorToX(static_cast<int>(column));
    // A place in the hidden part of a cut row shows after the note.
    return line.naturalTextWidth() +
           fontMetrics().horizontalAdvance(CutNote(FModel.Row(row).size() - shown));
}

QRect TMemoView::RectOfOffset(std::size_t offset) const {
    offset = std::min(offset, FModel.Length());
    const int row = FModel.RowOf(offset);
    const qreal x = TextLeft() + XOfColumn(row, offset - FModel.RowStart(row));
    return QRect(qFloor(x), RowTop(row), 1, RowHeight());
}

std::size_t TMemoView::OffsetAt(QPoint point) const {
    const int rowHeight = RowHeight();
    const int below = point.y() - FMargin;
    const int step = below < 0 ? (below - rowHeight + 1) / rowHeight : below / rowHeight;
    const int row = std::clamp(FirstVisibleRow() + step, 0, FModel.RowCount() - 1);
    const qreal x = point.x() - TextLeft();
    const QTextLine line = LayoutOf(row).lineAt(0);
    const std::size_t shown = ShownLength(row);
    if (shown < FModel.Row(row).size() && x > line.naturalTextWidth())
        return FModel.RowEnd(row);
    const auto column = static_cast<std::size_t>(std::max(0, line.xToCursor(x)));
    return Normalized(FModel.RowStart(row) + std::min(column, shown), false);
}

void TMemoView::UpdateScrollBars() {
    const int visible = VisibleRowCount();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, FModel.RowCount() - visible));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    horizontal->setRange(0, std::max(0, FWidestRow + 2 * FMargin + 2 - width));
    horizontal->setPageStep(width);
}

void TMemoView::EnsureVisible(std::size_t offset) {
    offset = std::min(offset, FModel.Length());
    const int row = FModel.RowOf(offset);
    QScrollBar* vertical = verticalScrollBar();
    UpdateScrollBars();
    const int first = FirstVisibleRow();
    const int visible = VisibleRowCount();
    if (row < first)
        vertical->setValue(row);
    else if (row >= first + visible)
        vertical->setValue(row - visible + 1);
    const int x = qFloor(XOfColumn(row, offset - FModel.RowStart(row)));
    UpdateScrollBars();
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width() - 2 * FMargin - 2;
    if (x < horizontal->value())
        horizontal->setValue(std::max(0, x - width / 4));
    else if (x > horizontal->value() + width)
        horizontal->setValue(x - width + width / 4);
}

void TMemoView::CenterOn(std::size_t offset) {
    offset = std::min(offset, FModel.Length());
    const int row = FModel.RowOf(offset);
    UpdateScrollBars();
    verticalScrollBar()->setValue(row - VisibleRowCount() / 2);
    EnsureVisible(offset);
}

void TMemoView::SetTextMargin(int margin) {
    FMargin = std::max(0, margin);
    UpdateScrollBars();
    viewport()->update();
}

void TMemoView::SetMarks(std::vector<RMark> marks) {
    FMarks = std::move(marks);
    viewport()->update();
}

void TMemoView::setPlaceholderText(const QString& text) {
    FPlaceholder = text;
    if (FModel.Length() == 0)
        viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Painting

void TMemoView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    const int rowHeight = RowHeight();
    if (FModel.Length() == 0 && FPreedit.isEmpty() && !FPlaceholder.isEmpty()) {
        painter.setPen(colours.color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect().adjusted(TextLeft(), FMargin, -FMargin, -FMargin),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, FPlaceholder);
    }
    // The selection stays visible without the focus, in the colours of an inactive window.
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selected;
    selected.setBackground(colours.brush(group, QPalette::Highlight));
    selected.setForeground(colours.brush(group, QPalette::HighlightedText));
    painter.setPen(colours.color(QPalette::Text));
    const int first = FirstVisibleRow();
    const int last = std::min(FModel.RowCount() - 1, first + viewport()->height() / rowHeight + 1);
    const std::size_t selStart = SelectionStart();
    const std::size_t selEnd = SelectionEnd();
    for (int row = first; row <= last; ++row) {
        QTextLayout& layout = LayoutOf(row);
        const std::size_t rowStart = FModel.RowStart(row);
        const std::size_t rowEnd = FModel.RowEnd(row);
        const std::size_t shown = ShownLength(row);
        const auto toColumns = [&](std::size_t start, std::size_t end) {
            const std::size_t from = std::clamp(start, rowStart, rowStart + shown) - rowStart;
            const std::size_t to = std::clamp(end, rowStart, rowStart + shown) - rowStart;
            return std::pair<int, int>(static_cast<int>(from), static_cast<int>(to - from));
        };
        QList<QTextLayout::FormatRange> ranges;
        for (const RMark& mark : FMarks) {
            if (mark.Start > rowEnd || mark.Start + mark.Length < rowStart)
                continue;
            const auto [from, length] = toColumns(mark.Start, mark.Start + mark.Length);
            QTextCharFormat format;
            format.setBackground(mark.Background);
            if (length > 0)
                ranges.append({from, length, format});
        }
        if (selStart < selEnd) {
            const auto [from, length] = toColumns(selStart, selEnd);
            if (length > 0)
                ranges.append({from, length, selected});
        }
        const QPointF at(TextLeft(), RowTop(row));
        painter.setPen(colours.color(QPalette::Text));
        layout.draw(&painter, at, ranges);
        const QTextLine line = layout.lineAt(0);
        qreal end = at.x() + line.naturalTextWidth();
        if (shown < rowEnd - rowStart) {
            const QString note = CutNote(rowEnd - rowStart - shown);
            const int noteWidth = fontMetrics().horizontalAdvance(note);
            const QRectF noteRect(end, at.y(), noteWidth, rowHeight);
            // The note stands for the hidden part: it shows selected when that part is.
            if (selStart < rowEnd && selEnd > rowStart + shown) {
                painter.fillRect(noteRect, selected.background());
                painter.setPen(selected.foreground().color());
            } else {
                painter.setPen(colours.color(QPalette::PlaceholderText));
            }
            painter.drawText(noteRect, Qt::AlignLeft | Qt::AlignVCenter, note);
            end += noteWidth;
        }
        // A selected line break shows as a selected space after the row.
        if (row + 1 < FModel.RowCount() && selStart <= rowEnd && selEnd > rowEnd)
            painter.fillRect(
                QRectF(end, at.y(), fontMetrics().horizontalAdvance(QLatin1Char(' ')), rowHeight),
                selected.background());
        const bool caretHere = FModel.RowOf(FCaret) == row;
        if (caretHere && hasFocus() && FCaretShown) {
            const std::size_t column = FCaret - rowStart;
            if (!FPreedit.isEmpty() && column <= shown) {
                layout.drawCursor(&painter, at, static_cast<int>(column) + FPreeditCursor);
            } else {
                const qreal x = at.x() + XOfColumn(row, column);
                qreal width = 1;
                if (FOverwrite && column < shown)
                    width = std::max<qreal>(1, XOfColumn(row, NextChar(FCaret) - rowStart) -
                                                   (x - at.x()));
                painter.fillRect(QRectF(x, at.y(), width, rowHeight),
                                 FOverwrite ? colours.brush(QPalette::Highlight)
                                            : colours.brush(QPalette::Text));
            }
        }
        if (FDropCaret >= 0 && FModel.RowOf(static_cast<std::size_t>(FDropCaret)) == row) {
            const qreal x =
                at.x() + XOfColumn(row, static_cast<std::size_t>(FDropCaret) - rowStart);
            painter.fillRect(QRectF(x, at.y(), 1, rowHeight), colours.brush(QPalette::Text));
        }
    }
}

void TMemoView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TMemoView::scrollContentsBy(int, int) {
    viewport()->update();
}

void TMemoView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FLayouts.clear();
        FWidestRow = 0;
        UpdateScrollBars();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        viewport()->update();
    }
}

void TMemoView::UpdateCaret() {
    // Screen readers follow the caret; nothing is built for them while none listens.
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(
            this, static_cast<int>(std::min<std::size_t>(FCaret, std::numeric_limits<int>::max())));
        QAccessible::updateAccessibility(&moved);
    }
    FCaretShown = true;
    if (hasFocus())
        StartCaretBlink();
    viewport()->update();
}

void TMemoView::StartCaretBlink() {
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0)
        FBlinkTimer.start(flash / 2, this);
    else
        FBlinkTimer.stop();
}

void TMemoView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    UpdateCaret();
}

void TMemoView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    FBlinkTimer.stop();
    viewport()->update();
}

void TMemoView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == FBlinkTimer.timerId()) {
        FCaretShown = !FCaretShown;
        viewport()->update(RectOfOffset(FCaret).adjusted(-2, 0, 40, 0));
    } else if (event->timerId() == FAutoScrollTimer.timerId()) {
        const QRect area = viewport()->rect();
        if (FAutoScrollPoint.y() < area.top())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (FAutoScrollPoint.y() > area.bottom())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (FAutoScrollPoint.x() < area.left())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (FAutoScrollPoint.x() > area.right())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        ExtendMouseSelection(FAutoScrollPoint);
    } else if (event->timerId() == FTripleClickTimer.timerId()) {
        FTripleClickTimer.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

// ---------------------------------------------------------------------------------------------
// Keys

namespace {

// The standard keys the view answers. Ctrl+Del (delete to the end of the word) is left out on
// purpose: the window has it.
constexpr QKeySequence::StandardKey EditorKeys[] = {
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::MoveToNextLine,
    QKeySequence::MoveToPreviousLine,
    QKeySequence::MoveToNextPage,
    QKeySequence::MoveToPreviousPage,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfDocument,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::SelectNextLine,
    QKeySequence::SelectPreviousLine,
    QKeySequence::SelectNextPage,
    QKeySequence::SelectPreviousPage,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::SelectStartOfDocument,
    QKeySequence::SelectEndOfDocument,
    QKeySequence::SelectAll,
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::Cut,
    QKeySequence::Copy,
    QKeySequence::Paste,
    QKeySequence::Delete,
    QKeySequence::Backspace,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::InsertParagraphSeparator,
    QKeySequence::InsertLineSeparator,
};

bool IsCommandChord(const QKeyEvent* event) {
    return event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
}

// Ctrl+A selects all with or without Shift.
bool IsSelectAllChord(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return event->key() == Qt::Key_A && (modifiers & ~Qt::ShiftModifier) == Qt::ControlModifier;
}

bool TypesText(const QKeyEvent* event) {
    const QString text = event->text();
    return !text.isEmpty() && !IsCommandChord(event) &&
           (text.front().isPrint() || text.front().isSurrogate());
}

} // namespace

bool TMemoView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The view takes the keys it answers before the window's shortcuts do, and no others.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool mine = TypesText(key) ||
                          std::any_of(std::begin(EditorKeys), std::end(EditorKeys),
                                      [key](QKeySequence::StandardKey standard) {
                                          return key->matches(standard);
                                      }) ||
                          ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Insert) &&
                           key->modifiers() == Qt::NoModifier);
        if (mine) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TMemoView::HandleStandardKey(QKeyEvent* event) {
    using K = QKeySequence;
    const auto is = [event](K::StandardKey key) { return event->matches(key); };
    const std::size_t caret = FCaret;
    const int caretRow = FModel.RowOf(caret);
    const auto move = [&](K::StandardKey plain, K::StandardKey extend, auto target,
                          bool keepX = false) {
        if (is(plain)) {
            MoveCaret(target(), false, keepX);
            return true;
        }
        if (is(extend)) {
            MoveCaret(target(), true, keepX);
            return true;
        }
        return false;
    };
    if (is(K::MoveToNextChar)) {
        MoveCaret(HasSelection() ? SelectionEnd() : NextChar(caret), false);
        return true;
    }
    if (is(K::MoveToPreviousChar)) {
        MoveCaret(HasSelection() ? SelectionStart() : PreviousChar(caret), false);
        return true;
    }
    const int page = VisibleRowCount();
    if (is(K::SelectNextChar)) {
        MoveCaret(NextChar(caret), true);
        return true;
    }
    if (is(K::SelectPreviousChar)) {
        MoveCaret(PreviousChar(caret), true);
        return true;
    }
    if (move(K::MoveToNextWord, K::SelectNextWord, [&] { return NextWord(caret); }) ||
        move(K::MoveToPreviousWord, K::SelectPreviousWord, [&] { return PreviousWord(caret); }) ||
        move(K::MoveToStartOfLine, K::SelectStartOfLine,
             [&] { return FModel.RowStart(caretRow); }) ||
        move(K::MoveToEndOfLine, K::SelectEndOfLine, [&] { return FModel.RowEnd(caretRow); }) ||
        move(K::MoveToStartOfBlock, K::SelectStartOfBlock,
             [&] { return FModel.RowStart(caretRow); }) ||
        move(K::MoveToEndOfBlock, K::SelectEndOfBlock, [&] { return FModel.RowEnd(caretRow); }) ||
        move(K::MoveToStartOfDocument, K::SelectStartOfDocument, [] { return std::size_t(0); }) ||
        move(K::MoveToEndOfDocument, K::SelectEndOfDocument, [&] { return FModel.Length(); }) ||
        move(
            K::MoveToNextLine, K::SelectNextLine, [&] { return VerticalMove(caret, 1, true); },
            true) ||
        move(
            K::MoveToPreviousLine, K::SelectPreviousLine,
            [&] { return VerticalMove(caret, -1, true); }, true))
        return true;
    if (is(K::MoveToNextPage) || is(K::SelectNextPage) || is(K::MoveToPreviousPage) ||
        is(K::SelectPreviousPage)) {
        const bool down = is(K::MoveToNextPage) || is(K::SelectNextPage);
        const std::size_t target = VerticalMove(caret, down ? page : -page, false);
        // The view moves by the page too, so that the caret keeps its place on screen.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + (down ? page : -page));
        MoveCaret(target, is(K::SelectNextPage) || is(K::SelectPreviousPage), true);
        return true;
    }
    if (is(K::SelectAll)) {
        SelectAllText();
        return true;
    }
    if (is(K::Undo)) {
        Undo();
        return true;
    }
    if (is(K::Redo)) {
        Redo();
        return true;
    }
    if (is(K::Cut)) {
        Cut();
        return true;
    }
    if (is(K::Copy)) {
        Copy();
        return true;
    }
    if (is(K::Paste)) {
        Paste();
        return true;
    }
    if (is(K::Delete)) {
        if (HasSelection())
            DeleteSelection();
        else
            EditByUser(caret, NextChar(caret), u"", TMergeKind::Deleting);
        return true;
    }
    if (is(K::DeleteStartOfWord)) {
        if (HasSelection())
            DeleteSelection();
        else
            EditByUser(PreviousWord(caret), caret, u"");
        return true;
    }
    if (is(K::InsertParagraphSeparator) || is(K::InsertLineSeparator)) {
        TypeText(u"\r\n");
        return true;
    }
    return false;
}

void TMemoView::keyPressEvent(QKeyEvent* event) {
    if (HandleStandardKey(event)) {
        event->accept();
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (IsSelectAllChord(event)) {
        SelectAllText();
    } else if (key == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier)) {
        if (HasSelection()) {
            DeleteSelection();
        } else if (FOverwrite && FCaret < FModel.RowEnd(FModel.RowOf(FCaret))) {
            // In overwrite mode Backspace is typed like any character: it takes the one after
            // the caret.
            EditByUser(FCaret, NextChar(FCaret), u"", TMergeKind::Deleting);
        } else {
            EditByUser(PreviousChar(FCaret), FCaret, u"", TMergeKind::Backspacing);
        }
    } else if (key == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        SetOverwrite(!FOverwrite);
    } else if (key == Qt::Key_Tab && modifiers == Qt::NoModifier) {
        TypeText(u"\t");
    } else if (TypesText(event)) {
        TypeText(ViewOf(event->text()));
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Input methods

void TMemoView::inputMethodEvent(QInputMethodEvent* event) {
    const int caretRow = FModel.RowOf(FCaret);
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            const long long from = static_cast<long long>(FCaret) + event->replacementStart();
            const auto start =
                static_cast<std::size_t>(std::clamp<long long>(from, 0, FModel.Length()));
            SetSelection(start, start + static_cast<std::size_t>(event->replacementLength()));
        }
        TypeText(ViewOf(event->commitString()));
    }
    FPreedit = event->preeditString();
    FPreeditCursor = FPreedit.size();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes())
        if (attribute.type == QInputMethodEvent::Cursor)
            FPreeditCursor = attribute.start;
    FLayouts.erase(caretRow);
    FLayouts.erase(FModel.RowOf(FCaret));
    viewport()->update();
    event->accept();
}

QVariant TMemoView::inputMethodQuery(Qt::InputMethodQuery query) const {
    const int row = FModel.RowOf(FCaret);
    const std::size_t rowStart = FModel.RowStart(row);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return RectOfOffset(FCaret).translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(FCaret - rowStart);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(FAnchor, rowStart, FModel.RowEnd(row)) - rowStart);
    case Qt::ImSurroundingText:
        // The caret's row as far as it is shown: a row of megabytes is not copied for this.
        return QString::fromStdU16String(std::u16string(
            FModel.Row(row).substr(0, std::max(ShownLength(row), FCaret - rowStart))));
    case Qt::ImCurrentSelection:
        return QString::fromStdU16String(SelectedText());
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace WrenVcl
