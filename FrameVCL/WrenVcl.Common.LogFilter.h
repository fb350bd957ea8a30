// TLogVerbFilter: the small panel with which the user chooses a log viewer's verbosity, a label
// naming the level and a track bar from Verbose (or Debug) to Errors. It and its viewer stay in
// step: moving the track bar sets the viewer's verbosity, and setting the viewer's verbosity
// moves the track bar.
#pragma once

#include "WrenCore.LogTypes.h"

#include <QFrame>
#include <QPointer>

class QLabel;
class QSlider;

namespace WrenVcl {

class TLogViewer;

class TLogVerbFilter : public QFrame {
    Q_OBJECT

public:
    explicit TLogVerbFilter(QWidget* AOwner = nullptr);

    // Binds the filter to a viewer (or to none): the track bar and the label take the viewer's
    // verbosity, and the viewer keeps the filter in step from then on.
    TLogViewer* Log() const { return FLog; }
    void SetLog(TLogViewer* Value);
    // The track bar's position as a level; writing moves the track bar.
    WrenCore::TLogVerbLvl Verbosity() const;
    void SetVerbosity(WrenCore::TLogVerbLvl Value);
    // Whether the track bar reaches down to lvDebug.
    bool ShowDebugMsg() const { return FShowDebugMsg; }
    void SetShowDebugMsg(bool Value);
    QSlider* TrackBar() const { return FTrackBar; }
    QLabel* VerboLabel() const { return FVerboLabel; }

    QSize sizeHint() const override;

    // The track bar moved: the viewer filters at the new level. Without a bound viewer an error
    // box says "No log assigned!".
    void TrackBarChange();

private:
    void ShowLevelInLabel();

    QPointer<TLogViewer> FLog;
    QLabel* FVerboLabel;
    QSlider* FTrackBar;
    bool FShowDebugMsg = false;
    bool FLoading =
        true; // set while the filter builds itself: its track bar moves are not the user's
};

} // namespace WrenVcl
