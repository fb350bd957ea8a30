// The hints of one window: pop-up hints (tool tips) that can be switched off and disappear after
// a set time, and the current hint, which follows the mouse pointer from control to control so
// that the window can show it in its status line.
//
// A control's hint is its tool tip; a control without one shows the hint of the nearest control
// around it that has one. A hint may hold a short and a long part separated by "|": the pop-up
// shows the short part, the status line the long part. Line breaks of any kind (CR LF, CR, LF)
// show as line breaks in the pop-up.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QHelpEvent;
class QWidget;

namespace Snipcase {

class THintSystem : public QObject {
    Q_OBJECT

public:
    // Watches the controls of Window (and its menus).
    explicit THintSystem(QWidget* Window);
    ~THintSystem() override;

    // Whether pop-up hints show.
    bool ShowHints() const { return FShowHints; }
    void SetShowHints(bool Value) { FShowHints = Value; }
    // Milliseconds a pop-up stays; 0 or less: as the platform decides.
    int HideTimeout() const { return FHideTimeout; }
    void SetHideTimeout(int Value) { FHideTimeout = Value; }
    // Background of the pop-ups, for the whole application.
    static void SetHintColor(QColor Color);
    // Milliseconds the pointer rests on a control before its pop-up shows, for the whole
    // application.
    static void SetHintPause(int Milliseconds);

    // The hint of the control under the pointer (empty: none).
    const QString& Hint() const { return FHint; }
    // Runs after every change of Hint.
    std::function<void(const QString& Hint)> OnHint;

    // The hint of Control: its tool tip, or that of the nearest control around it.
    QString HintOf(const QWidget* Control) const;
    // The part after the first "|", or the whole hint.
    static QString LongHint(const QString& Hint);
    // The part before the first "|", or the whole hint.
    static QString ShortHint(const QString& Hint);

    // Makes Hint the current hint (as the pointer moving onto a control does).
    void SetHint(const QString& Hint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsInWindow(const QObject* Object) const;
    bool ShowToolTip(QWidget* Control, const QHelpEvent* Help);

    QPointer<QWidget> FWindow;
    QString FHint;
    bool FShowHints = true;
    int FHideTimeout = 0;
};

} // namespace Snipcase
