// What the X11 tests share: the display check, one test at a time per display, running other
// clients while this program's event loop keeps going, and waiting for events.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace X11Test {

// A test on the display: skips without one, and holds the display's lock (the clipboard and the
// keyboard are shared by every test process) from SetUp to the end of the process.
class TX11Test : public testing::Test {
protected:
    void SetUp() override;
};

// Runs the event loop until done() or timeoutMs; returns done().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000);
// Runs the event loop for ms.
void Settle(int ms);

struct RRun {
    int ExitCode = -1;
    QByteArray Output;
};
// Runs a client to its end while the event loop runs, so that this program can answer the
// clipboard requests it makes. Input goes to its standard input; with keepOutput false its
// output goes to /dev/null (xclip's background owner would hold the pipe open).
RRun RunClient(const QString& program, const QStringList& arguments, const QByteArray& input = {},
               bool keepOutput = false);

// A client that keeps running until the object is destroyed.
class TBackground {
public:
    TBackground(const QString& program, const QStringList& arguments);
    ~TBackground();
    // The next line it prints (without the line end); empty after timeoutMs.
    QByteArray ReadLine(int timeoutMs = 20000);

private:
    std::unique_ptr<QProcess> FProcess;
};

QString HelperPath();

} // namespace X11Test
