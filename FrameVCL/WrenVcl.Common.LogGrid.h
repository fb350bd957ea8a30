// THackGrid: the log viewer's string grid. It holds only the rows it is given (the viewer gives it
// the rows that fit), never scrolls itself, and leaves the text of every cell to its owner's
// cell-painting handler. It selects whole rows and lets the user size the columns by dragging
// the borders in the header row. Keys and the wheel that would move past its rows are passed on
// as scroll requests, so that the owner can move its own scroll bar.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

namespace WrenVcl {

class THackGrid : public QWidget {
    Q_OBJECT

public:
    // Paints the content of one cell; the grid has already filled its background.
    using TDrawCellEvent =
        std::function<void(QPainter& Canvas, int ACol, int ARow, const QRect& Rect)>;

    explicit THackGrid(QWidget* Parent = nullptr);

    int RowCount() const { return FRowCount; }
    void SetRowCount(int Value);
    int ColCount() const { return static_cast<int>(FColWidths.size()); }
    void SetColCount(int Value);
    // The first FixedRows rows are header rows: never selected, painted as buttons.
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int Value);
    // The distance between the tops of two rows; the horizontal grid line is its last pixel.
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    int GridLineWidth() const { return 1; }
    int ColWidth(int ACol) const;
    void SetColWidth(int ACol, int Value);
    // The selected row; 0 when the grid has no row below its header rows.
    int Row() const { return FRow; }
    void SetRow(int Value);
    bool ColSizing() const { return FColSizing; }
    void SetColSizing(bool Value) { FColSizing = Value; }

    // The larger of ATextLength digit widths and the width of ACaption, each plus 4 pixels, in
    // the grid's font.
    int CalculateColWidth(int ATextLength, const QString& ACaption) const;
    // The area of a cell, without its grid lines.
    QRect CellRect(int ACol, int ARow) const;
    // The row at a vertical position, or -1 below the last row.
    int RowAt(int Y) const;

    // While repainting is suspended, changes only mark the grid for one repaint at the end.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }
    // Repaints unless repainting is suspended.
    void Invalidate();

    TDrawCellEvent OnDrawCell;

signals:
    // The selected row changed.
    void RowChanged();
    // Asks the owner to scroll by Rows (negative: towards the older lines).
    void ScrollRequested(int Rows);
    // Asks the owner to scroll to the first (ToEnd false) or the last line.
    void ScrollToEndRequested(bool ToEnd);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    int ColLeft(int ACol) const;
    // The column whose right border lies under X in a header row, or -1.
    int SizingBorderAt(const QPoint& Pos) const;
    void MoveSelection(int Rows);

    int FRowCount = 0;
    int FFixedRows = 0;
    int FDefaultRowHeight = 22;
    int FRow = 0;
    bool FColSizing = false;
    int FSizingCol = -1; // the column being sized by a drag, or -1
    int FUpdateCount = 0;
    bool FRepaintPending = false;
    std::vector<int> FColWidths;
    int FWheelRemainder = 0; // eighths of a degree not yet turned into rows
};

} // namespace WrenVcl
