/*
 * Shows a TRamLog in a THackGrid that holds only the rows that fit plus a header row, with a
 * separate scroll bar doing the scrolling. A vector of the indices of lines at or above the
 * verbosity is kept in step incrementally by SyncFilteredIndices. The scroll bar's value is the
 * first filtered entry shown, so grid row r shows entry value+r-1. Populate, the refresh entry
 * point, resynchronises the indices, sizes the grid and the scroll range, and follows the newest
 * line under auto-scroll. Cells are drawn on demand through GridDrawCell; the commands copy lines,
 * export RTF or clear the log.
 */
#include "WrenVcl.Common.LogViewer.h"

#include "WrenVcl.Common.CenterControl.h"

#include "WrenVcl.Common.Clipboard.h"
#include "WrenVcl.Common.LogFilter.h"
#include "WrenVcl.Common.LogGrid.h"
#include "WrenVcl.Common.LogRtf.h"

#include "WrenCore.Errors.h"
#include "WrenCore.TextFile.h"

#include <QLocale>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace WrenVcl {

using namespace WrenCore;

namespace {

constexpr const char* Unit = "WrenVcl.Common.LogViewer";
constexpr int TextLeft = 5; // the cell text's distance from the cell's left edge
constexpr int TextTop = 2;  // and from its top edge
constexpr qint64 MSecsPerDay = 86400000;
// Beyond this many days from 1899-12-30 a stamp is damage, not a time.
constexpr double MaxStampDays = 3000000.0;

// The whole days and the milliseconds into the last day; false for a damaged stamp.
bool SplitStamp(TDateTime Time, qint64& Days, qint64& MSecs) {
    // Written negated so that a NaN stamp, which fails every comparison, is also rejected.
    if (!(std::fabs(Time) < MaxStampDays))
        return false;
    const double whole = std::floor(Time);
    Days = static_cast<qint64>(whole);
    // floor keeps MSecs non-negative before the epoch: -0.25 gives day -1 and 18 hours. Rounding
    // can reach a full day, as 0.9999999999 of a day rounds to 86400000 ms, which carries into the
    // next day.
    MSecs = std::llround((Time - whole) * MSecsPerDay);
    if (MSecs >= MSecsPerDay) {
        ++Days;
        MSecs -= MSecsPerDay;
    }
    return true;
}

void PutOnClipboard(const std::u16string& Text) {
    WriteClipboardText(Text, TLogViewer::ClipboardAttempts);
}

} // namespace

QDate LogDateOf(TDateTime Time) {
    qint64 days = 0, msecs = 0;
    return SplitStamp(Time, days, msecs) ? QDate(1899, 12, 30).addDays(days) : QDate();
}

QTime LogTimeOf(TDateTime Time) {
    qint64 days = 0, msecs = 0;
    return SplitStamp(Time, days, msecs) ? QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs))
                                         : QTime();
}

// With only ShowTime set, the text starts with a space; with both set, it is the short date, a
// space, then hours and minutes.
QString LogTimeText(TDateTime Time, bool ShowDate, bool ShowTime) {
    QString text;
    if (ShowDate)
        text = QLocale().toString(LogDateOf(Time), QLocale::ShortFormat);
    if (ShowTime)
        text += QLatin1Char(' ') + LogTimeOf(Time).toString(QStringLiteral("HH:mm"));
    return text;
}

// ---- Life cycle -------------------------------------------------------------------------------

