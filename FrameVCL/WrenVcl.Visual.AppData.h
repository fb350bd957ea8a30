// TAppData: the application object of the user-interface layer. It derives from the application
// core (identity, folders, settings, log) and adds what needs Qt: it sets up the platform
// application (title, tool tips, default font, the top-level error handler, the log's way to the
// main thread), creates the translator, creates the log window and the main window in a fixed
// order and configures every form it creates, runs the event loop, gives the version text,
// writes the first-run settings-store values, and offers single-instance, autostart and
// file-dialog services.
//
// The program entry:
//
//     WrenVcl::TAppData app(u"Wren Snipcase");
//     app.CreateMainForm<TMainForm>();
//     return app.Run();
//
// The object creates the Qt application (a TWrenApplication) itself unless one exists already,
// and ends it when it is destroyed. There is one object per process, reachable through AppData
// (and AppDataCore, AppFrame) while it exists.
//
// Forms: the object frees the forms it created without an owner (the main form among them) and
// the log window when it is destroyed, before its core saves the settings and frees the log, so
// that a form that still has to save its state finds the core. Closing the main form ends the
// event loop, whatever other windows are open.
#pragma once

#include "WrenCore.AppData.h"
#include "WrenCore.Errors.h"
#include "WrenVcl.Common.AppFrame.h"
#include "WrenVcl.Common.SingleInstance.h"
#include "WrenVcl.Visual.AppDataForm.h"
#include "WrenVcl.Visual.LogForm.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace WrenVcl {

class TApplicationHints;
class TQtMainThreadDispatcher;
class TSingleInstanceServer;
class TTranslator;
class TWrenApplication;

using WrenCore::TAutoState;
using WrenCore::THintType;

class TAppData : public WrenCore::TAppDataCore, public IAppFrame {
public:
    // The name whose registered number tags single-instance data.
    static constexpr const char16_t* CopyDataName = u"QuillstoneCopyDataID";
    // The reply of an instance that took the data of another one.
    static constexpr std::int32_t CopyDataAccepted = 2006;
    // The reply of an instance that is ending: the sender waits for it to end and starts afresh.
    static constexpr std::int32_t CopyDataClosing = 2007;
    // The late-initialization message posted to the main form.
    static constexpr int WM_POSTINITIALIZE = TWrenForm::WM_POSTINITIALIZE;

    // The core (settings read or first-run values), then the platform application, the
    // translator (loaded with the last language unless RunningHome), and the start line
    // AppName + " v<version> started." in the log. Raises "Error! AppDataCore already
    // constructed!" for a second object.
    explicit TAppData(const std::u16string& aAppName, const std::u16string& WindowClassName = {},
                      bool MultiThreaded = false);
    // The command line the Qt application is made with (Qt's own options, such as -platform or
    // -session, among it); by default only the program name. Call before the object is made;
    // both must stay valid while the program runs, as main's arguments do.
    static void SetApplicationArguments(int& Argc, char** Argv);
    // Frees the remaining forms it created, the log window, the translator, then the core
    // (settings written, log freed) and the Qt application if it made it. Errors of the forms'
    // last steps are logged and written to standard error.
    ~TAppData() override;

    // ---- Forms

    // Creates the main form of class T (constructed from its owner, a QWidget*, or by default
    // when it has no such constructor): the log
    // window first, then T; loads its state unless AutoState is asNone, applies the form
    // settings, shows it (or minimises the application when StartMinim), sets its caption to the
    // name and version, posts the late-initialization message, and on the first run writes the
    // settings-store values. Assertions: "MainForm already exists!", "AppData.Font already
    // assigned!".
    template <class T>
    T* CreateMainForm(T*& Reference, bool MainFormOnTaskbar = false, bool Show = true,
                      TAutoState AutoState = WrenCore::asFull) {
        return static_cast<T*>(CreateMainFormImpl(
            Factory<T>(), [&Reference](QWidget* Form) { Reference = static_cast<T*>(Form); },
            MainFormOnTaskbar, Show, AutoState));
    }
    template <class T>
    T* CreateMainForm(bool MainFormOnTaskbar = false, bool Show = true,
                      TAutoState AutoState = WrenCore::asFull) {
        T* reference = nullptr;
        return CreateMainForm<T>(reference, MainFormOnTaskbar, Show, AutoState);
    }

