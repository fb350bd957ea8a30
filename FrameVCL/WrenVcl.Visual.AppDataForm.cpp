#include "WrenVcl.Visual.AppDataForm.h"

#include "WrenCore.AppLog.h"
#include "WrenCore.FirstError.h"
#include "WrenVcl.Common.AppFrame.h"
#include "WrenVcl.Common.CenterControl.h"
#include "WrenVcl.Common.Components.h"
#include "WrenVcl.Common.Dialogs.h"
#include "WrenVcl.Common.ExeVersion.h"
#include "WrenVcl.Common.Translate.h"
#include "WrenVcl.Visual.INIFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QUrl>

#include <exception>

namespace WrenVcl {

using WrenCore::AppDataCore;
using WrenCore::TAppDataCore;

namespace {

std::vector<std::u16string> LocalFiles(const QMimeData* data) {
    std::vector<std::u16string> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdU16String());
    return files;
}

// Qt's event dispatch must not be unwound by an error: it goes to the top-level handler.
template <class F> void Guarded(F&& step) {
    try {
        step();
    } catch (...) {
        ApplicationHandleException(std::current_exception());
    }
}

} // namespace

TWrenForm::TWrenForm(QWidget* AOwner) : QMainWindow(AOwner) {}

// A form opens where it was put, with hints on (the members' initial values).
TWrenForm::TWrenForm(QWidget* AOwner, TAutoState AutoSaveForm)
    : QMainWindow(AOwner), FAutoSaveForm(AutoSaveForm) {}

TWrenForm::~TWrenForm() {
    if (!FShowHint && qApp)
        qApp->removeEventFilter(this);
    // Only the base's steps can run here (see the header); an error cannot leave a destructor.
    if (!FDestroyNotified)
        Guarded([this] { DoDestroy(); });
}

void TWrenForm::SetShowHint(bool Value) {
    if (Value == FShowHint)
        return;
    FShowHint = Value;
    // Tool tips go to the widget under the mouse, so only the application sees all of them.
    if (Value)
        qApp->removeEventFilter(this);
    else
        qApp->installEventFilter(this);
}

