/*
 * Builds the user-interface application object on top of the application core: it makes a Qt
 * application when none exists, installs the main-thread dispatcher and the tool-tip filter, and
 * loads the translator, undoing these steps in reverse if one throws. Forms are created through
 * one factory path. The log window is held in FFormLog, forms without an owner are kept in
 * FApplicationForms with the main form first, and owned forms are left to Qt. The destructor frees
 * the forms newest first and then the log window. A watcher on the main form ends the event loop,
 * and a nested loop waits for non-dialog modal forms. The remaining methods pass single-instance
 * messages on as events, or wrap version, autostart, dialog, settings-store and process services.
 */
#include "WrenVcl.Visual.AppData.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.IO.h"
#include "WrenVcl.Common.Application.h"
#include "WrenVcl.Common.AutoStart.h"
#include "WrenVcl.Common.CenterControl.h"
#include "WrenVcl.Common.Components.h"
#include "WrenVcl.Common.Dialogs.h"
#include "WrenVcl.Common.ExeVersion.h"
#include "WrenVcl.Common.LogViewer.h"
#include "WrenVcl.Common.MainThread.h"
#include "WrenVcl.Common.Registry.h"
#include "WrenVcl.Common.ThemeColours.h"
#include "WrenVcl.Common.Translate.h"
#include "WrenVcl.Common.WindowOpacity.h"

#include <QDialog>
#include <QEventLoop>
#include <QPalette>
#include <QProcess>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>

namespace WrenVcl {

using WrenCore::TAppDataCore;

namespace {

// Names this unit in assertion messages.
constexpr const char* UnitName = "WrenVcl.Visual.AppData";

// Qt keeps references to the arguments for the application's lifetime.
int DefaultArgc = 1;
char DefaultArg0[] = "snipcase";
// Null-terminated, as a C argv is.
char* DefaultArgv[] = {DefaultArg0, nullptr};
// Read only by MakeApplicationIfNone during construction, so SetApplicationArguments must run
// before the object is made; the defaults are static and so outlive the Qt application that refers
// to them.
int* ApplicationArgc = &DefaultArgc;
char** ApplicationArgv = DefaultArgv;

// Null when a QCoreApplication already exists, so FOwnApplication stays empty and this object
// never frees an application it did not make.
std::unique_ptr<TWrenApplication> MakeApplicationIfNone() {
    if (QCoreApplication::instance())
        return nullptr;
    return std::make_unique<TWrenApplication>(*ApplicationArgc, ApplicationArgv);
}

// Any failure to read the link, for example when /proc is absent, gives an empty string, which
// RunSelfAtStartUp and Restart treat as nothing to run.
std::u16string RunningExecutable() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::u16string() : WrenCore::U16(path.string());
}

// Ends the event loop once the main form has been closed (or deleted), as closing the main form
// of an application does; windows still open do not keep it running, a refused close does.
class TMainFormWatch : public QObject {
public:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Close) {
            // The close is decided by the form's handlers after this filter: look afterwards.
            QPointer<QWidget> form = static_cast<QWidget*>(Watched);
            // Zero delay runs the check after the close has been accepted or refused; the QPointer
            // turns null if the form was deleted meanwhile. A refused close leaves the form
            // visible, so the loop keeps running.
            QTimer::singleShot(0, this, [form] {
                if (!form || !form->isVisible())
                    QCoreApplication::quit();
            });
        }
        // The close event still reaches the form and its handlers.
        return false;
    }
};

// Runs an event loop until Form is hidden, closed or deleted.
class TModalWait : public QObject {
public:
    // The destroyed connection ends the loop when the form is deleted, which no Hide or Close
    // event reports in time.
    explicit TModalWait(QWidget* Form) : FForm(Form) {
        Form->installEventFilter(this);
        connect(Form, &QObject::destroyed, &FLoop, &QEventLoop::quit);
    }
    // FForm is null once the form is gone, and then there is no filter to remove.
    ~TModalWait() override {
        if (FForm)
            FForm->removeEventFilter(this);
    }
    void Exec() {
        // Without this check, a form that is already hidden would block forever, since no Hide
        // event would come to end the loop.
        if (FForm && FForm->isVisible())
            FLoop.exec();
    }
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == FForm && (Event->type() == QEvent::Hide || Event->type() == QEvent::Close))
            QTimer::singleShot(0, &FLoop, [this] {
                if (!FForm || !FForm->isVisible())
                    FLoop.quit();
            });
        return false;
    }

