// The platform application: Qt's application object with the program's top-level error handler,
// and the application-wide hint switches.
#pragma once

#include <QApplication>

#include <exception>

namespace WrenVcl {

// An error that leaves any event handler ends here instead of ending the program: it is logged
// as an error and shown in an error box (ApplicationHandleException), and the event loop goes on.
class TWrenApplication : public QApplication {
    Q_OBJECT

public:
    TWrenApplication(int& argc, char** argv);

    bool notify(QObject* Receiver, QEvent* Event) override;

    // Reports Error as above; an error while reporting it is written to standard error.
    static void HandleEventError(std::exception_ptr Error) noexcept;
};

// Hints for the whole application, on top of each form's own switch: with ShowHint off no tool
// tip is shown; a positive HidePause is how long (ms) a widget's tool tip stays up.
class TApplicationHints : public QObject {
    Q_OBJECT

public:
    explicit TApplicationHints(QObject* Parent = nullptr) : QObject(Parent) {}

    bool ShowHint = true;
    int HidePause = 0;

    bool eventFilter(QObject* Watched, QEvent* Event) override;
};

} // namespace WrenVcl