bool TWrenForm::eventFilter(QObject* watched, QEvent* event) {
    if (!FShowHint && event->type() == QEvent::ToolTip) {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget && widget->window() == this)
            return true;
    }
    if (TakeFileDropOfControl(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TWrenForm::CatchFileDropsOfControls() {
    // Controls that take drops of their own (text fields, memos) would insert a file's address
    // as text; the window's file drop is what the user means wherever the files land.
    for (QWidget* control : findChildren<QWidget*>())
        control->installEventFilter(this);
}

bool TWrenForm::TakeFileDropOfControl(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    const auto* control = qobject_cast<const QWidget*>(watched);
    if (!acceptDrops() || !control || control == this || control->window() != this)
        return false;
    auto* drag = static_cast<QDropEvent*>(event);
    const std::vector<std::u16string> files = LocalFiles(drag->mimeData());
    if (files.empty())
        return false;
    if (type == QEvent::Drop)
        Guarded([&] { WMDropFiles(files); });
    drag->acceptProposedAction();
    return true;
}

void TWrenForm::FormPostInitialize() {}
void TWrenForm::FormPreRelease() {}
void TWrenForm::FormCloseQuery(bool& /*CanClose*/) {}
void TWrenForm::FormClose(TCloseAction& /*Action*/) {}
void TWrenForm::FormDestroy() {}

void TWrenForm::PostInitialize(QObject* Form) {
    QCoreApplication::postEvent(Form, new QEvent(PostInitializeEvent));
}

void TWrenForm::FreeForm(QWidget* Form) {
    auto* form = qobject_cast<TWrenForm*>(Form);
    try {
        if (form)
            form->DoDestroy();
    } catch (...) {
        delete Form;
        throw;
    }
    delete Form;
}

void TWrenForm::PostInitializeHandler() {
    if (this == ApplicationMainForm())
        TAppDataCore::EndInitialization();
    FormPostInitialize();
    if (TTranslator* translator = ApplicationTranslator())
        translator->LoadTranslation(this, false);
}

void TWrenForm::ReleaseStep() {
    if (Saved || TAppDataCore::Initializing())
        return;
    // A failing pre-release (a pad that cannot be saved, say) must not cost the window's
    // settings as well: they are saved anyway, and the first error goes on to the caller.
    WrenCore::TFirstError firstError;
    firstError.Run([this] { FormPreRelease(); });
    firstError.Run([this] {
        if (FAutoSaveForm == asPosOnly || FAutoSaveForm == asFull)
            SaveForm();
    });
    // A release that failed has not happened: the next trigger runs it again, so that a pad
    // the first attempt could not save is not given up for saved.
    firstError.Rethrow();
    Saved = true;
}

bool TWrenForm::CloseQuery() {
    ReleaseStep();
    bool canClose = true;
    FormCloseQuery(canClose);
    return canClose;
}

void TWrenForm::DoClose(TCloseAction& Action) {
    FormClose(Action);
    if (Action == caFree)
        ReleaseStep();
}

void TWrenForm::DoDestroy() {
    if (FDestroyNotified)
        return;
    FDestroyNotified = true;
    WrenCore::TFirstError releaseError;
    releaseError.Run([this] { ReleaseStep(); });
    // The destroy handler detaches the form from what outlives it (observers, for one): it
    // must run even when saving failed.
    FormDestroy();
    releaseError.Rethrow();
}

void TWrenForm::closeEvent(QCloseEvent* event) {
    bool accepted = false;
    TCloseAction action = testAttribute(Qt::WA_DeleteOnClose) ? caFree : caHide;
    Guarded([&] {
        if (!CloseQuery())
            return;
        DoClose(action);
        accepted = true;
    });
    if (!accepted || action == caNone) {
        event->ignore();
        return;
    }
    if (action == caMinimize) {
        event->ignore();
        showMinimized();
        return;
    }
    event->accept();
    if (action == caFree && !testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

bool TWrenForm::event(QEvent* event) {
    if (event->type() == PostInitializeEvent) {
        Guarded([this] { PostInitializeHandler(); });
        return true;
    }
    if (event->type() == QEvent::DeferredDelete)
        Guarded([this] { DoDestroy(); });
    if (event->type() == QEvent::Show && acceptDrops())
        CatchFileDropsOfControls();
    return QMainWindow::event(event);
}

void TWrenForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        QMainWindow::dragEnterEvent(event);
}

void TWrenForm::dropEvent(QDropEvent* event) {
    QMainWindow::dropEvent(event);
    const std::vector<std::u16string> files = LocalFiles(event->mimeData());
    if (files.empty())
        return;
    Guarded([&] { WMDropFiles(files); });
    event->acceptProposedAction();
}

void TWrenForm::WMDropFiles(const std::vector<std::u16string>& Files) {
    for (const std::u16string& file : Files)
        setWindowTitle(QString::fromStdU16String(file));
}

void TWrenForm::ReportTabStopRadioButtons() {
    if (!AppDataCore)
        return;
    for (const QRadioButton* radio : findChildren<QRadioButton*>())
        if (RadioTabStop(radio) && !radio->isChecked())
            AppDataCore->LogWarn(ComponentName(radio) + u" on " +
                                 ComponentName(radio->parentWidget()) +
                                 u" has TabStop=True but is not Checked!");
}

void TWrenForm::SaveForm() {
    if (TAppDataCore::Initializing() && this == ApplicationMainForm()) {
        if (TAppDataCore::RunningHome())
            ShowErrorBox(u"Closing application while still initializing!");
        return;
    }
    ReportTabStopRadioButtons();
    try {
        TIniFileVCL ini(ComponentName(this), u"");
        ini.SaveForm(this, FAutoSaveForm);
    } catch (const WrenCore::EIniFileException&) {
        WrenCore::AppLog(WrenCore::lvWarnings, u"Cannot save INI file: " + TAppDataCore::IniFile());
    }
}

void TWrenForm::LoadForm() {
    try {
        TIniFileVCL ini(ComponentName(this), u"");
        ini.LoadForm(this, FAutoSaveForm);
    } catch (const WrenCore::EIniFileException&) {
        WrenCore::AppLog(WrenCore::lvWarnings, u"Cannot load INI file: " + TAppDataCore::IniFile());
    }
    CorrectFormPositionDesktop(this);
    // A window larger than the screen (a scaled desktop, a smaller monitor than last time) would
    // put its title bar or its status bar out of reach.
    FitFormToScreen(this);
}

void TWrenForm::MainFormCaption(const std::u16string& Caption) {
    QWidget* mainForm = ApplicationMainForm();
    if (!mainForm)
        return;
    std::u16string caption = TAppDataCore::AppName() + u" " + GetVersionInfoV();
    if (!Caption.empty())
        caption += u" - " + Caption;
    mainForm->setWindowTitle(QString::fromStdU16String(caption));
}

} // namespace WrenVcl
