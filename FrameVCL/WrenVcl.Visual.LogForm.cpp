/*
 * Builds the log window: a vertical splitter with the log viewer above and the selected line in
 * full below, and a bottom bar of check boxes, a verbosity filter and a Clear button. The viewer
 * and the filter are created only in FormPostInitialize, so the handlers that use the viewer check
 * Log first. Settings are loaded at post-initialization when the application data exists, and
 * saved in the destroy handler. Closing only hides the window, and ShowLog brings it back.
 */
#include "WrenVcl.Visual.LogForm.h"

#include "WrenCore.AppData.h"
#include "WrenCore.Errors.h"
#include "WrenCore.INIFile.h"
#include "WrenCore.LogRam.h"
#include "WrenVcl.Common.CenterControl.h"
#include "WrenVcl.Common.LogFilter.h"
#include "WrenVcl.Common.LogViewer.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace WrenVcl {

using WrenCore::AppDataCore;
using WrenCore::TAppDataCore;

namespace {

constexpr const char* UnitName = "WrenVcl.Visual.LogForm";

// A named check box with its caption, starting state and optional tool tip; the caller adds it to
// a layout.
QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* caption, int width,
                        bool checked, const char* hint = nullptr) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromUtf8(name));
    // The designed width, or more where the toolkit's font needs it.
    box->setMinimumSize(width, 25);
    box->setChecked(checked);
    if (hint)
        box->setToolTip(QString::fromUtf8(hint));
    return box;
}

// Adds a named action with an optional tool tip to menu, which owns it.
QAction* MakeMenuItem(QMenu* menu, const char* name, const char* caption,
                      const char* hint = nullptr) {
    auto* item = menu->addAction(QString::fromUtf8(caption));
    item->setObjectName(QString::fromUtf8(name));
    if (hint)
        item->setToolTip(QString::fromUtf8(hint));
    return item;
}

} // namespace