private:
    QPointer<QWidget> FForm;
    QEventLoop FLoop;
};

} // namespace

TAppData::TAppData(const std::u16string& aAppName, const std::u16string& WindowClassName,
                   bool MultiThreaded)
    : TAppDataCore(aAppName, WindowClassName, MultiThreaded),
      CopyDataID(RegisterWindowMessage(CopyDataName)), FOwnApplication(MakeApplicationIfNone()) {
    // AppFrame and AppData are set before anything that may need them; the catch block clears them
    // again.
    WrenCore::AppDataCore = this;
    AppData = this;
    AppFrame = this;
    try {
        FDispatcher = InstallQtMainThreadDispatcher();
        // Closing the main form ends the program (see TMainFormWatch), not closing the last
        // window: the log window may be the last one open while the main form sits in the tray.
        QApplication::setQuitOnLastWindowClosed(false);
        // Only the name, not a display name: Qt appends a display name to every window title
        // on X11, and the captions already say which program they belong to.
        QGuiApplication::setApplicationName(QString::fromStdU16String(aAppName));

        SetHintColours(QColor(144, 192, 192));
        // The application keeps the desktop's font: the one of the design is seldom installed
        // here, and its stand-in would ignore the size the user chose for the desktop.

        FHints = std::make_unique<TApplicationHints>();
        // An application-wide filter, so it sees events for every widget.
        qApp->installEventFilter(FHints.get());
        // The settings were read while only the core existed: apply them to Qt now.
        SetHintType(HintType());
        // FHints now exists, so these overrides reach Qt as well as the core.
        SetHideHint(HideHint());
        // Hints are on for the application; each form gets its own switch from HintType.
        FHints->ShowHint = true;

        LogVerb(u"Starting translator...");
        FTranslator = std::make_unique<TTranslator>(this);
        // Under RunningHome the translator is made but no saved language is loaded.
        if (!RunningHome())
            FTranslator->LoadLastTranslation();
        LogVerb(AppName() + GetVersionInfoV() + u" started.");
    } catch (...) {
        AppFrame = nullptr;
        FTranslator.reset();
        if (FHints)
            qApp->removeEventFilter(FHints.get());
        UninstallQtMainThreadDispatcher(FDispatcher);
        AppData = nullptr;
        throw;
    }
}

// Only stores the pointers; an object already made keeps its Qt application.
void TAppData::SetApplicationArguments(int& Argc, char** Argv) {
    ApplicationArgc = &Argc;
    ApplicationArgv = Argv;
}

TAppData::~TAppData() {
    // The server goes first, so no other instance's message reaches a form being freed.
    FSingleInstance.reset();
    FMainFormWatch.reset(); // the event loop has ended; freeing the main form must not end another
    FreeForms();
    // The translator goes after the forms: their last steps may still ask for it.
    AppFrame = nullptr;
    try {
        // The forms are gone by now; an exception here is only reported, so the filter and the
        // dispatcher are still removed.
        FTranslator.reset();
    } catch (...) {
        ReportShutdownError(std::current_exception());
    }
    if (FHints)
        qApp->removeEventFilter(FHints.get());
    UninstallQtMainThreadDispatcher(FDispatcher);
    AppData = nullptr;
}

// QPointer entries turn null for forms already deleted, for example by FreeModalForm or by Qt, and
// those entries are skipped. The log window is freed separately because the log-window branch of
// CreateFormImpl never adds it to FApplicationForms.
void TAppData::FreeForms() noexcept {
    // The newest first, as the application's components are freed; the main form is the oldest.
    for (auto form = FApplicationForms.rbegin(); form != FApplicationForms.rend(); ++form) {
        if (!*form)
            continue;
        try {
            TWrenForm::FreeForm(*form);
        } catch (...) {
            ReportShutdownError(std::current_exception());
        }
    }
    FApplicationForms.clear();
    if (FFormLog) {
        try {
            TWrenForm::FreeForm(FFormLog);
        } catch (...) {
            ReportShutdownError(std::current_exception());
        }
    }
}

