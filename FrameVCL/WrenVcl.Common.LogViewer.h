// TLogViewer: the control that shows an in-memory log. A virtual grid (as many rows as fit, the
// first a header row) with a scroll bar of its own shows the lines at or above its verbosity,
// coloured by level, optionally with their date and time; it follows the newest line while
// auto-scroll is on and copies lines to the clipboard. It is the log's observer: every change of
// the log refreshes it, and warnings and errors can bring its window to the front.
//
// The viewer keeps the indices of the lines that pass its filter. A change of the log extends
// that list by the lines added since the last refresh; only a change of verbosity, a cleared log
// or another log rebuilds it. Painting costs one index lookup per visible row, so a log of a
// million lines paints as fast as a short one.
#pragma once

#include "WrenVcl.Common.LogColors.h"

#include "WrenCore.LogRam.h"
#include "WrenCore.LogTypes.h"

#include <QDate>
#include <QFrame>
#include <QPointer>
#include <QTime>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QScrollBar;

namespace WrenVcl {

class THackGrid;
class TLogVerbFilter;

// The date and time parts of a log time stamp (days since 1899-12-30, local time); both invalid
// for a stamp no real clock gives (out of range or not a number).
QDate LogDateOf(WrenCore::TDateTime Time);
QTime LogTimeOf(WrenCore::TDateTime Time);

// The text of the time column: the date in the user's short date format when ShowDate, then,
// when ShowTime, one space and the time as hours and minutes ("09:05").
QString LogTimeText(WrenCore::TDateTime Time, bool ShowDate, bool ShowTime);

class TLogViewer : public QFrame, public WrenCore::ILogObserver {
    Q_OBJECT

public:
    static constexpr int DefaultRowHeight = 22;
    static constexpr int ScrollBarWidth = 12;
    // Tries of the clipboard writer before a copy gives up silently (a busy clipboard).
    static constexpr int ClipboardAttempts = 20;

    // Starts with a log of its own (show-on-error, single-threaded) so that it works alone.
    explicit TLogViewer(QWidget* AOwner = nullptr);
    // Releases its own log only; the owner unregisters the viewer from an external log first.
    ~TLogViewer() override;

    // ILogObserver: the log changed; picks up the new lines and redraws.
    void Populate() override;
    // Shows the window holding the viewer (restoring it when minimised) and brings it to the
    // front; nothing when the viewer is in no window of its own.
    void PopUpWindow() override;

    // Shows ExternalLog (not owned) from now on, releasing the viewer's own log, and becomes
    // its observer. Fails with "AssignExternalRamLog: ExternalLog parameter cannot be nil".
    void AssignExternalRamLog(WrenCore::TRamLog* ExternalLog);
    // Empties the log; the grid then shows only its header and empty rows.
    void Clear();
    // Lines that pass the filter.
    int Count();
    // The filter control kept in step with Verbosity, or nullptr.
    void RegisterVerbFilter(TLogVerbFilter* TrackBar);
    void ChangeScrollBarVisibility(bool aVisible);
    // Every line, unfiltered, as an RTF document in level colours, bold lines in bold.
    // Fails with "SaveAsRtf: FullPath parameter cannot be empty"; file errors reach the caller.
    void SaveAsRtf(const std::u16string& FullPath);
    // The copy operations put their text on the clipboard with WriteClipboardText; when the
    // clipboard stays busy through every attempt nothing is copied and nothing is reported.
    // Every line of the log, unfiltered, joined with CR LF.
    void CopyAll();
    // The messages of the lines shown, each followed by CR LF.
    void CopyVisible();
    // The message of the line in the selected row.
    void CopyCurLine();
    // The whole message of the line in the selected row; empty when the row shows none.
    QString SelectedLineText() const;
    // Shows the newest line in the last row and selects it.
    void SelectNewestLine();

    WrenCore::TLogVerbLvl Verbosity() const { return FVerbosity; }
    void SetVerbosity(WrenCore::TLogVerbLvl Value);
    bool ShowTime() const { return FShowTime; }
    void SetShowTime(bool Value);
    bool ShowDate() const { return FShowDate; }
    void SetShowDate(bool Value);
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool Value) { FAutoScroll = Value; }
    WrenCore::TRamLog* RamLog() const { return FRamLog; }
    TLogVerbFilter* VerbFilter() const;

    // Raised after the verbosity changed, with the viewer as sender.
    std::function<void(QObject* Sender)> OnVerbChanged;

    // What the grid shows. Rows count from the header row (0); data rows start at 1.
    THackGrid& Grid() const { return *FGrid; }
    QScrollBar& ScrollBar() const { return *FScrollBar; }
    // Data rows that fit: the client height in whole rows, less the header, at least 1.
    int DataRows() const;
    // The text painted in a cell: the header captions in row 0, else the line's time text or
    // message, empty for a row without a line. Fails with "GridDrawCell: Invalid column index"
    // outside the grid's columns.
    QString CellText(int ACol, int ARow) const;
    // The log index of the line in a data row, or -1.
    int filteredRow(int Row) const;
    // The line shown in a data row, or nullptr.
    const WrenCore::RLogLine* LineAtRow(int Row) const;
    // Whether lines are drawn in the colours for a dark background.
    bool DarkBackground() const;

signals:
    // The line in the selected row may be another one: the selection moved, the view scrolled
    // or the log changed.
    void SelectedLineChanged();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void GridDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect) const;
    void UpdateGrid();
    void RebuildFilteredIndices();
    // Indexes the lines added since the last call; starts over when the log lost lines.
    void SyncFilteredIndices();
    bool IndexedTailIntact() const;
    void ScrollToBottom();
    void ScrollBy(int Rows);
    void UpdateFixedRows();
    void UpdateColumnWidths();
    void LayoutChildren();
    void ScrollBarChange();
    void ReleaseOwnLog();

    THackGrid* FGrid;
    QScrollBar* FScrollBar;
    WrenCore::TLogVerbLvl FVerbosity = WrenCore::lvVerbose;
    bool FAutoScroll = true;
    bool FShowTime = false;
    bool FShowDate = false;
    WrenCore::TRamLog* FRamLog = nullptr;
    bool FOwnRamLog = false;
    QPointer<TLogVerbFilter> FVerbTrackBar;

    std::vector<int32_t> FFilteredIndices;
    // The log lines already looked at, and the last of them, by which a log that was emptied
    // and refilled in between two refreshes is told apart from one that only grew.
    int FIndexedCount = 0;
    const WrenCore::RLogLine* FIndexedTail = nullptr;
    WrenCore::TDateTime FIndexedTailTime = 0;
};

} // namespace WrenVcl