TLogViewer::TLogViewer(QWidget* AOwner)
    : QFrame(AOwner), FGrid(new THackGrid(this)), FScrollBar(new QScrollBar(Qt::Vertical, this)) {
    setFrameShape(QFrame::NoFrame);

    FGrid->SetDefaultRowHeight(DefaultRowHeight);
    FGrid->SetColSizing(true);
    FGrid->OnDrawCell = [this](QPainter& Canvas, int ACol, int ARow, const QRect& Rect) {
        GridDrawCell(Canvas, ACol, ARow, Rect);
    };
    connect(FGrid, &THackGrid::ScrollRequested, this, &TLogViewer::ScrollBy);
    connect(FGrid, &THackGrid::RowChanged, this, &TLogViewer::SelectedLineChanged);
    // Home and End jump the scroll bar to either end; the selected grid row stays where it is.
    connect(FGrid, &THackGrid::ScrollToEndRequested, this,
            [this](bool ToEnd) { FScrollBar->setValue(ToEnd ? FScrollBar->maximum() : 0); });

    FScrollBar->setRange(0, 0);
    FScrollBar->setSingleStep(1);
    FScrollBar->hide();
    connect(FScrollBar, &QScrollBar::valueChanged, this, &TLogViewer::ScrollBarChange);

    // The viewer starts with a log of its own, deleted by ReleaseOwnLog when replaced or on
    // destruction.
    FRamLog = new TRamLog(true, this, false);
    FOwnRamLog = true;
    LayoutChildren();
    UpdateGrid();
    UpdateColumnWidths();
}

TLogViewer::~TLogViewer() {
    // The handler captures this; clearing it first keeps a late paint of the child grid from
    // calling into a viewer being destroyed.
    FGrid->OnDrawCell = nullptr;
    ReleaseOwnLog();
}

void TLogViewer::ReleaseOwnLog() {
    if (FOwnRamLog)
        delete FRamLog;
    FRamLog = nullptr;
    FOwnRamLog = false;
}

void TLogViewer::AssignExternalRamLog(TRamLog* ExternalLog) {
    if (!ExternalLog)
        throw EArgumentException(u"AssignExternalRamLog: ExternalLog parameter cannot be nil");
    // Handing the viewer its own log back must not release the log it is about to show.
    if (ExternalLog != FRamLog) {
        ReleaseOwnLog();
        FRamLog = ExternalLog;
        FOwnRamLog = false;
    }
    // The viewer registers even when given its own log back. The index list is then rebuilt from
    // scratch, since the old indices say nothing about the new log.
    FRamLog->RegisterLogObserver(this);
    RebuildFilteredIndices();
    Populate();
}

// ---- Observer ---------------------------------------------------------------------------------

void TLogViewer::Populate() {
    if (!FRamLog)
        return;
    SyncFilteredIndices();
    UpdateGrid();
    if (FAutoScroll)
        ScrollToBottom();
    // The selected grid row may now show another line, so listeners are told even when the row
    // number did not change.
    emit SelectedLineChanged();
}

void TLogViewer::PopUpWindow() {
    QWidget* form = window();
    if (form == this)
        return;
    // A warning must not take the keyboard from the program the user is typing in: the window
    // comes to the front without becoming the active one.
    form->setAttribute(Qt::WA_ShowWithoutActivating);
    if (form->isHidden()) {
        FitFormToScreen(form);
        form->show();
    }
    // The line that brought the window up is the one to read.
    if (FAutoScroll)
        SelectNewestLine();
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    if (form->isMinimized())
        form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    form->raise();
}

// ---- Filtered index list ----------------------------------------------------------------------

void TLogViewer::RebuildFilteredIndices() {
    FFilteredIndices.clear();
    FIndexedCount = 0;
    // A null tail with a count of 0 makes the next sync index every line from the start.
    FIndexedTail = nullptr;
    SyncFilteredIndices();
}

bool TLogViewer::IndexedTailIntact() const {
    if (FIndexedCount == 0)
        return true;
    // The line at the same place is the same record with the same stamp: the log only grew.
    const RLogLine* line = FRamLog->Lines().Items(FIndexedCount - 1);
    // If the log was emptied and refilled past the old count, a different record or stamp at the
    // old tail position sends SyncFilteredIndices back to a full rebuild.
    return line == FIndexedTail && line->Time == FIndexedTailTime;
}

