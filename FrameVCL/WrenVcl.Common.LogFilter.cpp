/*
 * Builds the verbosity panel, a label beside a horizontal slider, and keeps it coupled to a
 * TLogViewer. Moving the slider pushes the level into the viewer and repopulates it. SetLog pulls
 * the viewer's level into the slider and registers the filter, so the viewer can push later level
 * changes back. FLoading, cleared at the end of construction, keeps the change handler from acting
 * while the panel is built.
 */
#include "WrenVcl.Common.LogFilter.h"

#include "WrenVcl.Common.Dialogs.h"
#include "WrenVcl.Common.LogViewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

namespace WrenVcl {

using namespace WrenCore;

namespace {

constexpr int FilterWidth = 260;
constexpr int FilterHeight = 27;
constexpr int TrackBarWidth = 120;
constexpr int FilterMargin = 3;

} // namespace

TLogVerbFilter::TLogVerbFilter(QWidget* AOwner)
    : QFrame(AOwner), FVerboLabel(new QLabel(this)), FTrackBar(new QSlider(Qt::Horizontal, this)) {
    setFrameShape(QFrame::NoFrame);
    resize(FilterWidth, FilterHeight);

    FVerboLabel->setAlignment(Qt::AlignCenter);
    FVerboLabel->setToolTip(QStringLiteral("Log verbosity\n(Hide all messages below this level.)"));

    FTrackBar->setObjectName(QStringLiteral("VerbosityTrackbar"));
    // FShowDebugMsg is still false here, so the range starts at lvVerbose until SetShowDebugMsg
    // lowers it.
    FTrackBar->setRange(FShowDebugMsg ? lvDebug : lvVerbose, lvErrors);
    FTrackBar->setValue(lvInfos);
    FTrackBar->setSingleStep(1);
    // A page step of 1 makes a click beside the handle move one level, as the arrow keys do.
    FTrackBar->setPageStep(1);
    FTrackBar->setTickPosition(QSlider::TicksBelow);
    FTrackBar->setTickInterval(1);
    FTrackBar->setToolTip(QStringLiteral("Hide all messages below this level"));
    FTrackBar->setFixedWidth(TrackBarWidth);
    ShowLevelInLabel();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(FilterMargin, 0, FilterMargin, 0);
    layout->setSpacing(FilterMargin);
    layout->addWidget(FVerboLabel, 1);
    layout->addWidget(FTrackBar, 0);

    // Connected after the initial value is set, so building the panel sends no change to a viewer.
    connect(FTrackBar, &QSlider::valueChanged, this, &TLogVerbFilter::TrackBarChange);
    FLoading = false;
}

QSize TLogVerbFilter::sizeHint() const {
    return QSize(FilterWidth, FilterHeight);
}

void TLogVerbFilter::ShowLevelInLabel() {
    FVerboLabel->setText(QStringLiteral("Verbosity: ") +
                         QString::fromStdU16String(Verbosity2String(Verbosity())));
}

TLogVerbLvl TLogVerbFilter::Verbosity() const {
    return static_cast<TLogVerbLvl>(FTrackBar->value());
}

void TLogVerbFilter::SetVerbosity(TLogVerbLvl Value) {
    FTrackBar->setValue(Value);
}

void TLogVerbFilter::SetShowDebugMsg(bool Value) {
    FShowDebugMsg = Value;
    // Raising the minimum above the current position makes QSlider move the position up, which
    // emits valueChanged and so reaches TrackBarChange.
    FTrackBar->setMinimum(Value ? lvDebug : lvVerbose);
}

void TLogVerbFilter::SetLog(TLogViewer* Value) {
    FLog = Value;
    if (!FLog)
        return;
    // If the position changes, valueChanged runs TrackBarChange, which hands the same level back
    // to the viewer (a no-op there) and repopulates it.
    FTrackBar->setValue(FLog->Verbosity());
    // The label follows even when the position did not move and no change was signalled.
    ShowLevelInLabel();
    FLog->RegisterVerbFilter(this);
}

void TLogVerbFilter::TrackBarChange() {
    if (FLoading)
        return;
    if (!FLog) {
        ShowErrorBox(u"No log assigned!");
        return;
    }
    // The viewer moves the track bar back only when the levels differ, so this call does not loop.
    FLog->SetVerbosity(Verbosity());
    ShowLevelInLabel();
    FLog->Populate();
}

} // namespace WrenVcl