    // Creates a further form of class T. With CreateBeforeMainForm a log window gets no owner and
    // any other form Owner (none: the application); without it, a missing main form raises
    // "Probably you forgot to create the main form with AppData.CreateMainForm!", a log window
    // gets no owner, another form Owner or, without one, the application. Parented puts the form
    // inside Owner, centred. Then: form settings, AutoState (and LoadForm unless asNone), shown
    // when Show, FormPostInitialize, translation.
    template <class T>
    T* CreateForm(T*& Reference, bool Show, TAutoState AutoState, QWidget* Owner = nullptr,
                  bool Parented = false, bool CreateBeforeMainForm = false) {
        return static_cast<T*>(CreateFormImpl(
            Factory<T>(), [&Reference](QWidget* Form) { Reference = static_cast<T*>(Form); },
            std::is_base_of_v<TfrmRamLog, T>, Show, AutoState, Owner, Parented,
            CreateBeforeMainForm));
    }
    template <class T>
    T* CreateFormHidden(T*& Reference, TAutoState AutoState, QWidget* ParentWnd = nullptr) {
        return CreateForm<T>(Reference, false, AutoState, ParentWnd, false, false);
    }
    // Shows the new form modally; returns when it is hidden or closed.
    template <class T>
    void CreateFormModal(T*& Reference, TAutoState AutoState, QWidget* ParentWnd = nullptr) {
        ShowModal(CreateForm<T>(Reference, false, AutoState, ParentWnd, false, false));
    }
    // As above; the form is freed once it was closed, since nobody holds it.
    template <class T> void CreateFormModal(TAutoState AutoState, QWidget* ParentWnd = nullptr) {
        T* reference = nullptr;
        CreateFormModal<T>(reference, AutoState, ParentWnd);
        FreeModalForm(reference);
    }
    // A form without saved state, centred on the main form's screen, shown modally and freed.
    template <class T> void CreateFormModalCentered() {
        T* reference = nullptr;
        CreateForm<T>(reference, false, WrenCore::asNone, nullptr, false, false);
        ShowModalCentered(reference);
        FreeModalForm(reference);
    }

    // Run for every form created here: caption note, hints, font, opacity.
    void ApplyFormSettings(QWidget* Form);

    // The log window: created (hidden, before the main form when there is none yet) on first
    // use, shown on later uses. Assertions: "RamLog not created!", "Sanity check! The Log should
    // not be the MainForm!".
    TfrmRamLog* FormLog();
    // The log window if it was created, without showing it.
    TfrmRamLog* ExistingFormLog() const { return FFormLog; }

    // The application font, taken from the main form; unset before it exists.
    const std::optional<QFont>& Font() const { return FFont; }
    // Once set, a new font goes to every open form as well.
    void SetFont(const QFont& Value);

    // Also switch the application's tool tips on or off / set how long one stays up.
    void SetHintType(THintType Value) override;
    void SetHideHint(int Value) override;

    // Minimises the main form; StartMinim := true.
    void Minimize() override;
    // Shows the main form, un-minimised, in front; StartMinim := false. Assertion "MainForm not
    // created! Call CreateMainForm first." without one.
    void Restore();
    // Qt gives every window its own taskbar entry and the application none: nothing to hide.
    void HideFromTaskbar() {}
    bool MainFormOnTaskbar() const { return FMainFormOnTaskbar; }
    bool ShowMainForm() const { return FShowMainForm; }

    // Minimises when StartMinim, then runs the event loop until the application ends; returns
    // its exit code.
    int Run();

    // ---- Version text of the running executable ("N/A" / 0 without a version record)

    static std::u16string GetVersionInfo(bool ShowBuildNo);
    static std::u16string GetVersionInfoV();
    static std::uint16_t GetVersionInfoMajor();
    static std::uint16_t GetVersionInfoMinor();

    // ---- Single instance (by SingleInstClassName, at most 63 characters of it count)

    // The number registered for CopyDataName.
    const std::uint32_t CopyDataID;
    // True when another instance of this user listens under SingleInstClassName.
    bool InstanceRunning() const;
    // Hands CommandLine (UTF-16, no terminator) to that instance, tagged with CopyDataID, and
    // waits until it has handled it. Its reply, or nothing when no instance answered.
    std::optional<std::int32_t> ResurrectInstance(const std::u16string& CommandLine) const;
    // Makes Form the window other instances reach: from now on each of their messages is sent to
    // it as a TCopyDataEvent, whose handler calls ExtractData. False when another instance
    // already listens or the socket cannot be made. The socket closes when the event loop ends,
    // so that a start during the exit save starts afresh instead of talking to a closing window.
    bool SetSingleInstanceName(QWidget* Form);
    // The same with the socket that the program entry claimed before this object existed.
    bool SetSingleInstanceName(QWidget* Form, TInstanceClaim& Claim);
    // The server made by SetSingleInstanceName; null before.
    TSingleInstanceServer* SingleInstanceServer() const { return FSingleInstance.get(); }
    // FirstInstance := empty. False for a foreign tag, with nothing else done. With our tag:
    // non-empty data gives FirstInstance (byte count / 2 characters), the reply 2006 and true;
    // empty data gives false. The window is left alone: what to do is the receiver's to decide
    // from the data (a command word, for example).
    bool ExtractData(RCopyDataMessage& Msg, std::u16string& FirstInstance);

