/*
 * Gives the main window a QMainWindow-based form: a one-time release step, a posted event that
 * finishes initialisation, and handling for closing and dropped files. THotKey is a read-only
 * field that shows a shortcut code as a number.
 */
#include "FormBaseStandIn.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace WrenVcl {

THotKey::THotKey(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
}

void THotKey::SetHotKey(TShortCut Value) {
    // An unchanged value updates no text and emits no changed signal.
    if (Value == FHotKey)
        return;
    FHotKey = Value;
    // The code is shown as a decimal number; for example, 0x4041 shows as "16449".
    setText(QString::number(Value));
    emit changed();
}

TWrenForm::TWrenForm(QWidget* AOwner) : QMainWindow(AOwner) {}

void TWrenForm::ReleaseStep() {
    // Saved makes FormPreRelease run at most once. It is also skipped while the application data
    // is still initialising.
    if (Saved || WrenCore::TAppDataCore::Initializing())
        return;
    Saved = true;
    FormPreRelease();
}

bool TWrenForm::CloseQuery() {
    ReleaseStep();
    return true;
}

void TWrenForm::PostInitialize(QObject* Form) {
    // The event is posted, not sent, so it is handled after the events already queued; event()
    // then ends initialisation before FormPostInitialize runs.
    QCoreApplication::postEvent(Form, new QEvent(PostInitializeEvent));
}

void TWrenForm::WMDropFiles(const std::vector<std::u16string>& Files) {
    for (const std::u16string& file : Files)
        setWindowTitle(QString::fromStdU16String(file));
}

bool TWrenForm::event(QEvent* event) {
    if (event->type() == PostInitializeEvent) {
        WrenCore::TAppDataCore::EndInitialization();
        FormPostInitialize();
        return true;
    }
    return QMainWindow::event(event);
}

void TWrenForm::closeEvent(QCloseEvent* event) {
    CloseQuery();
    TCloseAction action = caHide;
    FormClose(action);
    // The close is always accepted once CloseQuery and FormClose have run.
    event->accept();
}

void TWrenForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TWrenForm::dropEvent(QDropEvent* event) {
    std::vector<std::u16string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdU16String());
    // A drop of non-local URLs only is not accepted, and WMDropFiles is not called.
    if (files.empty())
        return;
    event->acceptProposedAction();
    WMDropFiles(files);
}

} // namespace WrenVcl
