#include "CloseOnSignal.h"
#include "FormMain.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Snipcase {

namespace {

// Written by the signal handler, read on the GUI thread.
int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Nothing to do about a full pipe: a close is pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[0], &byte, 1);
}

} // namespace

void CloseOnTerminationSignals(QWidget* Window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, SignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, Window);
    QObject::connect(notifier, &QSocketNotifier::activated, Window,
                     [window = QPointer<QWidget>(Window)] {
                         char bytes[16];
                         while (::read(SignalPipe[1], bytes, sizeof bytes) > 0) {
                         }
                         // Nobody will close it a second time: the main window keeps a pad it
                         // cannot save in a recovery file at once.
                         if (auto* form = qobject_cast<TMainForm*>(window.data()))
                             form->CloseForSessionEnd();
                         else if (window)
                             window->close();
                     });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace Snipcase
