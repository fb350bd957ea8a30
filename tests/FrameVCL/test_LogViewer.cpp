// The log viewer's grid: rows that fit, scrolling and auto-scroll, the verbosity filter, the time
// column and the level colours, seen through the cell texts and the rendered control.
#include "LogViewerTestSupport.h"

#include "WrenVcl.Common.LogColors.h"

#include "WrenCore.Errors.h"

#include <QApplication>
#include <QLocale>
#include <QScrollBar>
#include <QTest>

using namespace WrenCore;
using namespace WrenVcl;
using namespace LogViewerTest;

namespace {

// A viewer height and the number of data rows expected below the single header row.
struct RRowsCase {
    int Height;
    int DataRows;
};

// With 22-pixel rows, as in the 200 / 22 note below, height 100 gives 4 rows (3 of data) and 220
// gives 10 (9 of data). Heights 30 and 10 fit at most one row, yet one data row is kept.
TEST(LogViewerRows, TheGridHoldsTheRowsThatFitUnderItsHeader) {
    for (const RRowsCase& c :
         {RRowsCase{100, 3}, RRowsCase{30, 1}, RRowsCase{10, 1}, RRowsCase{220, 9}}) {
        TLogViewer viewer;
        viewer.resize(300, c.Height);
        viewer.show();
        EXPECT_EQ(viewer.DataRows(), c.DataRows) << c.Height;
        EXPECT_EQ(viewer.Grid().RowCount(), c.DataRows + 1) << c.Height;
        EXPECT_EQ(viewer.Grid().FixedRows(), 1) << c.Height;
    }
}

TEST_F(ViewerFixture, AutoScrollShowsTheNewestLinesInTheLastRows) {
    AddInfos(10);
    EXPECT_FALSE(Viewer.ScrollBar().isHidden());
    EXPECT_EQ(Viewer.ScrollBar().maximum(), 7);
    EXPECT_EQ(Viewer.ScrollBar().value(), 7);
    EXPECT_EQ(ShownColumn(), (std::vector<QString>{"line 8", "line 9", "line 10"}));
    EXPECT_EQ(Viewer.CellText(0, 0), "Message");
    EXPECT_EQ(Viewer.Count(), 10);
}

// After Clear, two new lines fit in the three rows, so the bar hides and returns to 0 and the last
// row stays blank.
TEST_F(ViewerFixture, FewLinesHideTheScrollBarAndLeaveEmptyRows) {
    AddInfos(10);
    Log.Clear();
    AddInfos(2, u"again ");
    EXPECT_TRUE(Viewer.ScrollBar().isHidden());
    EXPECT_EQ(Viewer.ScrollBar().value(), 0);
    EXPECT_EQ(ShownColumn(), (std::vector<QString>{"again 1", "again 2", ""}));
    // The grid gives the scroll bar's place back when it hides.
    EXPECT_EQ(Viewer.Grid().width(), Viewer.width());
}

TEST_F(ViewerFixture, WithoutAutoScrollNewLinesOnlyRaiseTheMaximum) {
    AddInfos(10);
    Viewer.SetAutoScroll(false);
    Viewer.ScrollBar().setValue(2);
    Log.AddInfo(u"line 11");
    EXPECT_EQ(Viewer.ScrollBar().maximum(), 8);
    EXPECT_EQ(Viewer.ScrollBar().value(), 2);
    EXPECT_EQ(ShownColumn(), (std::vector<QString>{"line 3", "line 4", "line 5"}));
}

// Twenty lines give a maximum of 17, where auto-scroll left the value. One wheel notch of 120 up
// moves back by the application's wheelScrollLines.
TEST_F(ViewerFixture, WheelAndKeysMoveTheViewersScrollBar) {
    AddInfos(20);
    Viewer.SetAutoScroll(false);
    QWheelEvent up(QPointF(10, 30), Viewer.Grid().mapToGlobal(QPointF(10, 30)), QPoint(),
                   QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Viewer.Grid(), &up);
    EXPECT_EQ(Viewer.ScrollBar().value(), 17 - QApplication::wheelScrollLines());

    QTest::keyClick(&Viewer.Grid(), Qt::Key_Home);
    EXPECT_EQ(Viewer.ScrollBar().value(), 0);
    // Down moves the selection to the last row, then scrolls.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&Viewer.Grid(), Qt::Key_Down);
    // Four presses starting from row 1: two move the selection to row 3, the last data row, and
    // two scroll the bar from 0 to 2.
    EXPECT_EQ(Viewer.Grid().Row(), 3);
    EXPECT_EQ(Viewer.ScrollBar().value(), 2);
    QTest::keyClick(&Viewer.Grid(), Qt::Key_End);
    EXPECT_EQ(ShownColumn().back(), "line 20");
}

TEST_F(ViewerFixture, ALargerViewerShowsMoreRowsAtOnce) {
    AddInfos(10);
    Viewer.resize(400, 200); // 200 / 22 = 9 rows: 8 data rows
    EXPECT_EQ(Viewer.Grid().RowCount(), 9);
    EXPECT_EQ(ShownColumn().front(), "line 3");
    EXPECT_EQ(ShownColumn().back(), "line 10");
}

TEST_F(ViewerFixture, VerbosityFiltersTheRowsAndIsAnnouncedOncePerChange) {
    Log.AddVerb(u"verbose");
    Log.AddInfo(u"info");
    Log.AddWarn(u"warning");
    Log.AddDebug(u"debug");
    Log.AddError(u"error");
    EXPECT_EQ(Viewer.Count(), 4); // lvVerbose at first: only the debug line is hidden
    int announced = 0;
    Viewer.OnVerbChanged = [&](QObject* Sender) {
        EXPECT_EQ(Sender, &Viewer);
        ++announced;
    };
    // Setting the level the viewer already has announces nothing.
    Viewer.SetVerbosity(lvVerbose);
    EXPECT_EQ(announced, 0);
    Viewer.SetVerbosity(lvWarnings);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(Viewer.Count(), 2);
    // Only the warning and the error pass lvWarnings, so the third row stays empty.
    EXPECT_EQ(ShownColumn(), (std::vector<QString>{"warning", "error", ""}));
    // Lines added later are filtered the same way.
    Log.AddInfo(u"hidden");
    Log.AddError(u"shown");
    EXPECT_EQ(ShownColumn(), (std::vector<QString>{"warning", "error", "shown"}));
    Viewer.SetVerbosity(lvDebug);
    // lvDebug shows all seven lines, including the debug line and the line added while it was
    // hidden.
    EXPECT_EQ(Viewer.Count(), 7);
}

TEST_F(ViewerFixture, LinesThatReplaceAnEmptiedLogAreShownFromTheStart) {
    for (int i = 0; i < 5; ++i)
        Log.AddDebug(u"filtered out");
    EXPECT_EQ(Viewer.Count(), 0);
    // Every new line is stamped later than the lines already in the log.
    const TDateTime later = CurrentLocalDateTime() + 1;
    // Emptied and refilled with more lines than before, with one word to the observer at the
    // end (as a log shared with another thread may be between two refreshes).
    Log.Lines().Clear();
    for (int i = 1; i <= 6; ++i)
        AddStamped(Log, u"new " + U16(std::to_string(i)), lvInfos, later + i, false);
    Log.NotifyLogObserver();
    // Six lines in three rows: auto-scroll shows the last three.
    EXPECT_EQ(Viewer.Count(), 6);
    EXPECT_EQ(ShownColumn(), (std::vector<QString>{"new 4", "new 5", "new 6"}));
}

// Clear empties the log as well, leaving no line at any level, while the grid keeps its header and
// three empty data rows.
TEST_F(ViewerFixture, ClearLeavesOnlyTheHeaderAndEmptyRows) {
    AddInfos(10);
    Viewer.Clear();
    EXPECT_EQ(Log.Count(false, lvDebug), 0);
    EXPECT_EQ(Viewer.Grid().RowCount(), 4);
    EXPECT_EQ(ShownColumn(), (std::vector<QString>{"", "", ""}));
    EXPECT_TRUE(Viewer.ScrollBar().isHidden());
}

TEST_F(ViewerFixture, TheTimeColumnShowsDateAndTimeAsChosen) {
    const QDate date(2024, 3, 7);
    AddStamped(Log, u"stamped", lvInfos, Stamp(date, QTime(9, 5, 59)));
    const QString shortDate = QLocale().toString(date, QLocale::ShortFormat);
    struct RCase {
        bool ShowDate, ShowTime;
        int Columns;
        QString TimeText;
    };
    // Any date or time part keeps two columns. With neither, the time column is dropped and the
    // message column takes the whole width.
    for (const RCase& c :
         {RCase{false, true, 2, " 09:05"}, RCase{true, true, 2, shortDate + " 09:05"},
          RCase{true, false, 2, shortDate}, RCase{false, false, 1, ""}}) {
        Viewer.SetShowDate(c.ShowDate);
        Viewer.SetShowTime(c.ShowTime);
        ASSERT_EQ(Viewer.Grid().ColCount(), c.Columns);
        if (c.Columns == 2) {
            EXPECT_EQ(Viewer.CellText(0, 0), "Time");
            EXPECT_EQ(Viewer.CellText(1, 0), "Message");
            EXPECT_EQ(Viewer.CellText(0, 1), c.TimeText);
            EXPECT_EQ(Viewer.CellText(1, 1), "stamped");
            // The two columns fill the grid exactly.
            EXPECT_EQ(Viewer.Grid().ColWidth(0) + 1 + Viewer.Grid().ColWidth(1),
                      Viewer.Grid().width());
        } else {
            EXPECT_EQ(Viewer.CellText(0, 1), "stamped");
            EXPECT_EQ(Viewer.Grid().ColWidth(0), Viewer.Grid().width());
        }
    }
    // With a single column there is no column 1, and reading from it throws.
    EXPECT_THROW(Viewer.CellText(1, 1), Exception);
}

TEST(LogViewerColours, EveryLevelHasItsBrightAndDarkColour) {
    struct RCase {
        TLogVerbLvl Level;
        QRgb Bright, Dark;
    };
    // Debug, warnings and errors use the same colour on both backgrounds; the other levels change
    // colour.
    for (const RCase& c : {RCase{lvDebug, qRgb(144, 144, 144), qRgb(144, 144, 144)},
                           RCase{lvVerbose, qRgb(128, 128, 128), qRgb(176, 176, 176)},
                           RCase{lvHints, qRgb(112, 112, 112), qRgb(192, 192, 192)},
                           RCase{lvInfos, qRgb(0, 0, 0), qRgb(255, 255, 255)},
                           RCase{lvImportant, qRgb(204, 153, 0), qRgb(255, 204, 153)},
                           RCase{lvWarnings, qRgb(255, 120, 0), qRgb(255, 120, 0)},
                           RCase{lvErrors, qRgb(255, 0, 0), qRgb(255, 0, 0)}}) {
        EXPECT_EQ(Verbosity2Color(c.Level, false).rgb(), c.Bright) << int(c.Level);
        EXPECT_EQ(Verbosity2Color(c.Level, true).rgb(), c.Dark) << int(c.Level);
    }
    try {
        // An invalid level value raises an exception whose message names the function.
        Verbosity2Color(static_cast<TLogVerbLvl>(7), false);
        FAIL() << "an invalid level has no colour";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Verbosity2Color: Invalid log verbosity level");
    }
}

TEST_F(ViewerFixture, RowsAreDrawnInTheirLevelColourForTheBackground) {
    Log.AddError(u"error error error");
    Log.AddInfo(u"information");
    AddStamped(Log, u"damaged level", static_cast<TLogVerbLvl>(9), CurrentLocalDateTime());
    const QPoint origin = Viewer.Grid().geometry().topLeft();
    // Cell rectangles are relative to the grid, so they are shifted by the grid's position to map
    // into the rendered viewer image.
    const auto rowArea = [&](int Row) { return Viewer.Grid().CellRect(0, Row).translated(origin); };

    QPalette bright = Viewer.palette();
    bright.setColor(QPalette::Base, Qt::white);
    Viewer.setPalette(bright);
    // A white Base counts as a bright background: the error row is drawn red and the info row
    // black.
    ASSERT_FALSE(Viewer.DarkBackground());
    QImage image = Render(Viewer);
    EXPECT_TRUE(AreaHasColour(image, rowArea(1), QColor(255, 0, 0)));
    EXPECT_FALSE(AreaHasColour(image, rowArea(1), QColor(0, 0, 0)));
    EXPECT_TRUE(AreaHasColour(image, rowArea(2), QColor(0, 0, 0)));
    EXPECT_FALSE(AreaHasColour(image, rowArea(2), QColor(255, 0, 0)));
    // A level no writer gives is drawn like an error rather than breaking the paint.
    EXPECT_TRUE(AreaHasColour(image, rowArea(3), QColor(255, 0, 0)));

    QPalette dark = bright;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    Viewer.setPalette(dark);
    // A dark Base switches the info row to white.
    ASSERT_TRUE(Viewer.DarkBackground());
    image = Render(Viewer);
    EXPECT_TRUE(AreaHasColour(image, rowArea(2), QColor(255, 255, 255)));
    EXPECT_FALSE(AreaHasColour(image, rowArea(2), QColor(0, 0, 0)));
}

TEST_F(ViewerFixture, ExternalLogsReplaceTheViewersOwnAndNilIsRefused) {
    TLogViewer standalone;
    TRamLog* own = standalone.RamLog();
    ASSERT_NE(own, nullptr);
    own->AddInfo(u"own line");
    EXPECT_EQ(standalone.Count(), 1);
    // Handing the viewer its own log keeps it alive.
    standalone.AssignExternalRamLog(own);
    EXPECT_EQ(standalone.CellText(0, 1), "own line");
    try {
        // The refused nil leaves the current log in place, as the check below confirms.
        standalone.AssignExternalRamLog(nullptr);
        FAIL() << "a missing log is refused";
    } catch (const EArgumentException& e) {
        EXPECT_EQ(e.Message(), u"AssignExternalRamLog: ExternalLog parameter cannot be nil");
    }
    EXPECT_EQ(standalone.RamLog(), own);

    TRamLog other(false, nullptr, false);
    other.AddInfo(u"from the other log");
    standalone.AssignExternalRamLog(&other);
    // Assigning a log registers the viewer as its observer, and the viewer then shows that log's
    // lines.
    EXPECT_EQ(other.LogObserver(), &standalone);
    EXPECT_EQ(standalone.CellText(0, 1), "from the other log");
    other.UnregisterLogObserver();
}

// With ShowOnError set, a warning shows the viewer's hidden top-level window and an error restores
// it from minimised.
TEST(LogViewerPopUp, WarningsBringTheViewersWindowBack) {
    QWidget form;
    auto* viewer = new TLogViewer(&form);
    viewer->RamLog()->ShowOnError = true;
    viewer->RamLog()->AddWarn(u"hidden window");
    EXPECT_TRUE(form.isVisible());

    form.showMinimized();
    viewer->RamLog()->AddError(u"minimised window");
    EXPECT_FALSE(form.isMinimized());
    EXPECT_TRUE(form.isVisible());

    // A viewer in no window of its own has nothing to show.
    TLogViewer alone;
    alone.PopUpWindow();
    EXPECT_FALSE(alone.isVisible());
}

} // namespace