// Logging or printing may fail in turn; that failure is swallowed because the method is noexcept.
void TAppData::ReportShutdownError(std::exception_ptr Error) noexcept {
    try {
        const std::u16string message = ExceptionMessage(Error);
        LogError(message);
        std::fprintf(stderr, "%s\n", WrenCore::U8(message).c_str());
    } catch (...) {
    }
}

// ---- Forms

QWidget* TAppData::CreateOwnedByApplication(const TFactory& Create, const TAssign& Assign) {
    QWidget* form = Create(nullptr);
    // Recorded before Assign runs, so FreeForms frees the form even if a later step throws.
    FApplicationForms.emplace_back(form);
    Assign(form);
    return form;
}

void TAppData::LoadFormState(QWidget* Form, TAutoState AutoState) {
    // Only a TWrenForm keeps state; other widgets ignore AutoState.
    if (auto* wrenForm = qobject_cast<TWrenForm*>(Form)) {
        wrenForm->SetAutoState(AutoState);
        if (AutoState != WrenCore::asNone)
            wrenForm->LoadForm();
    }
}

QWidget* TAppData::CreateMainFormImpl(const TFactory& Create, const TAssign& Assign,
                                      bool MainFormOnTaskbar, bool Show, TAutoState AutoState) {
    WREN_ASSERT(!FMainForm, UnitName, u"MainForm already exists!");
    WREN_ASSERT(!FFont, UnitName, u"AppData.Font already assigned!");

    FormLog(); // the log window first, so that it never becomes the main form
    FMainFormOnTaskbar = MainFormOnTaskbar;
    FShowMainForm = Show;

    // The log window is not in FApplicationForms, so the main form becomes its first entry.
    QWidget* form = CreateOwnedByApplication(Create, Assign);
    FMainForm = form;
    WatchMainForm(form);
    LoadFormState(form, AutoState);
    // FFont is still unset (asserted above), so SetFont here only takes the main form's font
    // without touching other forms.
    ApplyFormSettings(form);
    // StartMinim wins over Show: Minimize shows the form minimised.
    if (StartMinim)
        Minimize();
    else if (Show)
        form->show();
    if (auto* wrenForm = qobject_cast<TWrenForm*>(form)) {
        // Called with empty text after ApplyFormSettings wrote its "Initializing form" note.
        wrenForm->MainFormCaption(u"");
        TWrenForm::PostInitialize(wrenForm);
    }
    if (RunningFirstTime())
        WriteRegistryInfo();
    return form;
}

QWidget* TAppData::CreateFormImpl(const TFactory& Create, const TAssign& Assign, bool IsLogWindow,
                                  bool Show, TAutoState AutoState, QWidget* Owner, bool Parented,
                                  bool CreateBeforeMainForm) {
    // The log window passes CreateBeforeMainForm as true while no main form exists, so that call
    // does not raise this.
    if (!CreateBeforeMainForm && !FMainForm)
        throw WrenCore::Exception(
            u"Probably you forgot to create the main form with AppData.CreateMainForm!");
    QWidget* form;
    // Ownership takes one of three ways: the log window is held by FFormLog, a form with Owner is
    // freed by Qt with its parent, and any other form goes into FApplicationForms.
    if (IsLogWindow) {
        form = Create(nullptr);
        Assign(form);
    } else if (Owner) {
        form = Create(Owner);
        Assign(form);
    } else {
        form = CreateOwnedByApplication(Create, Assign);
    }

    // A parented form becomes a plain child widget centred in Owner.
    if (Owner && Parented && !IsLogWindow) {
        form->setWindowFlags(Qt::Widget);
        form->setParent(Owner);
        CenterChild(form, Owner);
    } else if (form->parentWidget() && !form->isWindow()) {
        // Owned, not parented: a window of its own.
        form->setWindowFlag(Qt::Window, true);
    }

    ApplyFormSettings(form);
    LoadFormState(form, AutoState);
    if (Show)
        form->show();
    if (auto* wrenForm = qobject_cast<TWrenForm*>(form))
        wrenForm->FormPostInitialize();
    // Translation comes last, after FormPostInitialize.
    if (FTranslator)
        FTranslator->LoadTranslation(form, false);
    return form;
}

