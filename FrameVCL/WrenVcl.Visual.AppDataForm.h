// TWrenForm: the base of every window of the program. It gives a form a fixed life:
//
//   1. created: Saved is false;
//   2. configured by the application object: AutoState set, LoadForm unless asNone;
//   3. shown;
//   4. post-initialized: FormPostInitialize has run; for the main form from the late-
//      initialization event (PostInitializeEvent, posted by the application object after showing
//      it), which also ends the application's Initializing phase and asks the translator for
//      the form's texts;
//   5. released, once it succeeds: FormPreRelease, then SaveForm for asPosOnly and asFull. The
//      first of three triggers runs it: the close query, a close whose action is caFree, and the
//      destroy notification. A release that raised an error counts as not done, and the next
//      trigger runs it again. While the application is still initializing nothing is released.
//   6. destroyed.
//
// Qt mapping: closing the window (close(), the title bar) runs CloseQuery and DoClose; the close
// action starts as caFree for a form with Qt::WA_DeleteOnClose, else caHide. The destroy
// notification (DoDestroy) runs when the form is deleted through deleteLater (as Qt does for
// WA_DeleteOnClose) or FreeForm. A plain `delete` still releases the form, but C++ has then
// already destroyed the descendant's part, so only the base's steps run: free forms with
// FreeForm or deleteLater.
//
// Errors raised by the steps reach the caller of CloseQuery, DoClose and DoDestroy; inside Qt's
// event handling they go to the top-level error handler (ApplicationHandleException).
//
// Dropping files: a form that calls setAcceptDrops(true) receives local files dropped on it, or
// on any of its controls (those present when it is shown), as WMDropFiles (the base shows each
// path in the caption in turn, so the last one stays). Drops without local files stay the
// controls' own, so text is still dragged into a memo as text.
#pragma once

#include "WrenCore.AppData.h"
#include "WrenVcl.Common.IniFile.h"

#include <QEvent>
#include <QMainWindow>

#include <string>
#include <vector>

namespace WrenVcl {

using WrenCore::asFull;
using WrenCore::asNone;
using WrenCore::asPosOnly;
using WrenCore::asUndefined;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TWrenForm : public QMainWindow {
    Q_OBJECT
    // Read by the control-state INI, which refuses to place forms that are not poDesigned.
    Q_PROPERTY(int Position READ PositionNumber)

public:
    // The late-initialization message, 33513, as a Qt event type; no parameters.
    static constexpr int WM_POSTINITIALIZE = 0x82E9;
    static constexpr QEvent::Type PostInitializeEvent = static_cast<QEvent::Type>(0x82E9);

    // The form as the application object creates it: AutoState asUndefined until it sets it.
    explicit TWrenForm(QWidget* AOwner = nullptr);
    // The form for direct use, with its AutoState.
    TWrenForm(QWidget* AOwner, TAutoState AutoSaveForm);
    ~TWrenForm() override;

    TAutoState AutoState() const { return FAutoSaveForm; }
    void SetAutoState(TAutoState Value) { FAutoSaveForm = Value; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    // Whether tool tips show over this form (on by default).
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    // The release step has run.
    bool Released() const { return Saved; }

    // Empty here; descendants do their start-up work.
    virtual void FormPostInitialize();
    // Empty here; descendants save their data and free resources.
    virtual void FormPreRelease();
    // Restores the form from the INI file (TIniFileVCL) and keeps it on the desktop; an INI
    // failure is logged as "Cannot load INI file: " + the file name.
    virtual void LoadForm();
    // Writes the form to the INI file; an INI failure is logged as "Cannot save INI file: " +
    // the file name. Radio buttons with "TabStop" set but not checked are logged as warnings.
    virtual void SaveForm();
    // The main form's caption becomes AppName + " " + the version text (" v1.2.3"), followed by
    // " - " + Caption when Caption is not empty. Nothing without a main form.
    void MainFormCaption(const std::u16string& Caption);

    // The release step, then the form's close-query handler, which decides.
    bool CloseQuery();
    // The form's close handler; then, when the action is caFree, the release step.
    void DoClose(TCloseAction& Action);
    // Once: the release step, then the form's destroy handler (which runs even when the release
    // step fails; the error is raised afterwards).
    void DoDestroy();

    // Posts the late-initialization event to Form.
    static void PostInitialize(QObject* Form);
    // Runs the destroy notification of a TWrenForm, then deletes Form (also when it fails).
    static void FreeForm(QWidget* Form);

protected:
    // Handlers of the form, empty here.
    virtual void FormCloseQuery(bool& CanClose);
    virtual void FormClose(TCloseAction& Action);
    virtual void FormDestroy();
    // Local files dropped on the form, in order, as full paths.
    virtual void WMDropFiles(const std::vector<std::u16string>& Files);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // The release step has run; it never runs again.
    bool Saved = false;
    // The destroy notification has begun: the release running now is the last chance.
    bool DestroyNotified() const { return FDestroyNotified; }

private:
    int PositionNumber() const { return FPosition; }
    void ReleaseStep();
    void PostInitializeHandler();
    void ReportTabStopRadioButtons();
    // Makes the form see the drag events of its controls first.
    void CatchFileDropsOfControls();
    // A drag of local files over a control of this form is the form's: true when taken.
    bool TakeFileDropOfControl(QObject* watched, QEvent* event);

    TAutoState FAutoSaveForm = asUndefined;
    TPosition FPosition = poDesigned;
    bool FShowHint = true;
    bool FDestroyNotified = false;
};

} // namespace WrenVcl