// Builds only the fixed parts, leaving the viewer for FormPostInitialize. The check boxes get
// their starting states before their signals are connected, so those states run no handler.
TfrmRamLog::TfrmRamLog(QWidget* AOwner) : TWrenForm(AOwner) {
    setObjectName(QStringLiteral("frmRamLog"));
    setWindowTitle(QStringLiteral("Log"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowOpacity(251 / 255.0);
    move(549, 450);
    resize(643, 507);

    auto* client = new QWidget(this);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    setCentralWidget(client);

    // Container (pane 0) receives the viewer later; mmoLogLine (pane 1) shows the selected line.
    splLog = new QSplitter(Qt::Vertical, client);
    splLog->setObjectName(QStringLiteral("splLog"));
    splLog->setChildrenCollapsible(false);
    clientLayout->addWidget(splLog, 1);
    Container = new QWidget(splLog);
    Container->setObjectName(QStringLiteral("Container"));
    auto* containerLayout = new QVBoxLayout(Container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    mmoLogLine = new QPlainTextEdit(splLog);
    mmoLogLine->setObjectName(QStringLiteral("mmoLogLine"));
    mmoLogLine->setReadOnly(true);
    mmoLogLine->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mmoLogLine->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mmoLogLine->setPlaceholderText(QStringLiteral("The selected line in full"));
    // On resize the extra height goes to the log pane and the line pane keeps its size; 400 and 70
    // only set the starting split.
    splLog->setStretchFactor(0, 1);
    splLog->setStretchFactor(1, 0);
    splLog->setSizes({400, 70});

    pnlBottom = new QWidget(client);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(31);
    auto* bar = new QHBoxLayout(pnlBottom);
    bar->setContentsMargins(3, 0, 0, 0);
    bar->setSpacing(6);
    clientLayout->addWidget(pnlBottom);

    chkShowDate = MakeCheckBox(pnlBottom, "chkShowDate", "Show date", 94, false);
    chkShowTime = MakeCheckBox(pnlBottom, "chkShowTime", "Show time", 95, false);
    chkLogOnError =
        MakeCheckBox(pnlBottom, "chkLogOnError", "Show log on error", 138, true,
                     "Show this Log window when it displays error or warning messages.");
    chkScrollDown =
        MakeCheckBox(pnlBottom, "chkScrollDown", "Scroll down", 109, true,
                     "This will take a tiny bit more CPU if you have lots of messages.");
    for (QCheckBox* box : {chkShowDate, chkShowTime, chkLogOnError, chkScrollDown})
        bar->addWidget(box);
    // The stretch pushes the Clear button, and the filter inserted before it later, to the right
    // end of the bar.
    bar->addStretch(1);
    btnClear = new QPushButton(QStringLiteral("Clear"), pnlBottom);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setToolTip(QStringLiteral("Clear log"));
    btnClear->setFixedSize(68, 29);
    bar->addWidget(btnClear);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    mnuCopy = MakeMenuItem(PopupMenu, "mnuCopy", "Copy line");
    mnuCopyFiltered = MakeMenuItem(PopupMenu, "mnuCopyFiltered", "Copy all (filtered)");
    mnuCopyAll = MakeMenuItem(PopupMenu, "mnuCopyAll", "Copy all (unfiltered)",
                              "Returns all lines, even if a filter is applied.");

    // Each connection has this form as its context, so it ends when the form is deleted.
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(chkLogOnError, &QCheckBox::toggled, this, [this] { chkLogOnErrorClick(); });
    connect(chkScrollDown, &QCheckBox::toggled, this, [this] { chkScrollDownClick(); });
    connect(chkShowDate, &QCheckBox::toggled, this, [this] { chkShowDateClick(); });
    connect(chkShowTime, &QCheckBox::toggled, this, [this] { chkShowTimeClick(); });
    connect(mnuCopy, &QAction::triggered, this, [this] { mnuCopyClick(); });
    connect(mnuCopyFiltered, &QAction::triggered, this, [this] { mnuCopyFilteredClick(); });
    connect(mnuCopyAll, &QAction::triggered, this, [this] { mnuCopyAllClick(); });
}

TfrmRamLog::~TfrmRamLog() {
    // A window deleted without its destroy notification must still leave the log's observer.
    DetachFromLog();
}

// Order matters: the viewer must exist before the filter is tied to it and before LoadSettings
// writes to it. The check boxes are set last, from the values just loaded.
void TfrmRamLog::FormPostInitialize() {
    TWrenForm::FormPostInitialize();

    Log = new TLogViewer(this);
    Container->layout()->addWidget(Log);
    Log->setContextMenuPolicy(Qt::CustomContextMenu);
    // Only a different line is set, so the memo is not reset while the same line stays selected.
    connect(Log, &TLogViewer::SelectedLineChanged, this, [this] {
        const QString text = Log->SelectedLineText();
        if (mmoLogLine->toPlainText() != text)
            mmoLogLine->setPlainText(text);
    });
    // The CustomContextMenu policy turns the viewer's right click into this signal; at is in
    // viewer coordinates, hence mapToGlobal.
    connect(Log, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(Log->mapToGlobal(at)); });

    LogFilter = new TLogVerbFilter(pnlBottom);
    auto* bar = static_cast<QHBoxLayout*>(pnlBottom->layout());
    // Inserted at the Clear button's index, so the filter sits between the stretch and the button.
    bar->insertWidget(bar->indexOf(btnClear), LogFilter);
    LogFilter->SetLog(Log);

    // Without the application data, the viewer keeps its own defaults.
    if (AppDataCore)
        LoadSettings();

    chkLogOnError->setChecked(ApplicationLog()->ShowOnError);
    chkScrollDown->setChecked(Log->AutoScroll());
}

// The application's RAM log when there is one, else the viewer's own, else null.
WrenCore::TRamLog* TfrmRamLog::ApplicationLog() const {
    if (AppDataCore && AppDataCore->RamLog)
        return AppDataCore->RamLog.get();
    return Log ? Log->RamLog() : nullptr;
}

// Each switch defaults to true for a missing key, and verbosity to lvHints, with lvDebug and
// lvErrors as the bounds. Setting the date and time boxes runs their handlers, which write the
// same values back to the viewer.
void TfrmRamLog::LoadSettings() {
    WrenCore::TIniFileEx ini(SettingsSection, TAppDataCore::IniFile());
    if (WrenCore::TRamLog* log = ApplicationLog())
        log->ShowOnError = ini.Read(u"ShowOnError", true);
    Log->SetShowTime(ini.Read(u"ShowTime", true));
    Log->SetShowDate(ini.Read(u"ShowDate", true));
    Log->SetAutoScroll(ini.Read(u"AutoScroll", true));
    const int verbosity = ini.Read(u"Verbosity", int(WrenCore::lvHints), int(WrenCore::lvDebug),
                                   int(WrenCore::lvErrors));
    Log->SetVerbosity(static_cast<WrenCore::TLogVerbLvl>(verbosity));
    chkShowDate->setChecked(Log->ShowDate());
    chkShowTime->setChecked(Log->ShowTime());
}

// Writes the keys LoadSettings reads, in the same section; without a RAM log, ShowOnError is
// stored as true.
void TfrmRamLog::SaveSettings() {
    WrenCore::TIniFileEx ini(SettingsSection, TAppDataCore::IniFile());
    const WrenCore::TRamLog* log = ApplicationLog();
    ini.Write(u"ShowOnError", log ? log->ShowOnError.load() : true);
    ini.Write(u"ShowTime", Log->ShowTime());
    ini.Write(u"ShowDate", Log->ShowDate());
    ini.Write(u"AutoScroll", Log->AutoScroll());
    ini.Write(u"Verbosity", int(Log->Verbosity()));
}

// Unregisters only while the log's observer is still this viewer, so a viewer registered since
// keeps its place.
void TfrmRamLog::DetachFromLog() {
    if (!Log)
        return;
    if (WrenCore::TRamLog* log = Log->RamLog(); log && log->LogObserver() == Log)
        log->UnregisterLogObserver();
}

// Every close only hides the window; with caHide, DoClose does not run the release step, and the
// form stays for ShowLog.
void TfrmRamLog::FormClose(TCloseAction& Action) {
    Action = caHide;
}

// The window must be top-level here. The viewer is detached before saving, and settings are saved
// only when both the application data and the viewer exist.
void TfrmRamLog::FormDestroy() {
    WREN_ASSERT(parent() == nullptr, UnitName, u"Assertion failure");
    DetachFromLog();
    if (AppDataCore && Log)
        SaveSettings();
}

// Brings the window back from hidden or minimized and gives it the focus. FitFormToScreen runs
// only on a hidden window, so an open one keeps its place and size.
void TfrmRamLog::ShowLog() {
    // Asked for by the user, it takes the keyboard (a pop-up on an error does not).
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (isHidden()) {
        FitFormToScreen(this);
        show();
    }
    // Clears only the minimized flag, so a maximized window stays maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    if (Log)
        Log->SelectNewestLine();
}

void TfrmRamLog::btnClearClick() {
    if (Log)
        Log->Clear();
}

// Works on the application's log rather than the viewer, so it needs no Log check.
void TfrmRamLog::chkLogOnErrorClick() {
    if (WrenCore::TRamLog* log = ApplicationLog())
        log->ShowOnError = chkLogOnError->isChecked();
}

void TfrmRamLog::chkScrollDownClick() {
    if (Log)
        Log->SetAutoScroll(chkScrollDown->isChecked());
}

void TfrmRamLog::chkShowDateClick() {
    if (Log)
        Log->SetShowDate(chkShowDate->isChecked());
}

void TfrmRamLog::chkShowTimeClick() {
    if (Log)
        Log->SetShowTime(chkShowTime->isChecked());
}

void TfrmRamLog::mnuCopyClick() {
    if (Log)
        Log->CopyCurLine();
}

void TfrmRamLog::mnuCopyFilteredClick() {
    if (Log)
        Log->CopyVisible();
}

void TfrmRamLog::mnuCopyAllClick() {
    if (Log)
        Log->CopyAll();
}

} // namespace WrenVcl