void TAppData::ApplyFormSettings(QWidget* Form) {
    auto* wrenForm = qobject_cast<TWrenForm*>(Form);
    if (wrenForm) {
        wrenForm->MainFormCaption(u"Initializing form " + ComponentName(Form));
        wrenForm->SetShowHint(HintType() != WrenCore::htOff);
    }
    // A form without a font of its own follows the application font already.
    if (Form == FMainForm)
        SetFont(Form->font());
    else if (FFont)
        Form->setFont(*FFont);
    // Opacity is the core's setting; it is clamped to 0..255, and 255 removes the X11 property.
    SetFormOpacity(Form, Opacity);
}

TfrmRamLog* TAppData::FormLog() {
    WREN_ASSERT(RamLog != nullptr, UnitName, u"RamLog not created!");
    if (FFormLog) {
        FFormLog->show();
    } else {
        // Held from the moment it exists, so that it is freed with this object whatever fails.
        CreateFormImpl(
            Factory<TfrmRamLog>(),
            [this](QWidget* Form) { FFormLog = static_cast<TfrmRamLog*>(Form); }, true, false,
            WrenCore::asPosOnly, nullptr, false, !FMainForm);
        TfrmRamLog* log = FFormLog;
        WREN_ASSERT(log->Log != nullptr, UnitName, u"Assertion failure");
        log->Log->AssignExternalRamLog(RamLog.get());
        // A log window made before the main form keeps its own font until SetFont changes it
        // later.
        if (FMainForm)
            log->setFont(FMainForm->font());
    }
    WREN_ASSERT(FFormLog.data() != FMainForm.data(), UnitName,
                u"Sanity check! The Log should not be the MainForm!");
    return FFormLog;
}

void TAppData::SetFont(const QFont& Value) {
    const bool wasSet = FFont.has_value();
    FFont = Value;
    // The first call, from ApplyFormSettings for the main form, only records the font; later calls
    // also set it on every open top-level form.
    if (!wasSet)
        return;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (IsForm(widget))
            widget->setFont(Value);
}

void TAppData::WatchMainForm(QWidget* Form) {
    // One watcher serves any main form; freeing it in the destructor also drops the destroyed
    // connection below.
    if (!FMainFormWatch)
        FMainFormWatch = std::make_unique<TMainFormWatch>();
    Form->installEventFilter(FMainFormWatch.get());
    // Deletion without a Close event, for example by FreeForm, ends the loop too.
    QObject::connect(Form, &QObject::destroyed, FMainFormWatch.get(),
                     [] { QCoreApplication::quit(); });
}

void TAppData::ShowModal(QWidget* Form) {
    if (auto* dialog = qobject_cast<QDialog*>(Form)) {
        // A QDialog runs its own modal loop.
        dialog->exec();
        return;
    }
    Form->setWindowModality(Qt::ApplicationModal);
    Form->show();
    // The temporary lives until Exec returns, then removes its filter.
    TModalWait(Form).Exec();
}

void TAppData::ShowModalCentered(QWidget* Form) {
    CenterFormOnMainFormMonitor(Form);
    ShowModal(Form);
}

void TAppData::FreeModalForm(QWidget* Form) {
    // A form that failed to be created leaves the reference null.
    if (!Form)
        return;
    // Removed first, so FreeForms does not reach it again at shutdown.
    std::erase(FApplicationForms, QPointer<QWidget>(Form));
    TWrenForm::FreeForm(Form);
}

// ---- Hints, window state, event loop

