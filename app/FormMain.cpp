// The main window: start-up and shut-down, window-level options (opacity, hints, tray), file
// dropping and the menu commands.
#include "FormMain.h"
#include "QtText.h"

#include "CategoriesList.h"
#include "CategoryButton.h"
#include "CoolTrayIcon.h"
#include "DesktopShortcut.h"
#include "EventGuard.h"
#include "FileKind.h"
#include "HintSystem.h"
#include "InternetLabel.h"
#include "KeptFiles.h"
#include "Platform.HotKey.h"
#include "ProductAddresses.h"
#include "RecallPopup.h"
#include "RecoveryFile.h"
#include "UKITScan.h"
#include "WrenCore.AppData.h"
#include "WrenCore.AppLog.h"
#include "WrenCore.Errors.h"
#include "WrenCore.FirstError.h"
#include "WrenCore.IO.h"
#include "WrenCore.PrivateFile.h"
#include "WrenCore.SafeFile.h"
#include "WrenCore.TextFile.h"
#include "WrenVcl.Common.AutoStart.h"
#include "WrenVcl.Common.Clipboard.h"
#include "WrenVcl.Common.Dialogs.h"
#include "WrenVcl.Common.ExeVersion.h"
#include "WrenVcl.Common.ExecuteShell.h"
#include "WrenVcl.Common.IO.h"
#include "WrenVcl.Common.WindowOpacity.h"
#include "WrenVcl.Visual.AppData.h"
#include "WrenVcl.Visual.CheckBox.h"
#include "WrenVcl.Visual.LogForm.h"
#include "WrenVcl.Visual.Memo.h"
#include "WrenVcl.Visual.PathEdit.h"
#include "WrenVcl.Visual.RadioButton.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSessionManager>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolTip>

#include <exception>