void TLogViewer::SyncFilteredIndices() {
    if (!FRamLog) {
        FFilteredIndices.clear();
        FIndexedCount = 0;
        return;
    }
    const TAbstractLogLines& lines = FRamLog->Lines();
    try {
        const int count = lines.Count();
        if (count < FIndexedCount || !IndexedTailIntact()) {
            FFilteredIndices.clear();
            FIndexedCount = 0;
        }
        // Lines at or above FVerbosity pass, which relies on levels being ordered from least to
        // most severe.
        for (int i = FIndexedCount; i < count; ++i)
            if (lines.Items(i)->Level >= FVerbosity)
                FFilteredIndices.push_back(i);
        FIndexedCount = count;
        // On an empty log the old tail pointer stays, but a count of 0 makes IndexedTailIntact
        // ignore it.
        if (count > 0) {
            FIndexedTail = lines.Items(count - 1);
            FIndexedTailTime = FIndexedTail->Time;
        }
    } catch (const Exception&) {
        // A log shared with other threads was emptied while it was being read: start over at
        // the next refresh, which its change notification brings.
        FFilteredIndices.clear();
        FIndexedCount = 0;
        FIndexedTail = nullptr;
    }
}

int TLogViewer::Count() {
    if (!FRamLog)
        return 0;
    SyncFilteredIndices();
    return static_cast<int>(FFilteredIndices.size());
}

int TLogViewer::filteredRow(int Row) const {
    WREN_ASSERT(FRamLog, Unit, u"filteredRow: RamLog not assigned");
    // Row 0 is the header, so row 1 shows the entry at the scroll value. Example: value 40 and row
    // 3 give entry 42. The sum is taken in 64 bits.
    const qint64 k = static_cast<qint64>(FScrollBar->value()) + Row - 1;
    if (Row < 1 || k < 0 || k >= static_cast<qint64>(FFilteredIndices.size()))
        return -1;
    return FFilteredIndices[static_cast<size_t>(k)];
}

const RLogLine* TLogViewer::LineAtRow(int Row) const {
    if (!FRamLog)
        return nullptr;
    const int i = filteredRow(Row);
    // The index list can be ahead of the lines if the log shrank since the last sync; such rows
    // show nothing.
    if (i < 0 || i >= FRamLog->Lines().Count())
        return nullptr;
    return FRamLog->Lines().Items(i);
}

// ---- Grid -------------------------------------------------------------------------------------

int TLogViewer::DataRows() const {
    // Rows that fit below the header. Example: a height of 230 and a row height of 22 give 10
    // rows, 9 of them for data; never fewer than 1.
    return std::max(1, height() / DefaultRowHeight - 1);
}

void TLogViewer::UpdateFixedRows() {
    // The header is a fixed row only when there is a data row below it.
    FGrid->SetFixedRows(FGrid->RowCount() > 1 ? 1 : 0);
}

void TLogViewer::UpdateGrid() {
    WREN_ASSERT(FRamLog, Unit, u"RamLog not assigned!");
    FGrid->BeginUpdate();
    const int filtered = static_cast<int>(FFilteredIndices.size());
    const int dataRows = DataRows();
    FGrid->SetRowCount(dataRows + 1);
    UpdateFixedRows();
    FGrid->SetColCount(FShowDate || FShowTime ? 2 : 1);
    // Example: 50 filtered lines in 9 data rows give a maximum of 41, where the last 9 lines fill
    // the grid.
    if (filtered > dataRows) {
        FScrollBar->setMaximum(filtered - dataRows);
        ChangeScrollBarVisibility(true);
    } else {
        FScrollBar->setMaximum(0);
        FScrollBar->setValue(0);
        ChangeScrollBarVisibility(false);
    }
    FScrollBar->setPageStep(dataRows);
    FGrid->Invalidate();
    FGrid->EndUpdate();
}