void TAppData::SetHintType(THintType Value) {
    TAppDataCore::SetHintType(Value);
    // FHints is null until the constructor creates it; until then only the core keeps the value.
    if (FHints)
        FHints->ShowHint = Value != WrenCore::htOff;
}

void TAppData::SetHideHint(int Value) {
    TAppDataCore::SetHideHint(Value);
    if (FHints)
        FHints->HidePause = Value;
}

void TAppData::Minimize() {
    if (FMainForm)
        FMainForm->showMinimized();
    // Set even without a main form, so CreateMainForm and Run minimise it later.
    StartMinim = true;
}

void TAppData::Restore() {
    WREN_ASSERT(FMainForm, UnitName, u"MainForm not created! Call CreateMainForm first.");
    FMainForm->setVisible(true);
    // Clears only the minimised bit, so a maximised window comes back maximised.
    if (FMainForm->windowState() & Qt::WindowMinimized)
        FMainForm->setWindowState(FMainForm->windowState() & ~Qt::WindowMinimized);
    FMainForm->raise();
    FMainForm->activateWindow();
    StartMinim = false;
}

int TAppData::Run() {
    // A Minimize called before Run takes effect on the main form now.
    if (StartMinim)
        Minimize();
    return QApplication::exec();
}

// ---- Version text

std::u16string TAppData::GetVersionInfo(bool ShowBuildNo) {
    return WrenVcl::GetVersionInfo(ShowBuildNo);
}

std::u16string TAppData::GetVersionInfoV() {
    return WrenVcl::GetVersionInfoV();
}

std::uint16_t TAppData::GetVersionInfoMajor() {
    return WrenVcl::GetVersionInfoMajor();
}

std::uint16_t TAppData::GetVersionInfoMinor() {
    return WrenVcl::GetVersionInfoMinor();
}

// ---- Single instance

bool TAppData::InstanceRunning() const {
    return SingleInstanceRunning(SingleInstClassName());
}

std::optional<std::int32_t> TAppData::ResurrectInstance(const std::u16string& CommandLine) const {
    // Sent as UTF-16LE bytes; ExtractData turns them back.
    return SendCopyData(SingleInstClassName(), CopyDataID, WrenCore::Utf16ToUtf16LE(CommandLine));
}

void TAppData::MakeSingleInstanceServer(QWidget* Form) {
    QPointer<QWidget> receiver = Form;
    // The QPointer makes a message that arrives after the form is deleted get CopyDataClosing
    // instead of an event sent to a dead object.
    FSingleInstance = std::make_unique<TSingleInstanceServer>([receiver](RCopyDataMessage& Msg) {
        if (!receiver) {
            Msg.Result = CopyDataClosing;
            return;
        }
        TCopyDataEvent event(Msg);
        QCoreApplication::sendEvent(receiver, &event);
    });
    // The server is the context, so the connection ends when FSingleInstance is reset.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, FSingleInstance.get(),
                     &TSingleInstanceServer::Close);
}

bool TAppData::SetSingleInstanceName(QWidget* Form) {
    MakeSingleInstanceServer(Form);
    return FSingleInstance->Listen(SingleInstClassName());
}

bool TAppData::SetSingleInstanceName(QWidget* Form, TInstanceClaim& Claim) {
    MakeSingleInstanceServer(Form);
    return FSingleInstance->Listen(Claim);
}

bool TAppData::ExtractData(RCopyDataMessage& Msg, std::u16string& FirstInstance) {
    FirstInstance.clear();
    if (Msg.DataTag != CopyDataID)
        return false;
    bool result = false;
    if (!Msg.Data.empty()) {
        // An odd byte count drops the last byte: 7 bytes give 3 characters from the first 6 bytes.
        const std::size_t characters = Msg.Data.size() / 2;
        FirstInstance =
            WrenCore::Utf16LEToUtf16(std::string_view(Msg.Data).substr(0, characters * 2));
        Msg.Result = CopyDataAccepted;
        result = true;
    }
    return result;
}

// ---- Autostart

