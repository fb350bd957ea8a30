#include "StartFailure.h"

#include "WrenCore.Encoding.h"
#include "WrenVcl.Common.AppFrame.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Snipcase {

namespace {

QtMessageHandler PreviousHandler = nullptr;

void FatalEndsTheStart(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (Type != QtFatalMsg) {
        if (PreviousHandler)
            PreviousHandler(Type, Context, Message);
        else
            std::fprintf(stderr, "%s\n", Message.toLocal8Bit().constData());
        return;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool noDisplay = (!display || !*display) && (!wayland || !*wayland);
    std::fprintf(stderr, "snipcase: cannot start: %s\n%s",
                 noDisplay ? "there is no display to show the window on (neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set)"
                           : "the desktop's display cannot be used",
                 (Message.toLocal8Bit() + '\n').constData());
    std::fflush(stderr);
    // Nothing was started that needs ending: the window never existed, no file is open.
    std::_Exit(ExitStartFailure);
}

// Keeps Qt's references to its arguments valid while the dialog's application lives.
int DialogArgc = 1;
char DialogArg0[] = "snipcase";
char* DialogArgv[] = {DialogArg0, nullptr};

} // namespace

TStartGuard::TStartGuard() {
    PreviousHandler = qInstallMessageHandler(FatalEndsTheStart);
}

TStartGuard::~TStartGuard() {
    qInstallMessageHandler(PreviousHandler);
    PreviousHandler = nullptr;
}

void ReportStartFailure(std::exception_ptr Error) noexcept {
    try {
        const std::u16string reason = WrenVcl::ExceptionMessage(Error);
        std::fprintf(stderr, "snipcase: cannot start: %s\n", WrenCore::U8(reason).c_str());
        std::fflush(stderr);
        // A dialog needs a Qt application; the one that failed may already be gone. Without a
        // display, making one ends the program through the guard, after the message above.
        const TStartGuard guard;
        std::unique_ptr<QApplication> own;
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            if (QCoreApplication::instance())
                return;
            own = std::make_unique<QApplication>(DialogArgc, DialogArgv);
        }
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Snipcase"),
                        QStringLiteral("Snipcase cannot start."), QMessageBox::Close);
        box.setInformativeText(QString::fromStdU16String(reason));
        box.setObjectName(QStringLiteral("StartFailureBox"));
        box.exec();
    } catch (...) {
        std::fputs("snipcase: cannot start, and the reason cannot be shown.\n", stderr);
    }
}

} // namespace Snipcase