    // ---- Starting with the desktop session (XDG autostart entries)

    static bool RunFileAtStartUp(std::u16string_view FilePath, bool Active);
    static bool RunSelfAtStartUp(bool Active);

    // ---- File dialogs: as WrenVcl.Common.Dialogs, but starting in AppDataFolder when FileName
    // gives no folder, and remembering the chosen file's folder as LastUsedFolder.

    bool PromptForFileName(std::u16string& FileName, bool SaveDialog, std::u16string_view Filter,
                           std::u16string_view DefaultExt, std::u16string_view Title,
                           std::u16string_view InitialDir);
    bool PromptToSaveFile(std::u16string& FileName, std::u16string_view Filter,
                          std::u16string_view DefaultExt, std::u16string_view Title);
    bool PromptToLoadFile(std::u16string& FileName, std::u16string_view Filter,
                          std::u16string_view Title);

    // ---- Settings-store values of the first run

    // "App data path" / "Install path" of "Software\TesselWorks\" + UninstalledApp; empty when
    // missing.
    static std::u16string ReadAppDataFolder(const std::u16string& UninstalledApp);
    static std::u16string ReadInstallationFolder(const std::u16string& UninstalledApp);

    // ---- Process

    // Raises "Application not properly initialized. ..." while AppData exists and Initializing.
    static void RaiseIfStillInitializing();
    // Starts the executable again and ends the event loop.
    void Restart();
    // The highest scheduling priority the system grants this process; false when refused.
    static bool SetMaxPriority();

    // ---- IAppFrame

    QWidget* MainForm() const override { return FMainForm; }
    TTranslator* Translator() const override { return FTranslator.get(); }

private:
    using TFactory = std::function<QWidget*(QWidget* Owner)>;
    using TAssign = std::function<void(QWidget* Form)>;

    template <class T> static TFactory Factory() {
        static_assert(std::is_base_of_v<QWidget, T>, "forms are widgets");
        return [](QWidget* Owner) -> QWidget* {
            if constexpr (std::is_constructible_v<T, QWidget*>) {
                return new T(Owner);
            } else {
                T* form = new T();
                if (Owner)
                    form->setParent(Owner, form->windowFlags());
                return form;
            }
        };
    }

    QWidget* CreateMainFormImpl(const TFactory& Create, const TAssign& Assign,
                                bool MainFormOnTaskbar, bool Show, TAutoState AutoState);
    QWidget* CreateFormImpl(const TFactory& Create, const TAssign& Assign, bool IsLogWindow,
                            bool Show, TAutoState AutoState, QWidget* Owner, bool Parented,
                            bool CreateBeforeMainForm);
    QWidget* CreateOwnedByApplication(const TFactory& Create, const TAssign& Assign);
    void LoadFormState(QWidget* Form, TAutoState AutoState);
    void ShowModal(QWidget* Form);
    void ShowModalCentered(QWidget* Form);
    void FreeModalForm(QWidget* Form);
    void WatchMainForm(QWidget* Form);
    void WriteRegistryInfo();
    void FreeForms() noexcept;
    void ReportShutdownError(std::exception_ptr Error) noexcept;
    void MakeSingleInstanceServer(QWidget* Form);

    // The Qt application when this object made it; freed last.
    std::unique_ptr<TWrenApplication> FOwnApplication;
    std::shared_ptr<TQtMainThreadDispatcher> FDispatcher;
    std::unique_ptr<TApplicationHints> FHints;
    std::unique_ptr<QObject> FMainFormWatch;
    std::unique_ptr<TSingleInstanceServer> FSingleInstance;

    std::optional<QFont> FFont;
    QPointer<TfrmRamLog> FFormLog;
    std::unique_ptr<TTranslator> FTranslator;
    QPointer<QWidget> FMainForm;
    // Forms created with the application as owner, the main form first.
    std::vector<QPointer<QWidget>> FApplicationForms;
    bool FMainFormOnTaskbar = false;
    bool FShowMainForm = true;
};

// The one application object while it exists.
inline TAppData* AppData = nullptr;

} // namespace WrenVcl
