/*
 * Implements a self-painted row grid whose geometry comes from a vector of column widths and one
 * row height. Row r spans r*height to (r+1)*height-1, and column c starts after the widths and
 * one-pixel lines of the columns before it. Setters clamp their values and repaint through
 * Invalidate, which BeginUpdate and EndUpdate batch into a single update. Painting fills the
 * backgrounds and the selection, then hands each dirty cell to OnDrawCell, clipped to that cell.
 * Mouse, key and wheel input select rows, size columns from header borders, or become scroll
 * requests for the owner.
 */
#include "WrenVcl.Common.LogGrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace WrenVcl {

namespace {

constexpr int SizingGrip = 3;      // pixels on either side of a border that start a drag
constexpr int MinColWidth = 8;     // a dragged column never vanishes
constexpr int WheelNotch = 120;    // angle delta of one notch of a common wheel
constexpr int HighlightAlpha = 90; // selected rows stay readable in every level colour

} // namespace

THackGrid::THackGrid(QWidget* Parent) : QWidget(Parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true); // the sizing cursor follows the pointer over the header borders
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A grid always has at least one column; SetColCount keeps that floor.
    FColWidths.assign(1, 64);
}

void THackGrid::SetRowCount(int Value) {
    Value = std::max(Value, 0);
    if (Value == FRowCount)
        return;
    FRowCount = Value;
    // Fewer rows can mean fewer header rows, and SetRow then re-clamps the selection into the new
    // range.
    FFixedRows = std::min(FFixedRows, FRowCount);
    SetRow(FRow);
    Invalidate();
}

void THackGrid::SetColCount(int Value) {
    Value = std::max(Value, 1);
    if (Value == ColCount())
        return;
    // New columns start 64 pixels wide; shrinking drops widths from the right.
    FColWidths.resize(static_cast<size_t>(Value), 64);
    Invalidate();
}

void THackGrid::SetFixedRows(int Value) {
    Value = std::clamp(Value, 0, FRowCount);
    if (Value == FFixedRows)
        return;
    FFixedRows = Value;
    SetRow(FRow);
    Invalidate();
}

void THackGrid::SetDefaultRowHeight(int Value) {
    // At least 2, so that a row keeps one pixel of cell above its one-pixel grid line and RowAt
    // never divides by zero.
    Value = std::max(Value, 2);
    if (Value == FDefaultRowHeight)
        return;
    FDefaultRowHeight = Value;
    Invalidate();
}

int THackGrid::ColWidth(int ACol) const {
    if (ACol < 0 || ACol >= ColCount())
        return 0;
    return FColWidths[static_cast<size_t>(ACol)];
}

void THackGrid::SetColWidth(int ACol, int Value) {
    if (ACol < 0 || ACol >= ColCount())
        return;
    Value = std::max(Value, 0);
    if (FColWidths[static_cast<size_t>(ACol)] == Value)
        return;
    FColWidths[static_cast<size_t>(ACol)] = Value;
    Invalidate();
}

void THackGrid::SetRow(int Value) {
    // Only rows below the header can be selected; an empty grid selects nothing.
    const int selected = FRowCount > FFixedRows ? std::clamp(Value, FFixedRows, FRowCount - 1) : 0;
    if (selected == FRow)
        return;
    FRow = selected;
    Invalidate();
    emit RowChanged();
}

int THackGrid::CalculateColWidth(int ATextLength, const QString& ACaption) const {
    const QFontMetrics metrics(font());
    // Example: 5 digits at 7 pixels each give 39, but a caption 50 pixels wide gives 54, which
    // wins.
    return std::max(ATextLength * metrics.horizontalAdvance(QLatin1Char('0')) + 4,
                    metrics.horizontalAdvance(ACaption) + 4);
}

int THackGrid::ColLeft(int ACol) const {
    int left = 0;
    // Stops at ColCount, so ColLeft(ColCount()) is the right edge of the whole grid, past its last
    // line.
    for (int c = 0; c < ACol && c < ColCount(); ++c)
        left += FColWidths[static_cast<size_t>(c)] + GridLineWidth();
    return left;
}

QRect THackGrid::CellRect(int ACol, int ARow) const {
    return QRect(ColLeft(ACol), ARow * FDefaultRowHeight, ColWidth(ACol),
                 FDefaultRowHeight - GridLineWidth());
}

int THackGrid::RowAt(int Y) const {
    if (Y < 0)
        return -1;
    const int row = Y / FDefaultRowHeight;
    // Example: with a row height of 22, Y 43 is row 1 and Y 44 is row 2.
    return row < FRowCount ? row : -1;
}

void THackGrid::BeginUpdate() {
    ++FUpdateCount;
}

void THackGrid::EndUpdate() {
    // Only the outermost EndUpdate repaints, and only if something was invalidated in between. An
    // unmatched call leaves the count at zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FRepaintPending) {
        FRepaintPending = false;
        update();
    }
}

void THackGrid::Invalidate() {
    if (FUpdateCount > 0)
        FRepaintPending = true;
    else
        update();
}

