// TfrmRamLog: the window of the application log. A log viewer fills it; a bottom bar holds four
// options, the verbosity filter and a Clear button; the viewer's context menu copies lines.
//
// The application object creates it once, hidden and without an owner, and hands its viewer the
// application log; from then on the viewer follows the log and pops the window up on warnings
// and errors while "Show log on error" is checked. Closing only hides it. Its options live in
// the section "Log Settings" of the application INI file: read by FormPostInitialize, written
// when the window is destroyed (free it with TWrenForm::FreeForm, as the application object does).
#pragma once

#include "WrenVcl.Visual.AppDataForm.h"

class QAction;
class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QWidget;

namespace WrenCore {
class TRamLog;
}

namespace WrenVcl {

class TLogViewer;
class TLogVerbFilter;

class TfrmRamLog : public TWrenForm {
    Q_OBJECT

public:
    static constexpr const char16_t* SettingsSection = u"Log Settings";

    explicit TfrmRamLog(QWidget* AOwner = nullptr);
    ~TfrmRamLog() override;

    // Builds the viewer and the filter, then reads "Log Settings".
    void FormPostInitialize() override;
    // Shows the window on the screen, in front and active, with the newest line selected: what
    // the user asks for from the main window.
    void ShowLog();

    // Created by FormPostInitialize; owned by the window.
    TLogViewer* Log = nullptr;
    TLogVerbFilter* LogFilter = nullptr;

    QSplitter* splLog;
    QWidget* Container;
    // The whole of the selected line, wrapped: a message longer than the grid's row is read here.
    QPlainTextEdit* mmoLogLine;
    QWidget* pnlBottom;
    QCheckBox* chkShowDate;
    QCheckBox* chkShowTime;
    QCheckBox* chkLogOnError;
    QCheckBox* chkScrollDown;
    QPushButton* btnClear;
    QMenu* PopupMenu;
    QAction* mnuCopy;
    QAction* mnuCopyFiltered;
    QAction* mnuCopyAll;

    void btnClearClick();
    void chkLogOnErrorClick();
    void chkScrollDownClick();
    void chkShowDateClick();
    void chkShowTimeClick();
    void mnuCopyClick();
    void mnuCopyFilteredClick();
    void mnuCopyAllClick();

protected:
    void FormClose(TCloseAction& Action) override;
    void FormDestroy() override;

private:
    // The log the window's options act on: the application's, else the viewer's own.
    WrenCore::TRamLog* ApplicationLog() const;
    void LoadSettings();
    void SaveSettings();
    void DetachFromLog();
};

} // namespace WrenVcl