void TLogViewer::ScrollToBottom() {
    // Uses the grid's current row count, so UpdateGrid must run first after a change of height, as
    // Populate does.
    FScrollBar->setValue(
        std::max(0, static_cast<int>(FFilteredIndices.size()) - (FGrid->RowCount() - 1)));
}

void TLogViewer::ScrollBy(int Rows) {
    FScrollBar->setValue(FScrollBar->value() + Rows);
}

void TLogViewer::ScrollBarChange() {
    FGrid->Invalidate();
    emit SelectedLineChanged();
}

void TLogViewer::ChangeScrollBarVisibility(bool aVisible) {
    // Only a real change of visibility goes on, because that is what changes the grid's width and
    // so the column widths.
    if (FScrollBar->isHidden() != aVisible)
        return;
    FScrollBar->setVisible(aVisible);
    LayoutChildren();
    UpdateColumnWidths();
}

void TLogViewer::LayoutChildren() {
    const QRect client = contentsRect();
    const int barWidth = FScrollBar->isHidden() ? 0 : ScrollBarWidth;
    FGrid->setGeometry(client.adjusted(0, 0, -barWidth, 0));
    // The bar is placed at the right edge even while hidden, so showing it only needs the grid to
    // narrow.
    FScrollBar->setGeometry(client.right() + 1 - ScrollBarWidth, client.top(), ScrollBarWidth,
                            client.height());
}

void TLogViewer::UpdateColumnWidths() {
    const int clientWidth = FGrid->width();
    if (FGrid->ColCount() == 1) {
        FGrid->SetColWidth(0, clientWidth);
        return;
    }
    // The time column is sized from the current time formatted with the same settings, whichever
    // is wider of one digit per character and the text itself.
    const QString sample = LogTimeText(CurrentLocalDateTime(), FShowDate, FShowTime);
    const int timeWidth = FGrid->CalculateColWidth(static_cast<int>(sample.size()), sample);
    FGrid->SetColWidth(0, timeWidth);
    // The message column takes what remains after the time column and the line between the two
    // columns.
    FGrid->SetColWidth(1, std::max(0, clientWidth - timeWidth - FGrid->GridLineWidth()));
}

void TLogViewer::resizeEvent(QResizeEvent* Event) {
    QFrame::resizeEvent(Event);
    LayoutChildren();
    // The rows follow the new height at once, so that a larger window shows more lines and
    // auto-scroll keeps the newest line in the last row.
    Populate();
    UpdateColumnWidths();
}

bool TLogViewer::DarkBackground() const {
    // Decided from the grid's palette at each cell draw, so a palette change shows on the next
    // paint.
    return IsDarkBackground(FGrid->palette());
}

QString TLogViewer::CellText(int ACol, int ARow) const {
    const bool twoColumns = FGrid->ColCount() == 2;
    if (ACol < 0 || ACol >= FGrid->ColCount())
        throw Exception(u"GridDrawCell: Invalid column index");
    if (ARow == 0) {
        if (twoColumns && ACol == 0)
            return QStringLiteral("Time");
        return QStringLiteral("Message");
    }
    const RLogLine* line = LineAtRow(ARow);
    if (!line)
        return QString();
    if (twoColumns && ACol == 0)
        return LogTimeText(line->Time, FShowDate, FShowTime);
    return QString::fromStdU16String(line->Msg);
}

void TLogViewer::GridDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect) const {
    QColor colour;
    if (ARow < FGrid->FixedRows()) {
        colour = FGrid->palette().color(QPalette::ButtonText);
    } else {
        const RLogLine* line = LineAtRow(ARow);
        if (!line)
            return;
        // The Bold flag is for the rich-text export; the grid draws every line alike.
        colour = LogLineColor(line->Level, DarkBackground());
    }
    Canvas.setPen(colour);
    Canvas.drawText(Rect.adjusted(TextLeft, TextTop, 0, 0),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, CellText(ACol, ARow));
}

// ---- Settings ---------------------------------------------------------------------------------