namespace Snipcase {

using WrenCore::TAppDataCore;

namespace {

// The running program's file, which launchers and autostart entries start.
std::u16string ProgramFile() {
    return QCoreApplication::applicationFilePath().toStdU16String();
}

// A status line that ends in "See the log for details." and the like.
bool StatusPointsToLog(const QString& Message) {
    return Message.contains(QStringLiteral("the log"), Qt::CaseInsensitive);
}

// Connects Signal of Sender to Handler, which receives Sender, guarded.
template <class TSender, class TSignal>
void Bind(TMainForm* Form, TSender* Sender, TSignal Signal, void (TMainForm::*Handler)(QObject*)) {
    QObject::connect(Sender, Signal, Form,
                     [Form, Sender, Handler] { Guarded([&] { (Form->*Handler)(Sender); }); });
}

// A save killed between writing its temporary file and renaming it leaves the whole pad beside the
// file, and a sync tool would carry it to every machine for ever.
void RemoveStaleTempFilesIn(const std::u16string& folder) {
    for (const std::u16string& name : WrenCore::RemoveStaleTempFiles(folder))
        WrenCore::AppDataCore->LogInfo(u"Removed " + folder + name +
                                       u", left behind by a save that was interrupted.");
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : TWrenForm(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("  Snipcase - a clipboard monitor utility"));
    // The window keeps the desktop's font and size.
    setMinimumSize(500, 550);
    resize(645, 667);
    SetAlphaBlend(true, 252);

    CreateActions();
    CreateMenu();
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    setCentralWidget(PageControl);
    const auto addTab = [this](QWidget*& tab, const char* name, const char* caption) {
        tab = new QWidget(PageControl);
        tab->setObjectName(QString::fromLatin1(name));
        PageControl->addTab(tab, QString::fromLatin1(caption));
    };
    addTab(tabMain, "tabMain", "Main");
    addTab(tabCategories, "tabCategories", "Categories");
    addTab(tabSettings, "tabSettings", "Settings");
    addTab(tabAbout, "tabAbout", "About");
    CreateMainTab();
    CreateCategoriesTab();
    CreateSettingsTab();
    CreateAboutTab();
    // On the first run the settings are what the user sees first.
    PageControl->setCurrentWidget(tabSettings);

    StatBar = statusBar();
    StatBar->setObjectName(QStringLiteral("StatBar"));
    StatBar->setSizeGripEnabled(true);
    StatBar->setMinimumHeight(17);

    CreateTrayIcon();
    ApplicationEvents = new THintSystem(this);
    ApplicationEvents->setObjectName(QStringLiteral("ApplicationEvents"));
    // Until the window takes the hints over, they show as the application object set them up.
    if (WrenCore::AppDataCore) {
        ApplicationEvents->SetShowHints(WrenCore::AppDataCore->HintType() != WrenCore::htOff);
        ApplicationEvents->SetHideTimeout(WrenCore::AppDataCore->HideHint());
    }
    ConnectHandlers();
    FormCreate(this);
}

TMainForm::~TMainForm() = default;

void TMainForm::ConnectHandlers() {
    // Check boxes and the like run their handlers for every change of state, the program's own
    // and the restoring of saved states included, as the platform's click events do.
    Bind(this, actToggleMonitor, &QAction::triggered, &TMainForm::actToggleMonitorExecute);
    Bind(this, actSave, &QAction::triggered, &TMainForm::actSaveExecute);
    Bind(this, actSaveAs, &QAction::triggered, &TMainForm::actSaveAsExecute);
    Bind(this, actClearText, &QAction::triggered, &TMainForm::actClearTextExecute);
    Bind(this, actSortLines, &QAction::triggered, &TMainForm::actSortLinesExecute);
    Bind(this, mnuExit2, &QAction::triggered, &TMainForm::mnuExitClick);
    Bind(this, mnuClearClipboard, &QAction::triggered, &TMainForm::mnuClearClipboardClick);
    Bind(this, mnuProgramPage, &QAction::triggered, &TMainForm::mnuProgramPageClick);
    Bind(this, mnuCompanyPage, &QAction::triggered, &TMainForm::mnuCompanyPageClick);
    Bind(this, mnuManual, &QAction::triggered, &TMainForm::mnuManualClick);
    Bind(this, mnuShowLog, &QAction::triggered, &TMainForm::mnuShowLogClick);
    Bind(this, mnuKeptFiles, &QAction::triggered, &TMainForm::mnuKeptFilesClick);
    // A status line that points to the log opens it when clicked.
    StatBar->installEventFilter(this);
    connect(StatBar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        const bool pointsToLog = StatusPointsToLog(message);
        StatBar->setCursor(pointsToLog ? Qt::PointingHandCursor : Qt::ArrowCursor);
        StatBar->setToolTip(pointsToLog ? QStringLiteral("Click to open the log") : QString());
    });

    Bind(this, btnApplyCateg, &QPushButton::clicked, &TMainForm::btnApplyCategClick);
    Bind(this, mmoCategories, &WrenVcl::TTesselMemo::textChanged, &TMainForm::mmoCategoriesChange);
    Bind(this, btnCrashTest, &QPushButton::clicked, &TMainForm::btnCrashTestClick);
    Bind(this, btnDesktopShortcut, &QPushButton::clicked, &TMainForm::btnDesktopShortcutClick);

    Bind(this, chkDate, &QCheckBox::toggled, &TMainForm::DisableLineDuplicates);
    Bind(this, chkWeakDupe, &QCheckBox::toggled, &TMainForm::DisableLineDuplicates);
    Bind(this, chkAutoMonitor, &QCheckBox::toggled, &TMainForm::chkAutoMonitorClick);
    Bind(this, chkAutoStartUp, &QCheckBox::toggled, &TMainForm::chkAutoStartUpClick);
    Bind(this, chkTrim, &QCheckBox::toggled, &TMainForm::chkTrimClick);
    Bind(this, hotMonitor, &WrenVcl::THotKey::changed, &TMainForm::hotMonitorChange);
    Bind(this, hotRecall, &WrenVcl::THotKey::changed, &TMainForm::hotRecallChange);
    Bind(this, spnOpacity, &QSpinBox::valueChanged, &TMainForm::spnOpacityChange);
    Bind(this, spnHideHint, &QSpinBox::valueChanged, &TMainForm::spnHideHintChange);

