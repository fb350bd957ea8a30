// The verbosity filter control and its viewer kept in step.
#include "LogViewerTestSupport.h"

#include "WrenVcl.Common.LogFilter.h"

#include "Platform.MessageBoxFake.h"

#include <QLabel>
#include <QSlider>
#include <QTest>

using namespace WrenCore;
using namespace WrenVcl;
using namespace LogViewerTest;

namespace {

// The filter sits on the same host as the viewer. The log gets one message at each of four levels,
// which the tests count and show.
class FilterFixture : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        Filter.setGeometry(0, 100, 260, 27);
        Log.AddVerb(u"verbose");
        Log.AddInfo(u"info");
        Log.AddWarn(u"warning");
        Log.AddError(u"error");
    }

    // It is allocated with new and given Host, so a test can also delete it before the fixture
    // ends.
    TLogVerbFilter& Filter = *new TLogVerbFilter(&Host);
};

TEST_F(FilterFixture, MovingTheTrackBarFiltersTheViewerAndNamesTheLevel) {
    Filter.SetLog(&Viewer);
    // SetLog takes the viewer's level, lvVerbose, as the track bar's value.
    EXPECT_EQ(Filter.TrackBar()->value(), lvVerbose);
    EXPECT_EQ(Filter.VerboLabel()->text(), "Verbosity: Verbose");

    int announced = 0;
    Viewer.OnVerbChanged = [&](QObject*) { ++announced; };
    Filter.TrackBar()->setFocus();
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(Filter.TrackBar(), Qt::Key_Right);
    // Four Right presses from lvVerbose reach 5, which is lvWarnings. Each step changes the viewer
    // and is announced once, giving four announcements.
    EXPECT_EQ(Filter.TrackBar()->value(), 5);
    EXPECT_EQ(Filter.VerboLabel()->text(), "Verbosity: Warnings");
    EXPECT_EQ(Viewer.Verbosity(), lvWarnings);
    EXPECT_EQ(announced, 4);
    EXPECT_EQ(ShownColumn(), (std::vector<QString>{"warning", "error", ""}));
}

TEST_F(FilterFixture, SettingTheViewersVerbosityMovesTheTrackBar) {
    Filter.SetLog(&Viewer);
    int announced = 0;
    Viewer.OnVerbChanged = [&](QObject*) { ++announced; };
    // The binding works both ways: the viewer's new level moves the filter and its label.
    Viewer.SetVerbosity(lvErrors);
    EXPECT_EQ(Filter.Verbosity(), lvErrors);
    EXPECT_EQ(Filter.VerboLabel()->text(), "Verbosity: Errors");
    EXPECT_EQ(announced, 1);
    // At lvErrors only the error message passes, so the count is 1.
    EXPECT_EQ(Viewer.Count(), 1);
}

TEST_F(FilterFixture, BindingTakesTheViewersLevelNotTheDefault) {
    // Before SetLog the label shows the filter's own default, Info.
    EXPECT_EQ(Filter.VerboLabel()->text(), "Verbosity: Info");
    EXPECT_EQ(Filter.TrackBar()->objectName(), "VerbosityTrackbar");
    EXPECT_EQ(Filter.TrackBar()->maximum(), lvErrors);
    Viewer.SetVerbosity(lvHints);
    Filter.SetLog(&Viewer);
    EXPECT_EQ(Filter.Verbosity(), lvHints);
    EXPECT_EQ(Filter.VerboLabel()->text(), "Verbosity: Hints");
    EXPECT_EQ(Viewer.VerbFilter(), &Filter);
    EXPECT_EQ(Viewer.Verbosity(), lvHints);
}

TEST_F(FilterFixture, DebugLevelIsReachableOnlyWithShowDebugMsg) {
    Filter.SetLog(&Viewer);
    EXPECT_EQ(Filter.TrackBar()->minimum(), lvVerbose);
    // Without ShowDebugMsg the track bar's minimum is lvVerbose, so asking for lvDebug leaves the
    // viewer at lvVerbose.
    Filter.SetVerbosity(lvDebug);
    EXPECT_EQ(Viewer.Verbosity(), lvVerbose);

    Filter.SetShowDebugMsg(true);
    EXPECT_EQ(Filter.TrackBar()->minimum(), lvDebug);
    Filter.SetVerbosity(lvDebug);
    EXPECT_EQ(Viewer.Verbosity(), lvDebug);
    Log.AddDebug(u"debug");
    EXPECT_EQ(ShownColumn().back(), "debug");
}

TEST_F(FilterFixture, AnUnboundTrackBarComplainsAndChangesNothing) {
    WrenPlatform::TFakeMessageBoxService boxes;
    // The fake message box service replaces the real one for this scope, so the complaint is
    // recorded and not shown.
    WrenPlatform::TScopedService<WrenPlatform::IMessageBoxService> guard{
        WrenPlatform::MessageBoxService(), boxes};
    Filter.SetVerbosity(lvErrors);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"No log assigned!");
    EXPECT_EQ(Viewer.Verbosity(), lvVerbose);
}

TEST_F(FilterFixture, AFilterDestroyedFirstIsForgottenByItsViewer) {
    Filter.SetLog(&Viewer);
    // Deleting the filter first makes the viewer drop its pointer. Setting the level afterwards
    // still filters the rows.
    delete &Filter;
    EXPECT_EQ(Viewer.VerbFilter(), nullptr);
    Viewer.SetVerbosity(lvErrors);
    EXPECT_EQ(Viewer.Count(), 1);
}

} // namespace
