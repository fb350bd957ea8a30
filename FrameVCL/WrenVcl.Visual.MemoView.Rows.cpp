// The view's rows: their layouts, geometry, scrolling, painting, the caret's blink and the focus.
#include "WrenVcl.Visual.MemoView.h"

#include "WrenVcl.Visual.MemoView.Parts.h"

#include "WrenCore.Errors.h"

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
#include <QScrollBar>
#include <QTextLayout>
#include <QTimerEvent>
#include <QtMath>

#include <limits>

namespace WrenVcl {

using namespace MemoViewParts;

namespace {

// Rows laid out and kept: a few screens' worth.
constexpr std::size_t MaxCachedLayouts = 512;
// Rows are never wrapped: a line is as wide as its text.
constexpr qreal UnboundedWidth = 16777215;

} // namespace

// ---------------------------------------------------------------------------------------------
// Rows and geometry

std::size_t TMemoView::ShownLength(int row) const {
    // Rows longer than ShownRowLimit are cut. If the last kept unit is a high surrogate, it is
    // dropped so that a pair is never split: with a limit of 1000 and a high surrogate at index
    // 999, 999 units are shown.
    const std::u16string_view text = FModel.Row(row);
    if (text.size() <= ShownRowLimit)
        return text.size();
    std::size_t shown = ShownRowLimit;
    if (IsHighSurrogate(text[shown - 1]))
        --shown;
    return shown;
}

// Each code unit maps to one shown character, so a layout cursor position equals the model column;
// XOfColumn and OffsetAt rely on that. Every slot of the uninitialized string is written.
QString TMemoView::ShownRow(int row) const {
    const std::u16string_view text = FModel.Row(row);
    const std::size_t shown = ShownLength(row);
    QString out(static_cast<qsizetype>(shown), Qt::Uninitialized);
    QChar* o = out.data();
    for (std::size_t i = 0; i < shown; ++i)
        o[i] = ShownChar(text[i]);
    return out;
}

// Layouts are kept per row and rebuilt on demand. When 512 are held, all of them are dropped at
// once, not one by one, and the rows asked for next are laid out afresh.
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
    // The composed text is laid out at the caret's column as a preedit area, and only when the
    // caret lies in the shown part. inputMethodEvent and CommitPreedit erase the caret's row so
    // that this runs again.
    if (!FPreedit.isEmpty() && row == FModel.RowOf(FCaret)) {
        const std::size_t column = FCaret - FModel.RowStart(row);
        if (column <= ShownLength(row))
            layout->setPreeditArea(static_cast<int>(column), FPreedit);
    }
    layout->beginLayout();
    QTextLine line = layout->createLine();
    // A single line of practically unbounded width keeps the row on one line at x 0.
    if (line.isValid()) {
        line.setLineWidth(UnboundedWidth);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    // The row's width counts the cut note too, since paintEvent draws it after the text.
    int width = qCeil(line.naturalTextWidth());
    if (ShownLength(row) < FModel.Row(row).size())
        width +=
            fontMetrics().horizontalAdvance(CutNote(FModel.Row(row).size() - ShownLength(row)));
    // FWidestRow only grows, until a font change resets it. The scroll range is updated later by a
    // queued call because this runs from const code, often during a paint.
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
    // This is at least 1, so the divisions in VisibleRowCount, OffsetAt and paintEvent never
    // divide by zero.
    return std::max(1, qCeil(QFontMetricsF(font()).lineSpacing()));
}

int TMemoView::FirstVisibleRow() const {
    // The vertical scroll bar counts rows, not pixels, so its value is the index of the top row.
    return std::clamp(verticalScrollBar()->value(), 0, FModel.RowCount() - 1);
}

int TMemoView::VisibleRowCount() const {
    // For example, a height of 100 with a margin of 4 and rows of 16 gives 96 / 16 = 6 rows. A
    // viewport smaller than one row still counts one.
    return std::max(1, (viewport()->height() - FMargin) / RowHeight());
}

int TMemoView::TextLeft() const {
    // The horizontal scroll bar counts pixels, so this is the viewport x of column 0, and it goes
    // negative once the view has scrolled past the margin.
    return FMargin - horizontalScrollBar()->value();
}

int TMemoView::RowTop(int row) const {
    // Rows above the first visible one get negative tops. For example, with a margin of 4, rows of
    // 16 and first row 8, row 10 starts at 4 + 2 * 16 = 36.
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
    // The rectangle is 1 pixel wide, in viewport coordinates; offsets past the end are clamped to
    // the text's length.
    offset = std::min(offset, FModel.Length());
    const int row = FModel.RowOf(offset);
    const qreal x = TextLeft() + XOfColumn(row, offset - FModel.RowStart(row));
    return QRect(qFloor(x), RowTop(row), 1, RowHeight());
}

std::size_t TMemoView::OffsetAt(QPoint point) const {
    const int rowHeight = RowHeight();
    const int below = point.y() - FMargin;
    // This rounds down for points above the margin, so they land on earlier rows. For example, y =
    // -5 with no margin and rows of 16 gives (-5 - 15) / 16 = -1, the row before the first, where
    // plain division would give 0.
    const int step = below < 0 ? (below - rowHeight + 1) / rowHeight : below / rowHeight;
    const int row = std::clamp(FirstVisibleRow() + step, 0, FModel.RowCount() - 1);
    const qreal x = point.x() - TextLeft();
    const QTextLine line = LayoutOf(row).lineAt(0);
    const std::size_t shown = ShownLength(row);
    // Past the note of a cut row the offset is the row's end, the only place in the hidden part
    // that a click can reach.
    if (shown < FModel.Row(row).size() && x > line.naturalTextWidth())
        return FModel.RowEnd(row);
    const auto column = static_cast<std::size_t>(std::max(0, line.xToCursor(x)));
    return Normalized(FModel.RowStart(row) + std::min(column, shown), false);
}

void TMemoView::UpdateScrollBars() {
    const int visible = VisibleRowCount();
    QScrollBar* vertical = verticalScrollBar();
    // The largest value lets the last row sit at the bottom: 50 rows with 20 visible give a range
    // of 0..30.
    vertical->setRange(0, std::max(0, FModel.RowCount() - visible));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    // The range covers the widest row, both margins and 2 pixels of room for the caret, less the
    // viewport's width.
    horizontal->setRange(0, std::max(0, FWidestRow + 2 * FMargin + 2 - width));
    horizontal->setPageStep(width);
}

void TMemoView::EnsureVisible(std::size_t offset) {
    offset = std::min(offset, FModel.Length());
    const int row = FModel.RowOf(offset);
    QScrollBar* vertical = verticalScrollBar();
    // The range is refreshed before each setValue, because a stale range would clamp the value.
    UpdateScrollBars();
    const int first = FirstVisibleRow();
    const int visible = VisibleRowCount();
    if (row < first)
        vertical->setValue(row);
    else if (row >= first + visible)
        vertical->setValue(row - visible + 1);
    const int x = qFloor(XOfColumn(row, offset - FModel.RowStart(row)));
    // Laying out the row in XOfColumn may have raised FWidestRow; this direct call takes that in
    // at once instead of waiting for the queued update.
    UpdateScrollBars();
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width() - 2 * FMargin - 2;
    // Going out of view by either side, the view jumps so that the caret lands a quarter of the
    // width inside. For example, with a width of 400 and x = 1000 at value 0, the value becomes
    // 700 and the caret sits 300 pixels in.
    if (x < horizontal->value())
        horizontal->setValue(std::max(0, x - width / 4));
    else if (x > horizontal->value() + width)
        horizontal->setValue(x - width + width / 4);
}

void TMemoView::CenterOn(std::size_t offset) {
    offset = std::min(offset, FModel.Length());
    const int row = FModel.RowOf(offset);
    UpdateScrollBars();
    // setValue clamps rows near either end to the range, so those rows are not centred;
    // EnsureVisible then settles the horizontal position.
    verticalScrollBar()->setValue(row - VisibleRowCount() / 2);
    EnsureVisible(offset);
}

void TMemoView::SetTextMargin(int margin) {
    // A negative margin is taken as 0.
    FMargin = std::max(0, margin);
    UpdateScrollBars();
    viewport()->update();
}

void TMemoView::SetMarks(std::vector<RMark> marks) {
    // Marks are model offsets, read afresh on each paint and clamped to each row's shown part.
    FMarks = std::move(marks);
    viewport()->update();
}

void TMemoView::setPlaceholderText(const QString& text) {
    FPlaceholder = text;
    // The repaint is needed only when the text is empty, the one case where the placeholder shows.
    if (FModel.Length() == 0)
        viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Painting

void TMemoView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    const int rowHeight = RowHeight();
    // The placeholder shows only while there is neither text nor composed text.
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
    // One row past the count that fits covers a row that the bottom edge cuts.
    const int last = std::min(FModel.RowCount() - 1, first + viewport()->height() / rowHeight + 1);
    const std::size_t selStart = SelectionStart();
    const std::size_t selEnd = SelectionEnd();
    for (int row = first; row <= last; ++row) {
        QTextLayout& layout = LayoutOf(row);
        const std::size_t rowStart = FModel.RowStart(row);
        const std::size_t rowEnd = FModel.RowEnd(row);
        const std::size_t shown = ShownLength(row);
        // This clamps a model range into this row's shown columns and returns the start and
        // length. For example, with rowStart 10 and 5 shown, the range 8..13 gives (0, 3).
        const auto toColumns = [&](std::size_t start, std::size_t end) {
            const std::size_t from = std::clamp(start, rowStart, rowStart + shown) - rowStart;
            const std::size_t to = std::clamp(end, rowStart, rowStart + shown) - rowStart;
            return std::pair<int, int>(static_cast<int>(from), static_cast<int>(to - from));
        };
        QList<QTextLayout::FormatRange> ranges;
        for (const RMark& mark : FMarks) {
            // A mark that ends exactly at the row's start passes this test but gets length 0, so
            // it is not drawn.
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
        // The selection covers the note when it reaches into the hidden part, which lies past
        // rowStart + shown.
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
        // The caret is drawn only on its own row, with the focus, and during the blink's shown
        // phase.
        const bool caretHere = FModel.RowOf(FCaret) == row;
        if (caretHere && hasFocus() && FCaretShown) {
            const std::size_t column = FCaret - rowStart;
            // With composed text, the layout draws its own cursor, at FPreeditCursor inside the
            // preedit area that starts at the caret's column.
            if (!FPreedit.isEmpty() && column <= shown) {
                layout.drawCursor(&painter, at, static_cast<int>(column) + FPreeditCursor);
            } else {
                const qreal x = at.x() + XOfColumn(row, column);
                qreal width = 1;
                // The overwrite caret is a block in the highlight colour, as wide as the character
                // it stands on, and at least 1 pixel; at the row's end or in the hidden part it is
                // 1 pixel wide.
                if (FOverwrite && column < shown)
                    width = std::max<qreal>(1, XOfColumn(row, NextChar(FCaret) - rowStart) -
                                                   (x - at.x()));
                painter.fillRect(QRectF(x, at.y(), width, rowHeight),
                                 FOverwrite ? colours.brush(QPalette::Highlight)
                                            : colours.brush(QPalette::Text));
            }
        }
        // The drop caret is drawn whether or not the view has the focus.
        if (FDropCaret >= 0 && FModel.RowOf(static_cast<std::size_t>(FDropCaret)) == row) {
            const qreal x =
                at.x() + XOfColumn(row, static_cast<std::size_t>(FDropCaret) - rowStart);
            painter.fillRect(QRectF(x, at.y(), 1, rowHeight), colours.brush(QPalette::Text));
        }
    }
}

void TMemoView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new size changes the rows that fit and the viewport's width, and both set the scroll
    // ranges.
    UpdateScrollBars();
}

void TMemoView::scrollContentsBy(int, int) {
    // Positions are worked out from the scroll bar values on each paint, so the whole viewport is
    // repainted instead of moving its pixels as the base class would.
    viewport()->update();
}

void TMemoView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Every layout and the widest width depend on the font, so both are dropped and the scroll
        // range can shrink.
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
    if (AccessibleListens()) {
        const auto offset = [](std::size_t at) {
            return static_cast<int>(std::min<std::size_t>(at, std::numeric_limits<int>::max()));
        };
        QAccessibleTextCursorEvent moved(this, offset(FCaret));
        TellAccessible(&moved);
        // A selection is told while there is one, and once more after it goes, so that readers
        // learn it is gone.
        if (HasSelection() || FToldSelection) {
            QAccessibleTextSelectionEvent selected(this, offset(SelectionStart()),
                                                   offset(SelectionEnd()));
            TellAccessible(&selected);
            FToldSelection = HasSelection();
        }
    }
    // The caret shows at once and its blink restarts, so it never vanishes just as it moves.
    FCaretShown = true;
    if (hasFocus()) {
        StartCaretBlink();
        // The input method's candidate window follows the caret.
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition |
                                               Qt::ImAnchorPosition | Qt::ImSurroundingText |
                                               Qt::ImCurrentSelection);
    }
    viewport()->update();
}

