#include "support_X11.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>

namespace X11Test {

namespace {
// Set before main creates the application (which still lists the tests offscreen).
const bool UseXcb = [] {
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}();
} // namespace

void TX11Test::SetUp() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qGuiApp->platformName() != "xcb")
        GTEST_SKIP() << "needs an X11 display (DISPLAY)";
    // Held until the process ends; each test runs in a process of its own.
    static const int lock = [] {
        const QByteArray path =
            "/tmp/snipcase-x11-" + qgetenv("DISPLAY").replace(':', '_').replace('/', '_') + ".lock";
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
        return fd;
    }();
    ASSERT_GE(lock, 0);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

void Settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

RRun RunClient(const QString& program, const QStringList& arguments, const QByteArray& input,
               bool keepOutput) {
    QProcess process;
    if (!keepOutput)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(20000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    RRun run;
    WaitUntil(
        [&] {
            if (keepOutput)
                run.Output += process.readAllStandardOutput();
            return process.state() == QProcess::NotRunning;
        },
        60000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (keepOutput)
        run.Output += process.readAllStandardOutput();
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

TBackground::TBackground(const QString& program, const QStringList& arguments)
    : FProcess(std::make_unique<QProcess>()) {
    FProcess->setStandardErrorFile(QProcess::nullDevice());
    FProcess->start(program, arguments);
    FProcess->waitForStarted(20000);
}

TBackground::~TBackground() {
    FProcess->kill();
    FProcess->waitForFinished(20000);
}

QByteArray TBackground::ReadLine(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!FProcess->canReadLine() && timer.elapsed() < timeoutMs &&
           FProcess->state() == QProcess::Running)
        FProcess->waitForReadyRead(100);
    return FProcess->readLine().trimmed();
}

QString HelperPath() {
    return QStringLiteral(SNIPCASE_X11_HELPER);
}

} // namespace X11Test