    ApplicationEvents->OnHint = [this](const QString& hint) {
        Guarded([&] { ApplicationEventsHint(hint); });
    };
    TrayIcon->OnClick = [this](QObject* sender) { Guarded([&] { TrayIconClick(sender); }); };
    // The session manager asks at checkpoints as well as at logout, and a logout can still be
    // cancelled: the request saves, and the program goes on as it was.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { Guarded([this] { SaveForSessionCheckpoint(); }); });
    // The application ending without a close of the window (the session manager's "die", say)
    // releases it now, while the event loop's objects are all there.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        Guarded([this] {
            if (Released())
                return;
            FSessionEnding = true;
            CloseQuery();
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void TMainForm::FormCreate(QObject*) {
    QCoreApplication::setApplicationName(Q(TAppDataCore::AppName()));
    setAcceptDrops(true);
    Scanner = new TKITScanner(Panel2);
    Scanner->setObjectName(QStringLiteral("Scanner"));
    Scanner->SetAlign(alBottom);
    Scanner->setVisible(true);
}

void TMainForm::FormPostInitialize() {
    TWrenForm::FormPostInitialize();
    // Every step runs whatever became of the one before: a damaged file must not leave a window
    // that looks normal and never captures. Each failure is reported once, after the last step,
    // so that a box waiting for the user holds up neither the listener nor monitoring.
    FStartUpErrors.clear();
    StartUpStep(
        [this] { PathBackup->SetPath(CategoriesFolder() + u" ClipboardItems backup.temp"); });
    StartUpStep([this] {
        RemoveStaleTempFilesIn(CategoriesFolder());
        RemoveStaleTempFilesIn(TAppDataCore::AppDataFolder(false));
    });
    LoadCategoriesAtStartUp();
    StartUpStep([this] { LoadSeparatorFile(); });
    StartUpStep([this] { RegisterMonitorHotKey(); });
    StartUpStep([this] { RegisterRecallHotKey(); });
    UpdateMainCaption();
    lblVersion->setText(QStringLiteral("Version: ") + Q(WrenVcl::GetVersionInfoV()));
    inetHome->SetLink(ProductAboutHomePage());
    const bool beta = TAppDataCore::BetaTesterMode();
    btnCrashTest->setVisible(beta);
    mmoTestBT->setVisible(beta);
    THintSystem::SetHintColor(QColor(144, 192, 192));
    // Moving on to the next control while a hint shows, Qt shows its hint after a fixed 20 ms.
    THintSystem::SetHintPause(350);
    show();
    LayOutHiddenTabs();
    if (WrenCore::AppDataCore && WrenCore::AppDataCore->RunningFirstTime()) {
        if (isMinimized())
            showNormal();
        // The settings can be gone while the category files stay: captures of an earlier
        // installation must not give way to the greeting, which the first capture or the exit
        // save would write over them.
        if (PadHoldsNoCaptures())
            StartUpStep([this] { PutProgramTextInPad(WelcomeText); });
        // No launcher on the desktop unasked: the menu entry is there already.
    }
    INISaved = false;
    StartUpStep(
        [this] { FClipboardListener = std::make_unique<WrenVcl::TClipboardListener>(this); });
    StartUpStep([this] { chkAutoMonitorClick(nullptr); });
    StartUpStep([this] { ReportRecoveredPad(); });
    std::vector<std::exception_ptr> errors;
    errors.swap(FStartUpErrors);
    for (const std::exception_ptr& error : errors)
        WrenVcl::ApplicationHandleException(error);
}

void TMainForm::StartUpStep(const std::function<void()>& Step) {
    try {
        Step();
    } catch (...) {
        FStartUpErrors.push_back(std::current_exception());
    }
}

void TMainForm::FormPreRelease() {
    if (INISaved)
        return;
    actToggleMonitor->setEnabled(false);
    // A pad that cannot be saved must not also cost the separator, nor leave the window
    // listening: the rest of the release runs, and the failure is dealt with after it.
    WrenCore::TFirstError saveError;
    saveError.Run([this] { actSaveExecute(this); });
    FClipboardListener.reset();
    UnregisterMonitorHotKey();
    UnregisterRecallHotKey();
    Guarded([this] { SaveSeparatorFile(); });
    if (saveError) {
        ++FExitSaveFailures;
        // Nothing listens to the clipboard any more: the window must not claim it captures.
        StopMonitoring();
        if (FExitSaveFailures == 1 && !FSessionEnding && !DestroyNotified()) {
            // The window stays open with its pad, and the next close tries the save again.
            SetStatusText(u"The pad was not saved. Closing again keeps it in a file in the "
                          u"settings folder.");
            saveError.Rethrow();
        }
        KeepPadInRecoveryFile(saveError.Error());
    }
    INISaved = true;
    TWrenForm::FormPreRelease();
}

void TMainForm::SaveForSessionCheckpoint() {
    if (Released())
        return;
    // The session may end right after this without anyone to answer a box: a pad that cannot
    // be saved goes to a recovery file at once, and every failure goes to the log.
    FSessionEnding = true;
    const auto logFailure = [](std::u16string_view what) {
        WrenCore::AppLog(WrenCore::lvErrors, std::u16string(what) + WrenVcl::ExceptionMessage(
                                                                        std::current_exception()));
    };
    try {
        actSaveExecute(this);
    } catch (...) {
        try {
            KeepPadInRecoveryFile(std::current_exception());
        } catch (...) {
            logFailure(u"The pad could not be kept: ");
        }
    }
    try {
        SaveSeparatorFile();
    } catch (...) {
        logFailure(u"The separator could not be saved: ");
    }
    try {
        if (AutoState() == WrenVcl::asPosOnly || AutoState() == WrenVcl::asFull)
            SaveForm();
        if (WrenCore::AppDataCore)
            WrenCore::AppDataCore->SaveSettings();
    } catch (...) {
        logFailure(u"The settings could not be saved: ");
    }
    // A logout that is cancelled leaves the window as it was: the exit save that comes later
    // still gets its second chance.
    FSessionEnding = false;
}

void TMainForm::CloseForSessionEnd() {
    FSessionEnding = true;
    close();
}

void TMainForm::KeepPadInRecoveryFile(std::exception_ptr SaveError) {
    const TCategoryButton* button = GetPressedButton();
    const std::u16string category =
        button ? WrenCore::FileNameWithoutExt(button->FileName()) : u"No category";
    std::u16string fileName;
    try {
        fileName = WriteRecoveryFile(TAppDataCore::AppDataFolder(true), category,
                                     mmoClipboard->Text(), QDateTime::currentDateTime());
    } catch (...) {
        // Nowhere to keep it: the window stays open with the pad (Save as still works), unless
        // the session is ending or the user has been told twice and closes a third time.
        if (FSessionEnding || FExitSaveFailures >= 3) {
            WrenCore::AppLog(WrenCore::lvErrors,
                             u"The pad could not be saved, nor kept in a "
                             u"recovery file: " +
                                 WrenVcl::ExceptionMessage(std::current_exception()));
            return;
        }
        throw;
    }
    WrenCore::AppLog(WrenCore::lvErrors, u"The pad could not be saved (" +
                                             WrenVcl::ExceptionMessage(SaveError) +
                                             u"); it was kept in " + fileName);
    try {
        RememberRecoveryFile(fileName);
    } catch (...) {
        // The log still names the file.
    }
}

void TMainForm::KeepUnsavedCaptures() {
    if (mmoClipboard->Model().Length() == 0)
        return;
    const std::u16string fileName =
        WriteRecoveryFile(TAppDataCore::AppDataFolder(true), u"No category", mmoClipboard->Text(),
                          QDateTime::currentDateTime());
    WrenCore::AppLog(WrenCore::lvWarnings,
                     u"The captures made while no category was selected were kept in " + fileName);
}

void TMainForm::ReportRecoveredPad() {
    const std::u16string fileName = TakeRememberedRecoveryFile();
    if (fileName.empty())
        return;
    const std::u16string message =
        u"At the last exit the pad could not be saved to its category; it was kept in " + fileName;
    WrenCore::AppLog(WrenCore::lvWarnings, message);
    SetStatusText(message);
}

void TMainForm::LoadSeparatorFile() {
    const std::u16string fileName = SeparatorFile();
    if (IsRegularFile(fileName))
        mmoSeparator->SetText(WrenCore::StringFromFile(fileName));
    else if (PathTaken(fileName))
        throw WrenCore::Exception(u"Cannot read the separator: " + fileName +
                                  u" is not a regular file.");
}

void TMainForm::SaveSeparatorFile() {
    WrenCore::StringToFile(SeparatorFile(), mmoSeparator->Text(), true, WrenCore::bomIfNeeded,
                           WrenCore::PrivateFileMode);
}

void TMainForm::LayOutHiddenTabs() {
    // Qt lays out a page only when it is first shown; until then the splitter on the Main tab
    // would report (and the settings file keep) a size it never had.
    const int current = PageControl->currentIndex();
    for (int page = 0; page < PageControl->count(); ++page)
        PageControl->setCurrentIndex(page);
    PageControl->setCurrentIndex(current);
}

void TMainForm::FormClose(WrenVcl::TCloseAction&) {}

void TMainForm::FormDestroy() {}

void TMainForm::UpdateMainCaption() {
    setWindowTitle(Q(TAppDataCore::AppName() + u" " + WrenVcl::GetVersionInfoV()));
}

// ---------------------------------------------------------------------------------------------
// Window options

void TMainForm::SetAlphaBlend(bool Value, int BlendValue) {
    WrenVcl::SetFormOpacity(this, Value ? BlendValue : 255);
}

bool TMainForm::AlphaBlend() const {
    return AlphaBlendValue() < 255;
}

int TMainForm::AlphaBlendValue() const {
    return qRound(windowOpacity() * 255);
}

void TMainForm::spnOpacityChange(QObject*) {
    SetAlphaBlend(spnOpacity->value() < 255, spnOpacity->value());
}

void TMainForm::spnHideHintChange(QObject*) {
    ApplicationEvents->SetHideTimeout(spnHideHint->value());
}

void TMainForm::ApplicationEventsHint(const QString& Hint) {
    ApplicationEvents->SetShowHints(!radHintsOff->isChecked());
    if (radHintsStatBar->isChecked())
        StatBar->showMessage(THintSystem::LongHint(Hint));
}

std::u16string TMainForm::StatusText() const {
    return StatBar->currentMessage().toStdU16String();
}

void TMainForm::ApplicationEventsMinimize(QObject*) {
    if (chkTrayIcon->isChecked())
        TrayIcon->PutIconOnlyInTray();
}

void TMainForm::TrayIconClick(QObject*) {
    TrayIcon->PutIconOnlyInTask();
}

void TMainForm::DisableLineDuplicates(QObject*) {
    if (chkDate->isChecked())
        chkWeakDupe->setChecked(true);
}

void TMainForm::chkAutoStartUpClick(QObject*) {
    // Runs for the restored state too, which keeps the entry pointing at this program's file.
    const bool active = chkAutoStartUp->isChecked();
    if (WrenVcl::RunFileAtStartUp(ProgramFile(), active, ProgramEntryLook) ||
        !WrenCore::AppDataCore)
        return;
    WrenCore::AppDataCore->LogWarn((active ? u"Could not write the login autostart entry in "
                                           : u"Could not remove the login autostart entry from ") +
                                   WrenVcl::AutostartFolder());
}

void TMainForm::btnDesktopShortcutClick(QObject*) {
    const std::u16string launcher = CreateDesktopShortcut(ProgramFile(), UserDesktopFolder());
    WrenVcl::ShowMsgBox(u"The desktop shortcut was created:\r\n" + launcher, u"",
                        WrenVcl::MB_OK | WrenVcl::MB_ICONINFORMATION);
}

void TMainForm::chkTrimClick(QObject*) {}

// ---------------------------------------------------------------------------------------------
// Menu commands

void TMainForm::mnuExitClick(QObject*) {
    close();
}

void TMainForm::mnuClearClipboardClick(QObject*) {
    WrenVcl::EmptyClipboard();
}

void TMainForm::mnuManualClick(QObject*) {
    OpenProductHomePage();
}

void TMainForm::mnuCompanyPageClick(QObject*) {
    OpenProductHomePage();
}

void TMainForm::mnuProgramPageClick(QObject*) {
    OpenProductHomePage();
}

void TMainForm::mnuShowLogClick(QObject*) {
    WrenVcl::TAppData* app = WrenVcl::AppData;
    if (!app || !app->RamLog)
        return;
    WrenVcl::TfrmRamLog* log = app->ExistingFormLog();
    if (!log)
        log = app->FormLog();
    log->ShowLog();
}

void TMainForm::mnuKeptFilesClick(QObject*) {
    TfrmKeptFiles files(TAppDataCore::AppDataFolder(false), CategoriesFolder(), this);
    files.exec();
}

void TMainForm::OpenProductHomePage() {
    const std::u16string address = ProductHomePage();
    if (address.empty()) {
        // A copy of the program without its data files: say so rather than open nothing.
        WrenVcl::ShowErrorBox(u"The user manual is not installed: " +
                              std::u16string(ManualInDataFolders) +
                              u" is neither beside the program nor in the data folders.");
        return;
    }
    WrenVcl::ExecuteURL(address);
}

void TMainForm::btnCrashTestClick(QObject*) {
    throw WrenCore::Exception(u"CrashMe: a test error, raised on purpose.");
}

// ---------------------------------------------------------------------------------------------
// Events

void TMainForm::WMDropFiles(const std::vector<std::u16string>& Files) {
    for (const std::u16string& file : Files) {
        setWindowTitle(Q(file));
        mmoClipboard->LoadFromFile(file);
    }
}

bool TMainForm::event(QEvent* event) {
    if (event->type() == WrenVcl::ClipboardDeferredEventType()) {
        WMClipboardDeferred();
        return true;
    }
    if (event->type() == WrenPlatform::THotKeyEvent::EventType()) {
        const auto* hotKey = static_cast<WrenPlatform::THotKeyEvent*>(event);
        if (hotKey->Id() == static_cast<int>(FHotMonitorID))
            actToggleMonitor->trigger();
        else if (hotKey->Id() == static_cast<int>(FHotRecallID) && FRecallKeyRegistered)
            Guarded([&] { ShowRecall(hotKey->ActivationToken()); });
        return true;
    }
    return TWrenForm::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StatBar && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        StatusPointsToLog(StatBar->currentMessage()))
        Guarded([this] { mnuShowLogClick(StatBar); });
    if (watched == grpAuto) {
        if (event->type() == QEvent::Resize)
            PlaceCategoryButtons();
        else if (event->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                 grpAuto->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            Guarded([this] { grpAutoClick(grpAuto); });
    }
    return TWrenForm::eventFilter(watched, event);
}

void TMainForm::changeEvent(QEvent* event) {
    TWrenForm::changeEvent(event);
    // Handled once the minimizing is complete: whoever minimized the window may still show it.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isMinimized() && isVisible())
                    Guarded([this] { ApplicationEventsMinimize(this); });
            },
            Qt::QueuedConnection);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // Enter that no control took presses the default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier && btnMonitor->isVisible() &&
        btnMonitor->isEnabled()) {
        btnMonitor->click();
        return;
    }
    TWrenForm::keyPressEvent(event);
}

} // namespace Snipcase