bool TAppData::RunFileAtStartUp(std::u16string_view FilePath, bool Active) {
    return WrenVcl::RunFileAtStartUp(FilePath, Active);
}

bool TAppData::RunSelfAtStartUp(bool Active) {
    const std::u16string executable = RunningExecutable();
    // With no executable path, nothing is registered and the result is false.
    return !executable.empty() && WrenVcl::RunFileAtStartUp(executable, Active);
}

// ---- File dialogs

bool TAppData::PromptForFileName(std::u16string& FileName, bool SaveDialog,
                                 std::u16string_view Filter, std::u16string_view DefaultExt,
                                 std::u16string_view Title, std::u16string_view InitialDir) {
    const std::u16string start =
        InitialDir.empty() ? AppDataFolder(false) : std::u16string(InitialDir);
    if (!WrenVcl::PromptForFileName(FileName, SaveDialog, Filter, DefaultExt, Title, start))
        return false;
    // Reached only when the dialog was accepted; a cancel leaves LastUsedFolder unchanged.
    SetLastUsedFolder(WrenCore::ExtractFolder(FileName, true));
    return true;
}

bool TAppData::PromptToSaveFile(std::u16string& FileName, std::u16string_view Filter,
                                std::u16string_view DefaultExt, std::u16string_view Title) {
    return PromptForFileName(FileName, true, Filter, DefaultExt, Title, StartFolderFor(FileName));
}

bool TAppData::PromptToLoadFile(std::u16string& FileName, std::u16string_view Filter,
                                std::u16string_view Title) {
    return PromptForFileName(FileName, false, Filter, {}, Title, StartFolderFor(FileName));
}

// ---- Settings store

void TAppData::WriteRegistryInfo() {
    const std::u16string uninstallKey =
        u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + AppName();
    const std::u16string appKey = u"Software\\TesselWorks\\" + AppName();
    // Each entry pairs a key with a value name and its text; both keys are under
    // HKEY_CURRENT_USER.
    const std::pair<const std::u16string*, std::pair<const char16_t*, std::u16string>> values[] = {
        {&uninstallKey, {u"DisplayName", AppName()}},
        {&uninstallKey, {u"UninstallString", AppFolder() + u"Uninstall.exe"}},
        {&appKey, {u"App data path", AppDataFolder(false)}},
        {&appKey, {u"Install path", AppFolder()}},
    };
    // Only for uninstallers and other tools: a value that cannot be written is skipped.
    for (const auto& [key, value] : values) {
        try {
            RegWriteString(HKEY_CURRENT_USER, *key, value.first, value.second);
        } catch (const WrenCore::Exception&) {
        }
    }
}

std::u16string TAppData::ReadAppDataFolder(const std::u16string& UninstalledApp) {
    // An empty default is returned when the key or value is missing.
    return RegReadString(HKEY_CURRENT_USER, u"Software\\TesselWorks\\" + UninstalledApp,
                         u"App data path", u"");
}

std::u16string TAppData::ReadInstallationFolder(const std::u16string& UninstalledApp) {
    return RegReadString(HKEY_CURRENT_USER, u"Software\\TesselWorks\\" + UninstalledApp,
                         u"Install path", u"");
}

// ---- Process

void TAppData::RaiseIfStillInitializing() {
    // Static and callable with no object: without AppData it never raises.
    if (AppData && Initializing())
        throw WrenCore::Exception(
            u"Application not properly initialized.\r\n\r\nPLEASE REPORT the steps necessary to "
            u"reproduce this bug and restart the application.");
}

void TAppData::Restart() {
    const std::u16string executable = RunningExecutable();
    // The new process gets no arguments. The loop ends even when the start failed or there was no
    // executable path.
    if (!executable.empty())
        QProcess::startDetached(QString::fromStdU16String(executable), {});
    QCoreApplication::quit();
}

bool TAppData::SetMaxPriority() {
    // The value −20 is the lowest nice value, the highest priority; setpriority returns 0 only
    // when it is granted.
    return setpriority(PRIO_PROCESS, 0, -20) == 0;
}

} // namespace WrenVcl