void THackGrid::paintEvent(QPaintEvent* Event) {
    QPainter canvas(this);
    const QPalette& colours = palette();
    const QRect dirty = Event->rect();
    // The whole dirty area is filled first because the widget is marked opaque, so Qt does not
    // clear it.
    canvas.fillRect(dirty, colours.color(QPalette::Base));

    // Only rows that meet the dirty rectangle are visited.
    const int firstRow = std::max(0, dirty.top() / FDefaultRowHeight);
    const int lastRow = std::min(FRowCount - 1, dirty.bottom() / FDefaultRowHeight);
    QColor selection = colours.color(QPalette::Highlight);
    selection.setAlpha(HighlightAlpha);
    for (int row = firstRow; row <= lastRow; ++row) {
        const bool fixed = row < FFixedRows;
        for (int col = 0; col < ColCount(); ++col) {
            const QRect cell = CellRect(col, row);
            if (!cell.intersects(dirty))
                continue;
            if (fixed)
                canvas.fillRect(cell, colours.color(QPalette::Button));
            else if (row == FRow)
                canvas.fillRect(cell, selection);
            // The painter's state is saved and clipped for each cell, so the handler can change
            // pens freely and cannot draw into neighbouring cells.
            if (OnDrawCell) {
                canvas.save();
                canvas.setClipRect(cell);
                OnDrawCell(canvas, col, row, cell);
                canvas.restore();
            }
        }
    }

    // Grid lines: the right border of every column and the bottom border of every row.
    canvas.setPen(QPen(colours.color(QPalette::Mid), GridLineWidth()));
    const int rowsBottom = FRowCount * FDefaultRowHeight - 1;
    for (int col = 0; col < ColCount(); ++col) {
        // Each column's line sits one pixel past its width, in the gap that ColLeft leaves.
        const int x = ColLeft(col) + ColWidth(col);
        canvas.drawLine(x, 0, x, rowsBottom);
    }
    const int gridRight = ColLeft(ColCount()) - 1;
    for (int row = firstRow; row <= lastRow; ++row) {
        // Each row's line is its last pixel, the one CellRect leaves out.
        const int y = (row + 1) * FDefaultRowHeight - 1;
        canvas.drawLine(0, y, gridRight, y);
    }
}

int THackGrid::SizingBorderAt(const QPoint& Pos) const {
    // Only header rows start a drag, and only when column sizing is on.
    if (!FColSizing || RowAt(Pos.y()) < 0 || RowAt(Pos.y()) >= FFixedRows)
        return -1;
    for (int col = 0; col < ColCount(); ++col) {
        const int border = ColLeft(col) + ColWidth(col);
        // Columns are tried left to right, so where the borders of two columns both lie within the
        // grip of one point, the leftmost wins.
        if (std::abs(Pos.x() - border) <= SizingGrip)
            return col;
    }
    return -1;
}

void THackGrid::mousePressEvent(QMouseEvent* Event) {
    setFocus(Qt::MouseFocusReason);
    if (Event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(Event);
        return;
    }
    const QPoint pos = Event->position().toPoint();
    // A press on a border starts sizing and leaves the selection alone.
    FSizingCol = SizingBorderAt(pos);
    if (FSizingCol >= 0)
        return;
    const int row = RowAt(pos.y());
    // A click below the last row gives -1, which is never at or above FFixedRows, so it selects
    // nothing.
    if (row >= FFixedRows)
        SetRow(row);
}

void THackGrid::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    if (FSizingCol >= 0) {
        // The width follows the pointer measured from the column's left edge. Example: a column
        // starting at 100 dragged to x 180 becomes 80 wide, and never narrower than MinColWidth.
        SetColWidth(FSizingCol, std::max(MinColWidth, pos.x() - ColLeft(FSizingCol)));
        return;
    }
    if (SizingBorderAt(pos) >= 0)
        setCursor(Qt::SplitHCursor);
    else
        unsetCursor();
    // Dragging with the button down moves the selection along within the rows shown; it never
    // scrolls.
    if ((Event->buttons() & Qt::LeftButton) && RowAt(pos.y()) >= FFixedRows)
        SetRow(RowAt(pos.y()));
}

void THackGrid::mouseReleaseEvent(QMouseEvent* Event) {
    FSizingCol = -1;
    QWidget::mouseReleaseEvent(Event);
}

void THackGrid::MoveSelection(int Rows) {
    const int target = FRow + Rows;
    // Example: with 1 fixed row and row 1 selected, Up gives target 0, so row 1 stays selected and
    // a scroll by -1 is requested. With 11 rows, Down from row 10 requests a scroll by 1.
    if (target < FFixedRows) {
        SetRow(FFixedRows);
        emit ScrollRequested(target - FFixedRows);
    } else if (target >= FRowCount) {
        SetRow(FRowCount - 1);
        emit ScrollRequested(target - (FRowCount - 1));
    } else {
        SetRow(target);
    }
}

void THackGrid::keyPressEvent(QKeyEvent* Event) {
    // A page is every data row, so PageUp and PageDown scroll by a screenful and leave the
    // selection where it is.
    const int page = std::max(1, FRowCount - FFixedRows);
    switch (Event->key()) {
    case Qt::Key_Up:
        MoveSelection(-1);
        break;
    case Qt::Key_Down:
        MoveSelection(1);
        break;
    case Qt::Key_PageUp:
        emit ScrollRequested(-page);
        break;
    case Qt::Key_PageDown:
        emit ScrollRequested(page);
        break;
    case Qt::Key_Home:
        emit ScrollToEndRequested(false);
        break;
    case Qt::Key_End:
        emit ScrollToEndRequested(true);
        break;
    default:
        QWidget::keyPressEvent(Event);
        return;
    }
    Event->accept();
}

void THackGrid::wheelEvent(QWheelEvent* Event) {
    // The remainder carries over, so wheels that send less than 120 per event still scroll once
    // their deltas add up to a notch. Example: 60 then 60 make one notch up, a request for -3 rows
    // when three lines scroll per notch.
    FWheelRemainder += Event->angleDelta().y();
    const int notches = FWheelRemainder / WheelNotch;
    FWheelRemainder -= notches * WheelNotch;
    if (notches != 0)
        emit ScrollRequested(-notches * QApplication::wheelScrollLines());
    Event->accept();
}

} // namespace WrenVcl