void TLogViewer::SetVerbosity(TLogVerbLvl Value) {
    if (Value == FVerbosity)
        return;
    FVerbosity = Value;
    // The index list depends on the level, so it is rebuilt before the grid and the scroll range
    // are sized from it.
    RebuildFilteredIndices();
    // Only a differing level is pushed into the filter, which stops a loop, since the filter calls
    // SetVerbosity from its own change handler.
    if (FVerbTrackBar && FVerbTrackBar->Verbosity() != Value)
        FVerbTrackBar->SetVerbosity(Value);
    if (OnVerbChanged)
        OnVerbChanged(this);
    UpdateGrid();
}

void TLogViewer::SetShowTime(bool Value) {
    if (Value == FShowTime)
        return;
    FShowTime = Value;
    UpdateGrid();
    UpdateColumnWidths();
}

void TLogViewer::SetShowDate(bool Value) {
    if (Value == FShowDate)
        return;
    FShowDate = Value;
    UpdateGrid();
    UpdateColumnWidths();
}

void TLogViewer::RegisterVerbFilter(TLogVerbFilter* TrackBar) {
    FVerbTrackBar = TrackBar;
}

TLogVerbFilter* TLogViewer::VerbFilter() const {
    return FVerbTrackBar;
}

// ---- Commands ---------------------------------------------------------------------------------

void TLogViewer::Clear() {
    WREN_ASSERT(FRamLog, Unit, u"Clear: RamLog not assigned!");
    FGrid->SetRowCount(1);
    FRamLog->Clear();
    // The log tells only its observer; a viewer that is not it refreshes by itself.
    if (FRamLog->LogObserver() != this)
        Populate();
    UpdateColumnWidths();
}

void TLogViewer::CopyCurLine() {
    const int row = FGrid->Row();
    // Row 0 is the header; only a data row has a line to copy.
    if (row <= 0)
        return;
    if (const RLogLine* line = LineAtRow(row))
        PutOnClipboard(line->Msg);
}

QString TLogViewer::SelectedLineText() const {
    const RLogLine* line = FGrid->Row() > 0 ? LineAtRow(FGrid->Row()) : nullptr;
    return line ? QString::fromStdU16String(line->Msg) : QString();
}

void TLogViewer::SelectNewestLine() {
    if (!FRamLog)
        return;
    SyncFilteredIndices();
    UpdateGrid();
    ScrollToBottom();
    // After scrolling to the bottom, the newest line sits at the filtered count minus the scroll
    // value. Example: 50 lines and value 41 give row 9. The clamp keeps row 1 selected for an
    // empty list.
    const int shown = static_cast<int>(FFilteredIndices.size()) - FScrollBar->value();
    FGrid->SetRow(std::clamp(shown, 1, std::max(1, FGrid->RowCount() - 1)));
    emit SelectedLineChanged();
}

void TLogViewer::CopyVisible() {
    std::u16string text;
    for (int row = 1; row < FGrid->RowCount(); ++row)
        if (const RLogLine* line = LineAtRow(row))
            text += line->Msg + u"\r\n";
    PutOnClipboard(text);
}

void TLogViewer::CopyAll() {
    // Without a log, the clipboard receives this message text instead.
    PutOnClipboard(FRamLog ? FRamLog->GetAsText() : std::u16string(u"No RAM log assigned!"));
}

void TLogViewer::SaveAsRtf(const std::u16string& FullPath) {
    if (FullPath.empty())
        throw EArgumentException(u"SaveAsRtf: FullPath parameter cannot be empty");
    if (!FRamLog)
        throw Exception(u"SaveAsRtf: RamLog is not assigned");
    const QFont& gridFont = FGrid->font();
    // A font sized in pixels reports a point size of -1, which LogLinesToRtf turns into 10 points.
    StringToFile(
        FullPath,
        LogLinesToRtf(FRamLog->Lines(), gridFont.family().toStdU16String(), gridFont.pointSize()),
        true, bomNever);
}

} // namespace WrenVcl