void TMemoView::StartCaretBlink() {
    // Each phase lasts half the flash time: 1000 ms toggles the caret every 500 ms. A time of 0 or
    // less stops the blink, and the caret stays shown.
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
    // What an input method composes is not left half done in a view the user left.
    CommitPreedit();
    QAbstractScrollArea::focusOutEvent(event);
    // The blink stops; paintEvent draws no caret without the focus anyway.
    FBlinkTimer.stop();
    viewport()->update();
}

void TMemoView::timerEvent(QTimerEvent* event) {
    // One handler serves all three timers, told apart by timer id; any other id goes to the base
    // class.
    if (event->timerId() == FBlinkTimer.timerId()) {
        FCaretShown = !FCaretShown;
        // The whole caret: the overwrite caret is as wide as the character it stands on.
        QRect caret = RectOfOffset(FCaret);
        // The next character's rectangle widens the area only when it is on the same row, so the
        // area never spans a line break.
        if (FOverwrite) {
            const QRect next = RectOfOffset(NextChar(FCaret));
            if (next.top() == caret.top())
                caret.setRight(std::max(caret.right(), next.right()));
        }
        // The 2 pixels on each side take in the rounding of the caret's x.
        viewport()->update(caret.adjusted(-2, 0, 2, 0));
    } else if (event->timerId() == FAutoScrollTimer.timerId()) {
        // Each tick scrolls one step in each direction the pointer is past an edge, then extends
        // the selection again, since the text under the pointer has moved.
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
        // The window for a third click closes.
        FTripleClickTimer.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

} // namespace WrenVcl
